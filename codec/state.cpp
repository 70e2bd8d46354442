#include "codec/state.h"

#ifndef VCTOOL_LONG_FILTER
#error "VCTOOL_LONG_FILTER must be defined to 1 or 0 for module D"
#endif

CodecState gCodec = {{}, {}, 0, 0, 0, 0, 0, 0, 0, SLDUMMY, 0, 0, 0, 0};

void HLDECOMRESET() {
  gCodec.PZINDEX = 0;
  for (int16_t& h : gCodec.PZHIST) h = 0;
  gCodec.LASTOUT = 0;
  gCodec.LASTDQ = 0;
  gCodec.SLPENDING = 0;
  gCodec.STEPSIZE = STEPMIN;
}

void HLDECOMINIT(int16_t enable, int16_t bitsPerSample, SilenceCallbackFn callback) {
  HLDECOMRESET();
  gCodec.SLENABLE = static_cast<uint8_t>(enable & 0xff);
  gCodec.STEPMAX = STEPMAXTAB[bitsPerSample];
  gCodec.SLCALLBACK = callback;
}

void HLCOMINIT(int16_t bitsPerSample) {
  HLDECOMINIT(0, bitsPerSample, SLDUMMY);
  gCodec.COMSAMPLE = 0;
  gCodec.COMPREV = 0;
  gCodec.COMPRED = 0;
  gCodec.COMCODE = 0;
}

void SLDUMMY(uint16_t) {}

uint16_t HLVERADPCM() { return VCTOOL_LONG_FILTER ? 0x151 : 0x150; }
