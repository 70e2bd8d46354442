// The sample-rate converter's single state, shared by every interpolator and
// decimator, and its initialisation.
#pragma once

#include <cstdint>

struct ConverterState {
  int16_t INTERPLINE[64];  // delay line of halved input samples; a routine uses its first R words as a ring
  uint16_t INTERPPOS;      // ring position (0..R-1) of the newest sample
  int16_t INTERPPHASE;     // polyphase accumulator; input counter of the symmetric decimators (mod 65536)
};

// The one converter state of the program.
extern ConverterState gConverter;

// Clears the delay line, the position and the phase.
void HLINTERPINIT();
// 0 when the delay line holds no non-zero word, else 63 - i for the first
// non-zero word at position i.
uint16_t HLINTERPCHECK();
