// The sample-rate converter's state, the same for every interpolator and
// decimator and for both filter variants, and its initialisation.
//
// The converter belongs to module D with the codec (codec/state.h explains
// the HL prefix). Its names are built from these parts:
//   INTERP   interpolate: raise 7200 Hz to a higher rate; its state words
//            INTERPLINE (delay line), INTERPPOS (ring position) and
//            INTERPPHASE (phase) serve the decimators too
//   DECIM    decimate: lower a rate to 7200 or 11025 Hz
//   BUF      a routine that converts one block (buffer) of samples
//   144, 211 the output rates 14400 Hz and, as the program announces it,
//            21100 Hz (in truth 21600 samples per second)
//   11025, 22050, 44100  the rate at the other end of the routine
//   HALF, QRTR  the half- and quarter-rate decimators to 11025 Hz
//   TAB      a coefficient table; ROWS its phase rows for the vector kernels
#pragma once

#include <cstdint>

struct ConverterState {
  int16_t INTERPLINE[64];  // delay line of halved input samples; a routine uses its first R words as a ring
  uint16_t INTERPPOS;      // ring position (0..R-1) of the newest sample
  int16_t INTERPPHASE;     // polyphase accumulator; input counter of the symmetric decimators (mod 65536)
};

// Every routine that takes a ConverterState touches that state only, so
// states on different threads never meet.

// Clears the delay line, the position and the phase of s.
void ResetConverter(ConverterState& s);
// 0 when the delay line of s holds no non-zero word, else 63 - i for the
// first non-zero word at position i: whether feeding zeros can still give
// anything but zeros.
uint16_t LineCheck(const ConverterState& s);
