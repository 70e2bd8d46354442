#include "resample/converter.h"

ConverterState gConverter = {{}, 0, 0};

void HLINTERPINIT() {
  for (int16_t& w : gConverter.INTERPLINE) w = 0;
  gConverter.INTERPPOS = 0;
  gConverter.INTERPPHASE = 0;
}

uint16_t HLINTERPCHECK() {
  constexpr uint16_t kWords = sizeof gConverter.INTERPLINE / sizeof gConverter.INTERPLINE[0];
  for (uint16_t i = 0; i < kWords; ++i) {
    if (gConverter.INTERPLINE[i] != 0) return static_cast<uint16_t>(kWords - 1 - i);
  }
  return 0;
}
