/*
 * Sets up a codec state in layers: encoder set-up runs decoder set-up, which runs the reset;
 * PZTABLE survives all three.
 */
#include "codec/state.h"

void ResetAdaptation(CodecState& s) {
  s.PZINDEX = 0;
  for (int16_t& h : s.PZHIST) h = 0;
  s.LASTOUT = 0;
  s.LASTDQ = 0;
  s.SLPENDING = 0;
  s.STEPSIZE = STEPMIN;
}

void PrepareDecoder(CodecState& s, int16_t enable, int16_t bitsPerSample, SilenceCallbackFn callback) {
  ResetAdaptation(s);
  // Only the low byte counts: 0x100 leaves recognition off.
  s.SLENABLE = static_cast<uint8_t>(enable & 0xff);
  // Indexes the table directly, so bitsPerSample must be 2 to 4.
  s.STEPMAX = STEPMAXTAB[bitsPerSample];
  s.SLCALLBACK = callback;
  s.silenceHandler = nullptr;
  s.silenceContext = nullptr;
}

void PrepareEncoder(CodecState& s, int16_t bitsPerSample) {
  PrepareDecoder(s, 0, bitsPerSample, SLDUMMY);
  s.COMSAMPLE = 0;
  s.COMPREV = 0;
  s.COMPRED = 0;
  s.COMCODE = 0;
}

void SLDUMMY(uint16_t) {}
