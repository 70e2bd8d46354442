// The converter routines described as data, a direct evaluation of what each
// one computes, and block-wise feeding, shared by the interpolator and
// decimator tests.
//
// The reference works on the whole stream at once: it mirrors the stored half
// table into the full prototype and convolves the zero-stuffed stream with
// it, keeping every d-th result. It shares no code with the incremental ring
// procedure of the routines, so agreement on random streams checks the ring,
// the backward half-sum and the phase bookkeeping together.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "resample/converter.h"
#include "resample/legacy.h"
#include "resample/tables.h"
#include "tests/simd_levels.h"
#include "tests/support/signals.h"

namespace resample_test {

using testing_support::Noise;

using RoutineFn = uint16_t (*)(const int16_t*, int16_t*, uint16_t);

struct Routine {
  const char* name;
  RoutineFn run;
  void (*init)();           // the entry point that starts its streams
  bool symmetric;           // a symmetric decimator driven by the input counter
  int u, d;                 // polyphase: the steps; symmetric: u = 1, d = 2 or 4
  int taps;                 // taps per output, also the ring size
  const int16_t* half;      // stored half table: taps x u / 2 words (16 for symmetric)
  int shift;                // output = floor(acc / 2^shift)
  const int16_t* rows;      // polyphase: the phase rows of the vector kernels, u x taps words
};

inline const Routine kInterpolators[] = {
    {"x2", HLINTERPBUF_144, HLINTERPINIT, false, 2, 1, kInterpTaps, INTERPTAB2, 14, INTERPROWS2},
    {"x3", HLINTERPBUF_211, HLINTERPINIT, false, 3, 1, kInterpTaps, INTERPTAB3, 14, INTERPROWS3},
    {"x49d32", HLINTERPBUF_11025, HLINTERPINIT, false, 49, 32, kInterpTaps, INTERPTAB49, 14, INTERPROWS49},
    {"x49d16", HLINTERPBUF_22050, HLINTERPINIT, false, 49, 16, kInterpTaps, INTERPTAB49, 14, INTERPROWS49},
};

inline const Routine kDecimators[] = {
    {"from11025", HLDECIMBUF_11025, HLDECIMINIT, false, 32, 49, kDecimTaps11025, DECIMTAB, 14, DECIMROWS11025},
    {"from22050", HLDECIMBUF_22050, HLDECIMINIT, false, 16, 49, kDecimTaps22050, DECIMTAB, 15, DECIMROWS22050},
    {"half", HLDECIMBUFHALF22050, HLDECIMINIT, true, 1, 2, kSymmetricTaps, DECIMTABHALF, 15, nullptr},
    {"quarter", HLDECIMBUFQRTR44100, HLDECIMINIT, true, 1, 4, kSymmetricTaps, DECIMTABQRTR, 15, nullptr},
};

using simd_test::LevelName;
using simd_test::RunnableLevels;
using simd_test::ScopedSimdLevel;
using simd_test::SimdLevel;
using simd_test::VectorLevels;

inline std::string RoutineName(const Routine& r) { return r.name; }
inline void PrintTo(const Routine& r, std::ostream* os) { *os << r.name; }

// The full prototype: g[j] = H[j] below the middle, H[N - 1 - j] above it.
inline std::vector<int32_t> FullPrototype(const Routine& r) {
  const int n = r.symmetric ? r.taps : r.u * r.taps;
  std::vector<int32_t> g(n);
  for (int j = 0; j < n; ++j) g[j] = r.half[j < n / 2 ? j : n - 1 - j];
  return g;
}

inline int16_t FloorClamp(int64_t acc, int shift) {
  // Division rounding toward minus infinity, written without shifts.
  const int64_t div = int64_t{1} << shift;
  int64_t q = acc / div;
  if (acc % div != 0 && acc < 0) --q;
  return static_cast<int16_t>(q > 32767 ? 32767 : (q < -32768 ? -32768 : q));
}

// Every output the routine writes for this input stream after initialisation.
inline std::vector<int16_t> Reference(const Routine& r, const std::vector<int16_t>& input) {
  const std::vector<int32_t> g = FullPrototype(r);
  auto v = [&](int64_t i) -> int64_t { return i < 0 ? 0 : input[i] >> 1; };
  std::vector<int16_t> out;
  if (r.symmetric) {
    for (int64_t n = 0; n < static_cast<int64_t>(input.size()); ++n) {
      const int64_t counter = n + 1;
      if (r.d == 2 ? counter % 2 == 0 : counter % 4 != 0) continue;
      int64_t acc = 0;
      for (int m = 0; m < r.taps; ++m) acc += g[m] * v(n - m);
      out.push_back(FloorClamp(acc, r.shift));
    }
    return out;
  }
  for (int64_t k = 0;; ++k) {
    const int64_t n = r.d * k / r.u;
    if (n >= static_cast<int64_t>(input.size())) break;
    const int64_t p = r.d * k - r.u * n;
    int64_t acc = 0;
    for (int m = 0; m < r.taps; ++m) acc += g[p + r.u * m] * v(n - m);
    out.push_back(FloorClamp(acc, r.shift));
  }
  return out;
}

// Room for the outputs of one call of count inputs, with a margin.
inline size_t Room(const Routine& r, size_t count) { return count * r.u / r.d + 8; }

// Feeds the stream in blocks of the given sizes, then the rest in one call,
// and returns the concatenated output; perCall receives each call's result.
inline std::vector<int16_t> Feed(const Routine& r, const std::vector<int16_t>& input,
                                 const std::vector<size_t>& blocks, std::vector<uint16_t>* perCall = nullptr) {
  std::vector<int16_t> out;
  size_t at = 0;
  auto call = [&](size_t n) {
    std::vector<int16_t> room(Room(r, n), 0x5a5a);
    const uint16_t written = r.run(input.data() + at, room.data(), static_cast<uint16_t>(n));
    if (perCall) perCall->push_back(written);
    out.insert(out.end(), room.begin(), room.begin() + written);
    at += n;
  };
  for (size_t b : blocks) call(std::min(b, input.size() - at));
  if (at < input.size()) call(input.size() - at);
  return out;
}

inline std::vector<int16_t> FeedOnce(const Routine& r, const std::vector<int16_t>& input) {
  return Feed(r, input, {input.size()});
}

// What each of that many one-sample calls of a fresh routine writes.
inline std::vector<uint16_t> OutputsPerOneSampleCall(const Routine& r, size_t calls) {
  r.init();
  std::vector<uint16_t> perCall;
  Feed(r, std::vector<int16_t>(calls, 100), std::vector<size_t>(calls, 1), &perCall);
  return perCall;
}

// The first count outputs of a fresh routine for a full-scale impulse
// followed by zeros, length inputs in all, in one call.
inline std::vector<int16_t> ImpulseFirstOutputs(const Routine& r, size_t length, size_t count) {
  std::vector<int16_t> input(length, 0);
  input[0] = 32767;
  r.init();
  std::vector<int16_t> out = FeedOnce(r, input);
  out.resize(count);
  return out;
}

}  // namespace resample_test
