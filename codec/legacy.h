// The codec's legacy entry points: the module's original interface, each
// routine on one shared default state, gCodec. Nothing of the program or the
// library calls them; they stay because tests pin the module's behaviour
// through them. Every encoder and decoder of the program and the library has
// a state of its own instead (codec/stream.h).
#pragma once

#include <cstdint>

#include "codec/state.h"

// The default state: all zero at start, callback SLDUMMY.
extern CodecState gCodec;

// Set-up on gCodec. None of them clears PZTABLE: the coefficients start at
// zero and carry over every initialisation.
void HLDECOMRESET();
void HLDECOMINIT(int16_t enable, int16_t bitsPerSample, SilenceCallbackFn callback);
void HLCOMINIT(int16_t bitsPerSample);

// Encode one sample; returns its code (0..3, 0..7 or 0..15).
uint16_t HLCOMONE2BPS(int16_t x);
uint16_t HLCOMONE3BPS(int16_t x);
uint16_t HLCOMONE4BPS(int16_t x);
// Encode one frame (24, 16 or 12 samples) into three words. Result: words
// written (3) in the high half, samples consumed in the low half.
uint32_t HLCOM2BPS(const int16_t* in, uint16_t* out);
uint32_t HLCOM3BPS(const int16_t* in, uint16_t* out);
uint32_t HLCOM4BPS(const int16_t* in, uint16_t* out);

// Decode one code, or at most one code group, as DecodeOne and DecodeGroup do.
int16_t HLDECOMONE(int16_t M, int16_t L);
uint32_t HLDECOM2BPS(uint16_t word0, uint16_t word1, uint16_t word2, int16_t* out);
uint32_t HLDECOM3BPS(uint16_t word0, uint16_t word1, uint16_t word2, int16_t* out);
uint32_t HLDECOM4BPS(uint16_t word0, uint16_t word1, uint16_t word2, int16_t* out);

// The predictor's steps (codec/predictor.h) on gCodec.
int32_t XPZCALC(int16_t start);
void PZPRED(int16_t dq);
void PushRing(int16_t sr, int16_t dq);

#ifdef VCTOOL_LONG_FILTER
// The version word of the variant a test is built for (1 long, 0 short).
inline uint16_t HLVERADPCM() { return VCTOOL_LONG_FILTER ? kVersionWordLongFilters : kVersionWordShortFilters; }
#endif
