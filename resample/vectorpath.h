// Which implementation the converter routines run: the portable scalar block
// procedure, which defines their results, or one of the vector paths, which
// compute the same integers faster. Every path leaves the same outputs and
// the same converter state behind; the choice is made once at start-up from
// what the processor offers and can be narrowed later, so that tests can run
// each path against the scalar one.
#pragma once

namespace resample_detail {

enum class VectorPath : int {
  kScalar = 0,  // the reference block procedure, on every machine
  kSse41 = 1,   // 128-bit multiply-add dot products (x86 with SSE4.1)
  kAvx2 = 2,    // 256-bit multiply-add dot products (x86 with AVX2)
};

// The widest path this processor can run.
VectorPath BESTVECTORPATH();

// Makes every converter routine run the given path from the next call on.
// Returns false, and changes nothing, when the processor cannot run it.
bool SELECTVECTORPATH(VectorPath path);

// The path the routines currently run. Until start-up has chosen one it reads
// kScalar, which is always right.
extern VectorPath gVectorPath;

}  // namespace resample_detail
