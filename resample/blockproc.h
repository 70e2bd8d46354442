// The portable block procedures: the polyphase one shared by the four
// interpolators and the two polyphase decimators, the symmetric one of the
// half- and quarter-rate decimators, and the sample store used by every
// converter routine. These scalar procedures define the results; the x86
// kernels (vectorframes.h, kernels_x86.cpp) reproduce them and the state they
// leave, bit for bit.
//
// A routine is an input step U, an output step D, T taps per output and a
// half table of U x T / 2 words. INTERPPHASE is kept equal to
//   U x (inputs stored) - D x (outputs written)
// since initialisation: an output is due whenever it is positive, and
// U - INTERPPHASE is then the phase of that output. Between calls it lies in
// -D + 1 .. 0, so a stream cut into blocks anywhere converts as in one call.
#pragma once

#include <cstdint>

#include "resample/converter.h"
#include "resample/tables.h"

namespace resample_detail {

// Limits an accumulator quotient to the output range; never wraps.
constexpr int16_t ClampToSample(int64_t v) {
  return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

// Stores one input sample in a ring of R words: halved by an arithmetic shift
// (1 becomes 0, -1 stays -1), so that the pair sums of the symmetric
// decimators fit 16 bits, at the position below the previous newest one.
template <int R>
inline void StoreHalved(ConverterState& s, int16_t sample) {
  static_assert(R > 0 && (R & (R - 1)) == 0 && R <= 64, "the ring wraps by masking within INTERPLINE");
  s.INTERPPOS = static_cast<uint16_t>((s.INTERPPOS - 1u) & (R - 1u));
  s.INTERPLINE[s.INTERPPOS] = static_cast<int16_t>(sample >> 1);
}

// Runs one block: consumes all count inputs, writes every output they
// complete, returns how many. Output = floor(acc / 2^Shift), clamped. The
// ring size equals T.
//
// For the length of the call the ring is unrolled into a straight window,
// oldest sample first, so that the sums index it without wrapping; on return
// the newest T samples go back into the ring exactly where storing them one
// by one would have put them.
template <int U, int D, int T, int Shift>
uint16_t PolyphaseBlock(ConverterState& s, const int16_t* table, const int16_t* source, int16_t* destination,
                        uint16_t count) {
  static_assert(T % 2 == 0 && (T & (T - 1)) == 0 && T <= 64, "a power-of-two ring within INTERPLINE");
  constexpr unsigned kMask = T - 1;
  constexpr int kHalf = T / 2;
  constexpr int kLast = U * T / 2 - 1;  // index of the centre tap
  constexpr int kWindow = T + 256;      // the line plus up to 256 new samples

  if (count == 0) return 0;
  int16_t window[kWindow];
  for (int m = 0; m < T; ++m) window[T - 1 - m] = s.INTERPLINE[(s.INTERPPOS + m) & kMask];
  int newest = T - 1;  // window index of x[0]

  const int16_t* const end = source + count;
  int16_t* out = destination;
  int phase = s.INTERPPHASE;
  for (;;) {
    while (phase <= 0) {
      if (source == end) goto done;
      if (newest == kWindow - 1) {
        for (int m = 0; m < T; ++m) window[m] = window[kWindow - T + m];
        newest = T - 1;
      }
      window[++newest] = static_cast<int16_t>(*source++ >> 1);
      phase += U;
    }
    {
      const int p = U - phase;
      phase -= D;

      // The newest T/2 samples meet the stored half read forward, the older
      // T/2 the same half read backward, which supplies the mirrored half.
      // With these tables no sum leaves the 32-bit range.
      const int16_t* const x = window + newest;  // x[-m] is m samples older
      const int16_t* const fwd = table + p;
      const int16_t* const bwd = table + (kLast - p);
      int32_t acc = 0;
      for (int k = 0; k < kHalf; ++k) acc += static_cast<int32_t>(fwd[U * k]) * x[-k];
      for (int k = 0; k < kHalf; ++k) acc += static_cast<int32_t>(bwd[-U * k]) * x[-kHalf - k];
      *out++ = ClampToSample(acc >> Shift);
    }
  }
done:
  s.INTERPPOS = static_cast<uint16_t>((s.INTERPPOS - count) & kMask);
  for (int m = 0; m < T; ++m) s.INTERPLINE[(s.INTERPPOS + m) & kMask] = window[newest - m];
  s.INTERPPHASE = static_cast<int16_t>(phase);
  return static_cast<uint16_t>(out - destination);
}

// The symmetric decimators: one 32-tap filter whose taps m and 31 - m share
// C[m], evaluated only after the inputs whose count since initialisation
// (INTERPPHASE, modulo 65536) satisfies (count & DueMask) == DueValue. The
// count is tested as an unsigned 16-bit value so that its low bits stay
// right once it passes 32767.
template <unsigned DueMask, unsigned DueValue>
uint16_t SymmetricBlock(ConverterState& s, const int16_t* table, const int16_t* source, int16_t* destination,
                        uint16_t count) {
  constexpr unsigned kMask = kSymmetricTaps - 1;
  uint16_t counter = static_cast<uint16_t>(s.INTERPPHASE);
  int16_t* out = destination;
  for (const int16_t* const end = source + count; source != end; ++source) {
    StoreHalved<kSymmetricTaps>(s, *source);
    counter = static_cast<uint16_t>(counter + 1u);
    if ((counter & DueMask) != DueValue) continue;

    // A pair of halved samples sums within -32768 .. 32766, so it is added
    // before the one multiplication. Full-scale pairs that follow the signs
    // of every DECIMTABHALF coefficient reach 2288544662 in magnitude, past
    // 32 bits: the sum is kept in 64 bits and such outputs clamp.
    const unsigned pos = s.INTERPPOS;
    const int16_t* const line = s.INTERPLINE;
    int64_t acc = 0;
    for (unsigned m = 0; m < kSymmetricTaps / 2; ++m) {
      const int32_t pair = line[(pos + m) & kMask] + line[(pos + kMask - m) & kMask];
      acc += static_cast<int32_t>(table[m]) * pair;
    }
    *out++ = ClampToSample(acc >> 15);
  }
  s.INTERPPHASE = static_cast<int16_t>(counter);
  return static_cast<uint16_t>(out - destination);
}

}  // namespace resample_detail
