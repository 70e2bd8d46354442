/*
 * Each random generator seeds its own mt19937 from the argument and keeps no state between calls.
 * Raw generator words are scaled by hand, because the standard distributions may give different
 * values in different libraries.
 */
#include "tests/support/signals.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace testing_support {

namespace {

int16_t Clamp16(double v) { return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L)); }

}  // namespace

std::vector<int16_t> SpeechLike(size_t n, double peak, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int16_t> x(n);
  double phase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / 7200.0;
    // The phase is summed step by step because the pitch moves between 70 and 150 Hz; multiplying
    // it by h below keeps the harmonics locked to it. The eighth reaches 1200 Hz at most, well
    // under half the sample rate.
    phase += 2.0 * std::numbers::pi * (110.0 + 40.0 * std::sin(2.0 * std::numbers::pi * 0.9 * t)) / 7200.0;
    const double env = 0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * 2.5 * t);
    double v = 0.0;
    for (int h = 1; h <= 8; ++h) v += std::sin(h * phase + 0.3 * h) / h;
    // The noise lies outside the envelope, so the gaps between syllables are not silent: it adds
    // up to 0.025 of peak either way.
    v = env * v / 2.2 + 0.05 * (static_cast<double>(rng()) / 4294967296.0 - 0.5);
    x[i] = Clamp16(peak * v);
  }
  return x;
}

std::vector<int16_t> Noise(size_t n, uint32_t seed, int32_t peak) {
  std::mt19937 rng(seed);
  std::vector<int16_t> x(n);
  if (peak >= 32768) {
    for (int16_t& v : x) v = static_cast<int16_t>(rng());
    return x;
  }
  // A peak of 2 gives 5 values, 0..4, shifted to -2..2. Full scale is handled above because this
  // symmetric range cannot hold -32768 without 32768.
  const uint32_t values = 2u * static_cast<uint32_t>(peak) + 1u;
  for (int16_t& v : x) v = static_cast<int16_t>(static_cast<int32_t>(rng() % values) - peak);
  return x;
}

std::vector<double> Sine(size_t n, double hz, double rate, double peak, double phase) {
  std::vector<double> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = peak * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate + phase);
  return x;
}

std::vector<int16_t> Tone(size_t n, double hz, double rate, double peak, double phase) {
  const std::vector<double> s = Sine(n, hz, rate, peak, phase);
  std::vector<int16_t> x(n);
  std::transform(s.begin(), s.end(), x.begin(), Clamp16);
  return x;
}

std::vector<uint16_t> RandomWords(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint16_t> w(n);
  for (uint16_t& v : w) v = static_cast<uint16_t>(rng());
  return w;
}

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> b(n);
  for (uint8_t& v : b) v = static_cast<uint8_t>(rng() >> 24);
  return b;
}

}  // namespace testing_support
