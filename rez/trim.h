// Leading and trailing silence: the samples before the first and after the
// last one whose magnitude reaches the threshold (dBFS, full scale 32768),
// less a margin kept on either side.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rez {

inline constexpr double kDefaultTrimDb = -50;
inline constexpr double kTrimMarginSeconds = 0.05;

struct TrimRange {
  size_t begin = 0;  // first sample kept
  size_t end = 0;    // one past the last; begin == end when all is silence
};

TrimRange FindTrim(const int16_t* samples, size_t count, double thresholdDb, int rate);

}  // namespace rez
