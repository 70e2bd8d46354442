// Polyphase FIR interpolators from 7200 Hz.
//
// Each call consumes all count input samples, writes every output sample they
// complete and returns how many it wrote; history and phase carry across
// calls, so a stream cut into blocks anywhere converts as in one piece.
#pragma once

#include <cstdint>

uint16_t HLINTERPBUF_144(const int16_t* source, int16_t* destination, uint16_t count);    // x2
uint16_t HLINTERPBUF_211(const int16_t* source, int16_t* destination, uint16_t count);    // x3
uint16_t HLINTERPBUF_11025(const int16_t* source, int16_t* destination, uint16_t count);  // x49/32
uint16_t HLINTERPBUF_22050(const int16_t* source, int16_t* destination, uint16_t count);  // x49/16
