// What each converter routine is: its steps, taps, output scale and tables,
// stated once for the rows of every level, and how a row is assembled from
// one implementation of the two kinds of routine.
#pragma once

#include <cstdint>

#include "resample/kernels.h"
#include "resample/tables.h"

namespace resample_detail {

// A polyphase routine: input step U, output step D, T taps per output (and
// a ring of T words), outputs floor(acc / 2^Shift), the stored half Table
// and its phase rows Rows.
template <int U_, int D_, int T_, int Shift_, const int16_t* Table_, const int16_t* Rows_>
struct PolyphaseRoutine {
  static constexpr bool kSymmetric = false;
  static constexpr int U = U_, D = D_, T = T_, Shift = Shift_;
  static constexpr const int16_t* kTable = Table_;
  static constexpr const int16_t* kRows = Rows_;
};

// A symmetric decimator: an output after every input whose 16-bit count
// since initialisation is Due modulo D, from the 16 shared coefficients
// Coefs. Wide: the table's sums may pass 32 bits.
template <unsigned D_, unsigned Due_, bool Wide_, const int16_t* Coefs_>
struct SymmetricRoutine {
  static constexpr bool kSymmetric = true;
  static constexpr unsigned D = D_, Due = Due_;
  static constexpr bool kWide = Wide_;
  static constexpr const int16_t* kCoefs = Coefs_;
};

// The routines of one filter variant.
template <FilterVariant V>
struct Routines {
  using Tab = FilterTables<V>;
  static constexpr int T = kInterpTapsOf<V>;
  // The interpolators output floor(acc / 16384): the input was halved on
  // entry and the coefficients are Q15, so each output is the sum of
  // sample x coefficient / 32768.
  using Interp144 = PolyphaseRoutine<2, 1, T, 14, Tab::INTERPTAB2, Tab::INTERPROWS2>;
  using Interp211 = PolyphaseRoutine<3, 1, T, 14, Tab::INTERPTAB3, Tab::INTERPROWS3>;
  using Interp11025 = PolyphaseRoutine<49, 32, T, 14, Tab::INTERPTAB49, Tab::INTERPROWS49>;
  using Interp22050 = PolyphaseRoutine<49, 16, T, 14, Tab::INTERPTAB49, Tab::INTERPROWS49>;
  // With the input halved, HLDECIMBUF_11025 weighs its inputs by
  // coefficient / 32768 and HLDECIMBUF_22050, which sums twice the taps of
  // the same low-pass, by coefficient / 65536.
  using Decim11025 = PolyphaseRoutine<32, 49, kDecimTaps11025Of<V>, 14, Tab::DECIMTAB, Tab::DECIMROWS11025>;
  using Decim22050 = PolyphaseRoutine<16, 49, kDecimTaps22050Of<V>, 15, Tab::DECIMTAB, Tab::DECIMROWS22050>;
};
// Outputs after the 1st, 3rd, 5th, ... input, and after every 4th; the same
// in both variants.
using DecimHalf = SymmetricRoutine<2, 1, true, DECIMTABHALF>;
using DecimQuarter = SymmetricRoutine<4, 0, false, DECIMTABQRTR>;

// The row of one variant from an implementation whose Run<Routine> is the
// routine's function.
template <class Impl, FilterVariant V>
constexpr ConverterKernels MakeConverterRow(const char* name, const ConverterLanes& lanes) {
  using R = Routines<V>;
  return {name,
          &Impl::template Run<typename R::Interp144>,
          &Impl::template Run<typename R::Interp211>,
          &Impl::template Run<typename R::Interp11025>,
          &Impl::template Run<typename R::Interp22050>,
          &Impl::template Run<typename R::Decim11025>,
          &Impl::template Run<typename R::Decim22050>,
          &Impl::template Run<DecimHalf>,
          &Impl::template Run<DecimQuarter>,
          lanes};
}

}  // namespace resample_detail
