// The block procedures of the vector kernels, written once over a set of
// kernels (kernels_x86.cpp) that supply the halving store and the dot products
// of a group of outputs.
//
// The scalar block procedure walks the ring and the half table with strides
// and reads the table backwards for the older half of each sum. Here the
// line is laid out straight, newest sample first, and every output has one
// contiguous phase row (tables.h), so each output is a single dot product of
// T consecutive samples with T consecutive taps, and a group of outputs
// shares one horizontal reduction.
//
// A call runs in passes of up to kPass inputs (kPolyphasePass in the
// polyphase frame) over one straight buffer:
//   buffer: [ room for kPass new samples | the newest T samples ]
//                                          ^ top
// New samples are halved into the room below top, newest lowest, and at the
// end of a pass the newest T move back up to top. The ring is unrolled into
// the buffer on entry and rolled back on return, so INTERPLINE, INTERPPOS and
// INTERPPHASE end exactly as the scalar procedure leaves them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <utility>

#include "resample/converter.h"

namespace resample_detail {

// Inputs per pass: enough that the fixed costs of a pass vanish, few enough
// that the buffer stays small on the stack.
inline constexpr unsigned kPass = 512;
// The polyphase frame's passes hold many whole cycles, so that the kernels
// with cycles in the lanes take most of them.
inline constexpr unsigned kPolyphasePass = 4096;

// x[m] = line[(INTERPPOS + m) mod T] goes to top[m]. The ring is read through
// a doubled copy, so the rotation is one copy of fixed length.
template <int T>
inline void UnrollRing(const ConverterState& s, int16_t* top) {
  int16_t twice[2 * T];
  std::memcpy(twice, s.INTERPLINE, T * sizeof(int16_t));
  std::memcpy(twice + T, s.INTERPLINE, T * sizeof(int16_t));
  std::memcpy(top, twice + s.INTERPPOS, T * sizeof(int16_t));
}

// The inverse for the final position: line[(INTERPPOS + m) mod T] = top[m],
// leaving the words past the ring alone.
template <int T>
inline void RollRing(ConverterState& s, const int16_t* top) {
  int16_t twice[2 * T];
  std::memcpy(twice, top, T * sizeof(int16_t));
  std::memcpy(twice + T, top, T * sizeof(int16_t));
  std::memcpy(s.INTERPLINE, twice + (T - s.INTERPPOS), T * sizeof(int16_t));
}

// The newest T samples of a pass of n move back up to top.
template <int T>
inline void KeepNewest(int16_t* top, unsigned n) {
  int16_t keep[T];
  std::memcpy(keep, top - n, T * sizeof(int16_t));
  std::memcpy(top, keep, T * sizeof(int16_t));
}

// The schedule of a ratio U/D, which repeats every D inputs and U outputs.
// Counted from a phase of 0, output k meets input floor(D k / U) with phase
// D k mod U. A group of G outputs may start anywhere in the cycle, so the
// table runs G - 1 entries into the next one.
template <int U, int D, int T, int G>
struct PhaseCycle {
  static_assert(std::gcd(U, D) == 1, "every phase between calls occurs in the cycle");
  // Offsets in words, ready for indexed addressing: the line, newest first,
  // lies downward from the first input of the cycle; the row upward from
  // the first row.
  struct Entry {
    std::ptrdiff_t line;  // minus the input of the cycle the output follows
    std::ptrdiff_t taps;  // start of its phase row
  };
  Entry output[U + G];
  // Cycle input at which the phase between inputs reads -j, j = 0 .. D - 1.
  uint16_t inputAtPhase[D];

