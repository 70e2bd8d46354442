#include "rez/speechlevel.h"

#include <array>
#include <cmath>

namespace rez {

namespace {

constexpr double kTimeConstant = 0.03;  // s
constexpr double kHangover = 0.2;       // s
constexpr double kMargin = 15.9;        // dB
constexpr int kThresholds = 16;         // 2^0 .. 2^-15

double Db(double power) { return 10 * std::log10(power); }

}  // namespace

SpeechLevel MeasureSpeechLevel(const int16_t* samples, size_t count, int rate) {
  SpeechLevel result;
  if (count == 0 || rate <= 0) return result;
  const double g = std::exp(-1.0 / (rate * kTimeConstant));
  const uint64_t hangover = static_cast<uint64_t>(std::llround(kHangover * rate));
  std::array<double, kThresholds> threshold{};
  for (int j = 0; j < kThresholds; ++j) threshold[j] = std::ldexp(1.0, -j);
  std::array<uint64_t, kThresholds> active{};
  // The hangover starts spent, so that a leading pause counts as inactive.
  std::array<uint64_t, kThresholds> hang;
  hang.fill(hangover);
  double sq = 0, p = 0, q = 0;
  for (size_t i = 0; i < count; ++i) {
    const double x = samples[i] / 32768.0;
    sq += x * x;
    p = g * p + (1 - g) * std::fabs(x);
    q = g * q + (1 - g) * p;
    for (int j = 0; j < kThresholds; ++j) {
      if (q >= threshold[j]) {
        ++active[j];
        hang[j] = 0;
      } else if (hang[j] < hangover) {
        ++active[j];
        ++hang[j];
      }
    }
  }
  if (sq == 0) return result;
  const double n = static_cast<double>(count);
  result.longTermLevel = Db(sq / n);

  // A_j - C_j rises as the threshold falls; find where it first reaches the
  // margin and interpolate from the threshold before.
  bool havePrevious = false;
  double prevA = 0, prevDiff = 0, prevActivity = 0;
  for (int j = 0; j < kThresholds; ++j) {
    if (active[j] == 0) continue;
    const double a = Db(sq / static_cast<double>(active[j]));
    const double diff = a - Db(threshold[j] * threshold[j]);
    const double activity = static_cast<double>(active[j]) / n;
    if (diff >= kMargin) {
      if (!havePrevious || diff == prevDiff) {
        result.activeLevel = a;
        result.activityFactor = activity;
      } else {
        const double t = (kMargin - prevDiff) / (diff - prevDiff);
        result.activeLevel = prevA + t * (a - prevA);
        result.activityFactor = prevActivity + t * (activity - prevActivity);
      }
      return result;
    }
    havePrevious = true;
    prevA = a;
    prevDiff = diff;
    prevActivity = activity;
  }
  // Even the lowest threshold leaves the level within the margin of it: the
  // signal barely rises above the last bit, and its level there stands.
  result.activeLevel = prevA;
  result.activityFactor = prevActivity;
  return result;
}

uint64_t ScaleToLevel(std::vector<int16_t>& samples, const SpeechLevel& measured, double target) {
  if (!measured.activeLevel) return 0;
  const double gain = std::pow(10.0, (target - *measured.activeLevel) / 20);
  uint64_t clipped = 0;
  for (int16_t& s : samples) {
    const double v = std::nearbyint(s * gain);
    if (v > 32767) {
      s = 32767;
      ++clipped;
    } else if (v < -32768) {
      s = -32768;
      ++clipped;
    } else {
      s = static_cast<int16_t>(v);
    }
  }
  return clipped;
}

}  // namespace rez
