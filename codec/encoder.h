// Encoder: 16-bit linear samples at 7200 Hz to code groups.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/state.h"

// Encodes one frame of 24, 16 or 12 samples at bitsPerSample (2, 3 or 4)
// bits per code on s into three words. Result: words written (3) in the high
// half, samples consumed in the low half.
uint32_t EncodeFrame(CodecState& s, unsigned bitsPerSample, const int16_t* in, uint16_t* out);

// Encodes frames whole frames at in, one after the other, into three words
// each at out: the same words and state as that many EncodeFrame calls.
// Returns the words written.
size_t EncodeFrames(CodecState& s, unsigned bitsPerSample, const int16_t* in, size_t frames, uint16_t* out);

// Encodes one sample at bitsPerSample bits on s; returns its code (0..3,
// 0..7 or 0..15).
uint16_t EncodeSample(CodecState& s, unsigned bitsPerSample, int16_t x);
