/*
 * Puts a converter state back to silence at phase zero, and scans all 64 words of a delay line.
 */
#include "resample/converter.h"

void ResetConverter(ConverterState& s) {
  for (int16_t& w : s.INTERPLINE) w = 0;
  s.INTERPPOS = 0;
  s.INTERPPHASE = 0;
}

uint16_t LineCheck(const ConverterState& s) {
  constexpr uint16_t kWords = sizeof s.INTERPLINE / sizeof s.INTERPLINE[0];
  for (uint16_t i = 0; i < kWords; ++i) {
    if (s.INTERPLINE[i] != 0) return static_cast<uint16_t>(kWords - 1 - i);
  }
  return 0;
}
