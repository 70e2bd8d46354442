/*
 * Runs the codec on the single state gCodec by forwarding to the routines that take a state, so
 * encoding and decoding through these functions disturb each other's step, ring and coefficients.
 */
#include "codec/legacy.h"

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/predictor.h"

// Positional, so the values must follow CodecState's field order. STEPMAX stays 0 until
// HLDECOMINIT or HLCOMINIT sets it; HLDECOMRESET does not.
CodecState gCodec = {{}, {}, 0, 0, 0, 0, 0, 0, 0, SLDUMMY, 0, 0, 0, 0, nullptr, nullptr};

void HLDECOMRESET() { ResetAdaptation(gCodec); }

void HLDECOMINIT(int16_t enable, int16_t bitsPerSample, SilenceCallbackFn callback) {
  PrepareDecoder(gCodec, enable, bitsPerSample, callback);
}

void HLCOMINIT(int16_t bitsPerSample) { PrepareEncoder(gCodec, bitsPerSample); }

uint16_t HLCOMONE2BPS(int16_t x) { return EncodeSample(gCodec, 2, x); }
uint16_t HLCOMONE3BPS(int16_t x) { return EncodeSample(gCodec, 3, x); }
uint16_t HLCOMONE4BPS(int16_t x) { return EncodeSample(gCodec, 4, x); }

uint32_t HLCOM2BPS(const int16_t* in, uint16_t* out) { return EncodeFrame(gCodec, 2, in, out); }
uint32_t HLCOM3BPS(const int16_t* in, uint16_t* out) { return EncodeFrame(gCodec, 3, in, out); }
uint32_t HLCOM4BPS(const int16_t* in, uint16_t* out) { return EncodeFrame(gCodec, 4, in, out); }

int16_t HLDECOMONE(int16_t M, int16_t L) { return DecodeOne(gCodec, M, L); }

// Samples written come back in the high half and words consumed in the low half, as DecodeStream
// unpacks them.
uint32_t HLDECOM2BPS(uint16_t word0, uint16_t word1, uint16_t word2, int16_t* out) {
  return DecodeGroup(gCodec, 2, word0, word1, word2, out);
}

uint32_t HLDECOM3BPS(uint16_t word0, uint16_t word1, uint16_t word2, int16_t* out) {
  return DecodeGroup(gCodec, 3, word0, word1, word2, out);
}

uint32_t HLDECOM4BPS(uint16_t word0, uint16_t word1, uint16_t word2, int16_t* out) {
  return DecodeGroup(gCodec, 4, word0, word1, word2, out);
}

int32_t XPZCALC(int16_t start) { return XPZCALC(gCodec, start); }
// Must run before PushRing, since the update needs the ring that the prediction saw.
void PZPRED(int16_t dq) { PZPRED(gCodec, dq); }
void PushRing(int16_t sr, int16_t dq) { PushRing(gCodec, sr, dq); }
