// Puts the codec state back to how the program starts. Every test that
// depends on a fresh program uses it, because all tests share one process
// and no entry point clears the predictor coefficients. Also the test
// signals that more than one codec test feeds the encoder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "codec/state.h"

namespace codec_test {

inline void FreshProgram() {
  gCodec = CodecState{};
  gCodec.SLCALLBACK = SLDUMMY;
}

class FreshCodec : public ::testing::Test {
 protected:
  void SetUp() override { FreshProgram(); }
};

template <typename Param>
class FreshCodecP : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override { FreshProgram(); }
};

// A speech-like test signal: a gliding fundamental with falling harmonics,
// a syllable envelope and some noise, at the given peak level.
inline std::vector<int16_t> SpeechLike(size_t n, double peak, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int16_t> x(n);
  double phase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / 7200.0;
    phase += 2.0 * std::numbers::pi * (110.0 + 40.0 * std::sin(2.0 * std::numbers::pi * 0.9 * t)) / 7200.0;
    const double env = 0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * 2.5 * t);
    double v = 0.0;
    for (int h = 1; h <= 8; ++h) v += std::sin(h * phase + 0.3 * h) / h;
    v = env * v / 2.2 + 0.05 * (static_cast<double>(rng()) / 4294967296.0 - 0.5);
    x[i] = static_cast<int16_t>(std::clamp(std::lround(peak * v), -32768L, 32767L));
  }
  return x;
}

inline std::vector<int16_t> WhiteNoise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int16_t> x(n);
  for (int16_t& v : x) v = static_cast<int16_t>(rng());
  return x;
}

}  // namespace codec_test
