// The two implementations of the group entry points: the portable code, which
// is the reference, and vector kernels for x86-64 processors that have the
// instructions. Both give the same output bits and leave the same state.
#pragma once

#include <cstdint>

#include "codec/state.h"

#if defined(__x86_64__)
#define VCTOOL_X86_KERNELS 1
#else
#define VCTOOL_X86_KERNELS 0
#endif

enum class CodecPath : uint8_t {
  Portable,  // plain C++ on the shared state, one sample at a time
  Sse41,     // 128-bit kernels, SSE4.1 instruction set and POPCNT
  Avx2,      // the same kernels in VEX encoding with AVX2 broadcasts
};

// True when this processor can run the path.
bool CodecPathRuns(CodecPath path);
// The fastest path this processor runs; the entry points start on it.
CodecPath BestCodecPath();
// Makes the entry points use path from the next call on. A path the processor
// cannot run is refused (false) and the choice stays as it was.
bool UseCodecPath(CodecPath path);

// The path in use; read once per entry-point call.
extern CodecPath gCodecPath;

// The kernels rely on what every set-up and every sample leave behind: a step
// and a step limit of at least STEPMIN, so that every scaled threshold is
// positive. A state put together otherwise runs on the portable code.
inline bool KernelsTakeState() { return gCodec.STEPSIZE >= STEPMIN && gCodec.STEPMAX >= STEPMIN; }

#if VCTOOL_X86_KERNELS
// The kernels decode Count codes from codes (code 0 in the lowest bits) into
// out, or encode a whole frame and return its 48-bit code group. Each works on
// registers and writes the shared state back before it returns. They exist
// for the counts the decoder's entry points use (a group, or its parts
// between possible markers).
namespace codec_vector {
namespace sse41 {
template <unsigned Bits, unsigned Count>
void Decode(uint64_t codes, int16_t* out);
template <unsigned Bits>
uint64_t Encode(const int16_t* in);
}  // namespace sse41
namespace avx2 {
template <unsigned Bits, unsigned Count>
void Decode(uint64_t codes, int16_t* out);
template <unsigned Bits>
uint64_t Encode(const int16_t* in);
}  // namespace avx2
}  // namespace codec_vector
#endif
