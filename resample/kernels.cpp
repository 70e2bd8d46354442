/*
 * Builds the portable converter rows, one per filter variant, and looks up the row for a variant
 * and level. A row pairs block routines, instantiated from each routine's constants, with single
 * steps written as scalar functions, which those block routines do not call.
 */
#include "resample/kernels.h"

#include "resample/blockproc.h"
#include "resample/routines.h"

namespace resample_detail {
namespace {

struct Portable {
  template <class R>
  static uint16_t Run(ConverterState& s, const int16_t* source, int16_t* destination, uint16_t count) {
    if constexpr (R::kSymmetric) {
      // D - 1 serves as a modulo mask, which needs D to be a power of two: with D = 4 and Due = 0,
      // inputs 4, 8 and 12 give outputs.
      return SymmetricBlock<R::D - 1, R::Due>(s, R::kCoefs, source, destination, count);
    } else {
      return PolyphaseBlock<R::U, R::D, R::T, R::Shift>(s, R::kTable, source, destination, count);
    }
  }
};

void Halve(const int16_t* source, int16_t* end, unsigned n) {
  // Writes downward from end: with n = 3, source[2], the newest, lands at end[-3].
  for (unsigned i = 0; i < n; ++i) end[-1 - static_cast<int>(i)] = static_cast<int16_t>(source[i] >> 1);
}

int32_t Dot32(const int16_t* x, const int16_t* taps) {
  uint32_t sum = 0;
  // Added as unsigned, since signed overflow would be undefined where the sum must wrap.
  for (int m = 0; m < 32; ++m) sum += static_cast<uint32_t>(int32_t{x[m]} * taps[m]);
  return static_cast<int32_t>(sum);
}

template <int Shift>
void Narrow(const int32_t* acc, int16_t* out) {
  for (int i = 0; i < 8; ++i) out[i] = ClampToSample(acc[i] >> Shift);
}

int16_t Symmetric(const int16_t* x, const int16_t* coefs) {
  int64_t acc = 0;
  for (int m = 0; m < kSymmetricTaps / 2; ++m) acc += int64_t{coefs[m]} * (x[m] + x[kSymmetricTaps - 1 - m]);
  return ClampToSample(acc >> 15);
}

}  // namespace
}  // namespace resample_detail

namespace {
constexpr ConverterLanes kPortableLanes = {&resample_detail::Halve, &resample_detail::Dot32,
                                           &resample_detail::Narrow<14>, &resample_detail::Narrow<15>,
                                           &resample_detail::Symmetric};
}  // namespace

constinit const ConverterKernels kPortableConverterKernelsOf[kFilterVariants] = {
    resample_detail::MakeConverterRow<resample_detail::Portable, FilterVariant::kLong>("portable", kPortableLanes),
    resample_detail::MakeConverterRow<resample_detail::Portable, FilterVariant::kShort>("portable", kPortableLanes),
};

const ConverterKernels& ConverterKernelsOf(FilterVariant variant, platform::SimdLevel level) {
  const int v = static_cast<int>(variant);
#if VCTOOL_X86_64
  // Indexed by the numeric value of the level, so the order here must match the SimdLevel
  // enumerators.
  static constexpr const ConverterKernels* kRows[platform::kSimdLevels] = {
      kPortableConverterKernelsOf, kSse41ConverterKernelsOf, kAvx2ConverterKernelsOf};
  return kRows[static_cast<int>(level)][v];
#else
  (void)level;
  return kPortableConverterKernelsOf[v];
#endif
}
