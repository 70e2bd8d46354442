// Decimators to 7200 Hz (polyphase) and 11025 Hz (symmetric FIR), on the
// converter state. Same contract as the interpolators.
#pragma once

#include <cstdint>

// Initialises the converter state for a decimation run.
void HLDECIMINIT();

uint16_t HLDECIMBUF_11025(const int16_t* source, int16_t* destination, uint16_t count);     // 11025 -> 7200
uint16_t HLDECIMBUF_22050(const int16_t* source, int16_t* destination, uint16_t count);     // 22050 -> 7200
uint16_t HLDECIMBUFHALF22050(const int16_t* source, int16_t* destination, uint16_t count);  // 22050 -> 11025
uint16_t HLDECIMBUFQRTR44100(const int16_t* source, int16_t* destination, uint16_t count);  // 44100 -> 11025
