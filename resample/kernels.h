// The converter's kernels, one row per instruction-set level
// (platform/cpu.h).
//
// Every converter routine runs the routine of the row of its filter variant
// and the level in use. Each routine works on the converter state it is
// given and on nothing else, so routines on different states may run at
// once. The portable row runs the scalar block procedures (blockproc.h),
// which define the results; the x86 rows (kernels_x86.cpp) compute the same
// integers and leave the same converter state behind.
#pragma once

#include <cstdint>

#include "platform/cpu.h"
#include "resample/converter.h"
#include "resample/tables.h"

using ConverterFn = uint16_t (*)(ConverterState& s, const int16_t* source, int16_t* destination, uint16_t count);

// The steps the kernels are built from, so that a test can hold each one to
// its scalar counterpart on the edges of its range. The portable row
// computes each one directly.
struct ConverterLanes {
  // source[i] >> 1 to end[-1 - i] for i < n: how the line takes new samples.
  void (*halve)(const int16_t* source, int16_t* end, unsigned n);
  // The sum of the 32 products x[m] * taps[m], modulo 2^32.
  int32_t (*dot32)(const int16_t* x, const int16_t* taps);
  // floor(acc[i] / 2^14), or / 2^15, limited to 16 bits, for 8 lanes.
  void (*narrow14)(const int32_t* acc, int16_t* out);
  void (*narrow15)(const int32_t* acc, int16_t* out);
  // The symmetric 32-tap filter on x[0..31] (newest first) whose taps m and
  // 31 - m share coefs[m]: floor(sum / 2^15) limited to 16 bits, the sum
  // formed without limit. Every coefficient lies above -32768.
  int16_t (*symmetric)(const int16_t* x, const int16_t* coefs);
};

struct ConverterKernels {
  const char* name;  // what the row runs
  ConverterFn interp144, interp211, interp11025, interp22050;
  ConverterFn decim11025, decim22050, decimHalf, decimQuarter;
  ConverterLanes lanes;
};

// The row of a variant and a level; only the row of a level the processor
// runs may be called.
const ConverterKernels& ConverterKernelsOf(FilterVariant variant, platform::SimdLevel level);
inline const ConverterKernels& ConverterKernelsInUse(FilterVariant variant) {
  return ConverterKernelsOf(variant, platform::SimdLevelInUse());
}

// The rows of each level, indexed by variant.
extern const ConverterKernels kPortableConverterKernelsOf[kFilterVariants];
#if VCTOOL_X86_64
extern const ConverterKernels kSse41ConverterKernelsOf[kFilterVariants];
extern const ConverterKernels kAvx2ConverterKernelsOf[kFilterVariants];
#endif

#ifdef VCTOOL_LONG_FILTER
// The rows of the variant a program or test is built for.
inline const ConverterKernels& ConverterKernelsOf(platform::SimdLevel level) {
  return ConverterKernelsOf(kBuildFilters, level);
}
inline const ConverterKernels& ConverterKernelsInUse() { return ConverterKernelsInUse(kBuildFilters); }
inline const ConverterKernels& kPortableConverterKernels = kPortableConverterKernelsOf[static_cast<int>(kBuildFilters)];
#endif
