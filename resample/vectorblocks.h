// The vector paths of the converter routines and the choice between them and
// the scalar reference.
//
// The scalar block procedure walks the ring and the half table with strides
// and reads the table backwards for the older half of each sum. The vector
// paths instead lay the line out straight, newest sample first, and give
// every output one contiguous phase row (tables.h), so each output is a
// single dot product of T consecutive samples with T consecutive taps. The
// due outputs of a pass are listed first and then computed eight (or four)
// at a time, which lets one horizontal reduction serve all of them.
//
// A call runs in passes of up to kPass inputs over one straight buffer:
//   buffer: [ room for kPass new samples | the newest T samples ]
//                                          ^ top
// New samples are halved into the room below top, newest lowest, and at the
// end of a pass the newest T move back up to top. The ring is unrolled into
// the buffer on entry and rolled back on return, so INTERPLINE, INTERPPOS and
// INTERPPHASE end exactly as the scalar procedure leaves them.
#pragma once

#include <cstdint>
#include <cstring>

#include "resample/blockproc.h"
#include "resample/converter.h"
#include "resample/vectorpath.h"
#include "resample/x86kernels.h"

namespace resample_detail {

#if defined(__x86_64__) || defined(__i386__)

// Inputs per pass: enough that the fixed costs of a pass vanish, few enough
// that the buffer and the list of due outputs stay small on the stack.
inline constexpr unsigned kPass = 512;

// x[m] = line[(INTERPPOS + m) mod T] goes to top[m]. The ring is read through
// a doubled copy, so the rotation is one copy of fixed length.
template <int T>
inline void UNROLLRING(const ConverterState& s, int16_t* top) {
  int16_t twice[2 * T];
  std::memcpy(twice, s.INTERPLINE, T * sizeof(int16_t));
  std::memcpy(twice + T, s.INTERPLINE, T * sizeof(int16_t));
  std::memcpy(top, twice + s.INTERPPOS, T * sizeof(int16_t));
}

// The inverse for the final position: line[(INTERPPOS + m) mod T] = top[m],
// leaving the words past the ring alone.
template <int T>
inline void ROLLRING(ConverterState& s, const int16_t* top) {
  int16_t twice[2 * T];
  std::memcpy(twice, top, T * sizeof(int16_t));
  std::memcpy(twice + T, top, T * sizeof(int16_t));
  std::memcpy(s.INTERPLINE, twice + (T - s.INTERPPOS), T * sizeof(int16_t));
}

// The polyphase block procedure on the straight line. The phase bookkeeping
// is the scalar procedure's, step for step; only the sums are formed later.
// Requires count > 0 and INTERPPHASE <= 0, which every call between two
// initialisations meets.
template <class Kernels, int U, int D, int T, int Shift>
uint16_t POLYPHASEVECTOR(const int16_t* rows, const int16_t* source, int16_t* destination, uint16_t count) {
  static_assert((T & (T - 1)) == 0 && T <= 64, "a power-of-two ring within INTERPLINE");
  ConverterState& s = gConverter;
  alignas(64) int16_t buffer[kPass + T];
  int16_t* const top = buffer + kPass;
  UNROLLRING<T>(s, top);

  // n inputs complete at most n U / D + 1 outputs, as the phase enters a
  // pass at or below 0.
  DueOutput due[kPass * U / D + 1];
  int phase = s.INTERPPHASE;
  int16_t* out = destination;
  for (unsigned left = count; left != 0;) {
    const unsigned n = left < kPass ? left : kPass;
    Kernels::HALVEREVERSED(source, top, n);
    unsigned dueCount = 0;
    for (unsigned i = 0; i < n; ++i) {
      phase += U;
      while (phase > 0) {
        due[dueCount++] = {static_cast<uint16_t>(kPass - 1 - i), static_cast<uint16_t>((U - phase) * T)};
        phase -= D;
      }
    }
    Kernels::template POLYPHASEDOTS<T, Shift>(buffer, rows, due, dueCount, out);
    out += dueCount;
    source += n;
    left -= n;
    std::memmove(top, top - n, T * sizeof(int16_t));
  }

  s.INTERPPOS = static_cast<uint16_t>((s.INTERPPOS - count) & (T - 1u));
  ROLLRING<T>(s, top);
  s.INTERPPHASE = static_cast<int16_t>(phase);
  return static_cast<uint16_t>(out - destination);
}

// The symmetric decimators on the straight line: an output after every input
// whose 16-bit count satisfies (count & DueMask) == DueValue.
template <class Kernels, unsigned DueMask, unsigned DueValue, bool Wide>
uint16_t SYMMETRICVECTOR(const int16_t* coefs, const int16_t* source, int16_t* destination, uint16_t count) {
  constexpr int T = 32;
  ConverterState& s = gConverter;
  alignas(64) int16_t buffer[kPass + T];
  int16_t* const top = buffer + kPass;
  UNROLLRING<T>(s, top);

  DueOutput due[kPass];
  uint16_t counter = static_cast<uint16_t>(s.INTERPPHASE);
  int16_t* out = destination;
  for (unsigned left = count; left != 0;) {
    const unsigned n = left < kPass ? left : kPass;
    Kernels::HALVEREVERSED(source, top, n);
    unsigned dueCount = 0;
    for (unsigned i = 0; i < n; ++i) {
      counter = static_cast<uint16_t>(counter + 1u);
      if ((counter & DueMask) == DueValue) due[dueCount++] = {static_cast<uint16_t>(kPass - 1 - i), 0};
    }
    Kernels::template SYMMETRICDOTS<Wide, 15>(buffer, coefs, due, dueCount, out);
    out += dueCount;
    source += n;
    left -= n;
    std::memmove(top, top - n, T * sizeof(int16_t));
  }

  s.INTERPPOS = static_cast<uint16_t>((s.INTERPPOS - count) & (T - 1u));
  ROLLRING<T>(s, top);
  s.INTERPPHASE = static_cast<int16_t>(counter);
  return static_cast<uint16_t>(out - destination);
}

#endif  // x86

// A polyphase routine on the selected path. A call with nothing to do, or
// with a phase that no call sequence after an initialisation leaves behind,
// goes to the scalar procedure, which defines what happens then.
template <int U, int D, int T, int Shift>
uint16_t POLYPHASEROUTINE(const int16_t (&table)[U * T / 2], const int16_t (&rows)[U * T], const int16_t* source,
                          int16_t* destination, uint16_t count) {
#if defined(__x86_64__) || defined(__i386__)
  if (count != 0 && gConverter.INTERPPHASE <= 0) {
    switch (gVectorPath) {
      case VectorPath::kAvx2:
        return POLYPHASEVECTOR<Avx2Kernels, U, D, T, Shift>(rows, source, destination, count);
      case VectorPath::kSse41:
        return POLYPHASEVECTOR<Sse41Kernels, U, D, T, Shift>(rows, source, destination, count);
      case VectorPath::kScalar:
        break;
    }
  }
#else
  (void)rows;
#endif
  return POLYPHASEBLOCK<U, D, T, Shift>(table, source, destination, count);
}

}  // namespace resample_detail
