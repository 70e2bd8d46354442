/*
 * Scans inwards from both ends for a loud sample, then widens the range by the margin within the
 * buffer.
 */
#include "rez/trim.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace rez {

TrimRange FindTrim(const int16_t* samples, size_t count, double thresholdDb, int rate) {
  // At -50 dB this is about 103.6, so a magnitude of 104 counts as loud.
  const double level = 32768.0 * std::pow(10.0, thresholdDb / 20);
  auto loud = [&](int16_t s) { return std::abs(static_cast<int>(s)) >= level; };
  size_t first = 0;
  while (first < count && !loud(samples[first])) ++first;
  if (first == count) return {0, 0};
  // The backward scan needs no bounds check, because the loud sample at first stops it.
  size_t last = count;
  while (!loud(samples[last - 1])) --last;
  const size_t margin = static_cast<size_t>(std::llround(kTrimMarginSeconds * rate));
  // Compared before subtracting, since size_t would wrap below 0.
  return {first > margin ? first - margin : 0, std::min(count, last + margin)};
}

}  // namespace rez