  constexpr PhaseCycle() : output(), inputAtPhase() {
    for (int k = 0; k < U + G; ++k) {
      const int n = D * k / U;
      output[k] = {-n, (D * k - U * n) * T};
    }
    // Before input c, c U has been added and one D taken per output so far.
    for (int c = 0; c < D; ++c) inputAtPhase[D * ((U * c + D - 1) / D) - U * c] = static_cast<uint16_t>(c);
  }
};

template <int U, int D, int T, int G>
inline constexpr PhaseCycle<U, D, T, G> kPhaseCycle{};

// The outputs of one whole cycle of a ratio U/D with D > 1 go in groups of
// N, the largest divisor of U from more than half a reduction of G outputs
// up to two of them (0: none, and no whole cycles are taken apart): 7 for
// the 49-phase ratios. Within a cycle the line offset and the phase row of
// every output are constants, so the outputs that follow the same input
// load its window once, and no output looks up its place in the cycle.
template <int U, int G>
inline constexpr int kCycleGroup = [] {
  for (int n = 2 * G; n > G / 2; --n) {
    if (U % n == 0) return n;
  }
  return 0;
}();

template <class K, int U, int D, int T, int Shift, int N, int J>
[[gnu::always_inline]] inline void CycleGroup(const int16_t* base, const int16_t* rows, int16_t* out,
                                              bool overlapLast) {
  constexpr const auto& cycle = kPhaseCycle<U, D, T, K::kGroup>;
  constexpr bool kLast = (J + 1) * N == U;
  K::template PolyphaseGroupOf<T, Shift, N>(
      [&](int t, const int16_t*& x, const int16_t*& taps) {
        x = base + cycle.output[J * N + t].line;
        taps = rows + cycle.output[J * N + t].taps;
      },
      out + J * N, !kLast || overlapLast);
}

// One cycle: U outputs from the window whose first input's x[0] is base.
template <class K, int U, int D, int T, int Shift, int N, int... J>
[[gnu::always_inline]] inline void CycleOutputs(const int16_t* base, const int16_t* rows, int16_t* out,
                                                bool overlapLast, std::integer_sequence<int, J...>) {
  (CycleGroup<K, U, D, T, Shift, N, J>(base, rows, out, overlapLast), ...);
}

// The polyphase block procedure on the straight line, with the scalar
// procedure's phase bookkeeping in closed form (D > 1; the x2 and x3
// routines run InterleavedFrame below): from a phase of at most 0,
// n inputs complete ceil((phase + n U) / D) outputs. Requires count > 0 and
// INTERPPHASE <= 0, which every call between two initialisations meets.
template <class K, int U, int D, int T, int Shift>
[[gnu::always_inline]] inline uint16_t PolyphaseFrame(ConverterState& s, const int16_t* rows,
                                                      const int16_t* source, int16_t* destination, uint16_t count) {
  static_assert((T & (T - 1)) == 0 && T <= 64, "a power-of-two ring within INTERPLINE");
  static_assert(D > 1, "InterleavedFrame runs the x2 and x3 routines");
  constexpr int G = K::kGroup;
  constexpr const PhaseCycle<U, D, T, G>& cycle = kPhaseCycle<U, D, T, G>;
  // Past the line: the words the pairs of a batch of cycles read beyond it.
  constexpr int kSlack = K::kBatchCycles != 0 ? K::kBatchSlack : 0;
  alignas(64) int16_t buffer[kPolyphasePass + T + kSlack];
  int16_t* const top = buffer + kPolyphasePass;
  UnrollRing<T>(s, top);
  for (int m = T; m < T + kSlack; ++m) top[m] = 0;

  int phase = s.INTERPPHASE;
  const int c = cycle.inputAtPhase[-phase];
  // The next input is input c of the cycle. x[0] of the cycle's first input
  // lies at top + first (pass input i at top - 1 - i), and next is the next
  // output's place in the cycle.
  std::ptrdiff_t first = c - 1;
  int next = (U * c + D - 1) / D;
  auto advance = [&](int outputs) {
    next += outputs;
    if (next >= U) {
      const int cycles = next / U;
      next -= cycles * U;
      first -= cycles * D;
    }
  };
  advance(0);

  int16_t* out = destination;
  for (unsigned left = count; left != 0;) {
    const unsigned n = left < kPolyphasePass ? left : kPolyphasePass;
    K::HalveReversed(source, top, n);
    const int reach = phase + static_cast<int>(n) * U;
    const int outputs = (reach + D - 1) / D;
    phase = reach - D * outputs;

    int done = 0;
    // The next G outputs of the cycle under way, and its last rest outputs
    // (fewer than G), from the current place in the cycle.
    const auto CycleGroup = [&] {
      const auto* const group = cycle.output + next;
      K::template PolyphaseGroup<T, Shift>(
          [&](int t, const int16_t*& x, const int16_t*& taps) {
            x = top + (first + group[t].line);
            taps = rows + group[t].taps;
          },
          out + done);
    };
    const auto CycleTail = [&](int rest) {
      const auto* const group = cycle.output + next;
      K::template PolyphaseTail<T, Shift>(
          [&](int t, const int16_t*& x, const int16_t*& taps) {
            const int j = t < rest ? t : rest - 1;
            x = top + (first + group[j].line);
            taps = rows + group[j].taps;
          },
          rest, out + done);
    };
    if constexpr (kCycleGroup<U, G> != 0) {
      // Whole cycles, when this pass holds at least one after the rest of
      // the cycle under way: that rest in groups, its last short group
      // alone, then cycle after cycle.
      constexpr int N = kCycleGroup<U, G>;
      constexpr int kPast = N % G == 0 ? 0 : G - N % G;  // words a cycle's last store writes past it
      if (done + (next == 0 ? 0 : U - next) + U <= outputs) {
        for (; next != 0 && next + G <= U; done += G) {
          CycleGroup();
          advance(G);
        }
        if (next != 0) {
          const int rest = U - next;
          CycleTail(rest);
          done += rest;
          advance(rest);
        }
        if constexpr (K::kBatchCycles != 0) {
          // Batches of cycles in the lanes, then one register's worth.
          constexpr int B = K::kBatchCycles;
          for (; done + B * U <= outputs; done += B * U) {
            K::template CycleBatch<B, U, D, T, Shift>(cycle, top + first, rows, out + done);
            advance(B * U);
          }
          constexpr int B1 = K::kLaneCycles;
          if constexpr (B1 < B) {
            for (; done + B1 * U <= outputs; done += B1 * U) {
              K::template CycleBatch<B1, U, D, T, Shift>(cycle, top + first, rows, out + done);
              advance(B1 * U);
            }
          }
        }
        for (; done + U <= outputs; done += U) {
          CycleOutputs<K, U, D, T, Shift, N>(top + first, rows, out + done, done + U + kPast <= outputs,
                                             std::make_integer_sequence<int, U / N>{});
          advance(U);
        }
      }
    }
    for (; done + G <= outputs; done += G) {
      CycleGroup();
      advance(G);
    }
    if (done < outputs) {
      // A short last group repeats its last output where the kernel needs
      // more operands than there are outputs.
      const int rest = outputs - done;
      CycleTail(rest);
      advance(rest);
    }
    out += outputs;
    source += n;
    left -= n;
    first += n;
    KeepNewest<T>(top, n);
  }

  s.INTERPPOS = static_cast<uint16_t>((s.INTERPPOS - count) & (T - 1u));
  RollRing<T>(s, top);
  s.INTERPPHASE = static_cast<int16_t>(phase);
  return static_cast<uint16_t>(out - destination);
}

// The x2 and x3 routines (D = 1) in the other direction: lanes are inputs,
// not taps, so no output needs a reduction across lanes. Every input
// completes all U phases. The line is kept oldest first, v[i] the halved
// input i of the pass (the T before it are the history), and beside it the
// pairs P[i] = (v[i], v[i - 1]) as 32-bit lanes. Tap pair k of phase p,
// (row[2k], row[2k + 1]), then meets P[i - 2k] in one multiply-add, so that
// the lanes of one register hold the sums of consecutive inputs, and a
// block of registers of them takes each broadcast pair of taps once. K
// supplies the pairs and the block of kInterleavedBlock inputs.
template <class K, int U, int T, int Shift>
[[gnu::always_inline]] inline uint16_t InterleavedFrame(ConverterState& s, const int16_t* rows,
                                                        const int16_t* source, int16_t* destination,
                                                        uint16_t count) {
  static_assert((T & (T - 1)) == 0 && T <= 64 && T % 2 == 0, "a power-of-two ring within INTERPLINE");
  constexpr int kBlock = K::template kInterleavedBlock<U>;  // inputs per block
  constexpr int kSlack = kBlock + K::kWords;                 // read past the pass by the last block and the pairs
  alignas(64) int16_t line[T + kPass + kSlack];
  alignas(64) int32_t pairs[T + kPass + kSlack];
  int16_t* const v = line + T;  // v[-T .. -1]: the history, newest last
  int32_t* const pr = pairs + T;

  {
    int16_t top[T];
    UnrollRing<T>(s, top);
    for (int m = 0; m < T; ++m) v[-1 - m] = top[m];
  }
  int16_t* out = destination;
  for (unsigned left = count; left != 0;) {
    const unsigned n = left < kPass ? left : kPass;
    for (unsigned i = 0; i < n; ++i) v[i] = static_cast<int16_t>(source[i] >> 1);
    for (unsigned i = n; i < n + kSlack; ++i) v[i] = 0;
    // P[i] for i = 1 - T .. n - 1 + kBlock, a register's worth at a time.
    for (int i = 1 - T; i < static_cast<int>(n) + kBlock; i += K::kWords) K::Pairs(v + i, pr + i);

    for (unsigned i0 = 0; i0 < n; i0 += kBlock) {
      if (n - i0 >= static_cast<unsigned>(kBlock)) {
        K::template InterleavedBlock<U, T, Shift>(pr + i0, rows, out + U * i0);
      } else {
        int16_t room[U * kBlock];
        K::template InterleavedBlock<U, T, Shift>(pr + i0, rows, room);
        std::memcpy(out + U * i0, room, U * (n - i0) * sizeof(int16_t));
      }
    }
    out += U * n;
    source += n;
    left -= n;
    // The newest T samples become the history of the next pass.
    std::memmove(line, line + n, T * sizeof(int16_t));
  }

  s.INTERPPOS = static_cast<uint16_t>((s.INTERPPOS - count) & (T - 1u));
  {
    int16_t top[T];
    for (int m = 0; m < T; ++m) top[m] = v[-1 - m];
    RollRing<T>(s, top);
  }
  return static_cast<uint16_t>(out - destination);
}

// The symmetric decimators on the straight line: an output after every input
// whose 16-bit count satisfies count mod D == Due, D = 2 or 4.
template <class K, unsigned D, unsigned Due, bool Wide>
[[gnu::always_inline]] inline uint16_t SymmetricFrame(ConverterState& s, const int16_t* coefs,
                                                      const int16_t* source, int16_t* destination, uint16_t count) {
  static_assert((D & (D - 1)) == 0 && Due < D, "the count's low bits decide");
  constexpr int T = 32;
  constexpr int G = K::kGroup;
  alignas(64) int16_t buffer[kPass + T];
  int16_t* const top = buffer + kPass;
  UnrollRing<T>(s, top);

  const uint16_t counter = static_cast<uint16_t>(s.INTERPPHASE);
  // The pass input after which the first output is due.
  unsigned first = (Due - counter - 1u) & (D - 1u);
  int16_t* out = destination;
  for (unsigned left = count; left != 0;) {
    const unsigned n = left < kPass ? left : kPass;
    K::HalveReversed(source, top, n);
    const int outputs = n > first ? static_cast<int>((n - 1 - first) / D + 1) : 0;

    const int16_t* x[G];
    int done = 0;
    for (; done + G <= outputs; done += G) {
      for (int t = 0; t < G; ++t) x[t] = top - 1 - (first + (done + t) * D);
      K::template SymmetricGroup<Wide, 15>(x, coefs, out + done);
    }
    if (done < outputs) {
      const int rest = outputs - done;
      for (int t = 0; t < G; ++t) x[t] = top - 1 - (first + (done + (t < rest ? t : rest - 1)) * D);
      int16_t room[G];
      K::template SymmetricGroup<Wide, 15>(x, coefs, room);
      for (int t = 0; t < rest; ++t) out[done + t] = room[t];
    }
    out += outputs;
    first = first + outputs * D - n;
    source += n;
    left -= n;
    KeepNewest<T>(top, n);
  }

  s.INTERPPOS = static_cast<uint16_t>((s.INTERPPOS - count) & (T - 1u));
  RollRing<T>(s, top);
  s.INTERPPHASE = static_cast<int16_t>(static_cast<uint16_t>(counter + count));
  return static_cast<uint16_t>(out - destination);
}

}  // namespace resample_detail
