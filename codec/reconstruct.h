// The reconstruction that the encoder and the decoder must share exactly:
// step adaptation, inverse quantiser and the predictor update. Both sides call
// this code so that they cannot drift apart.
#pragma once

#include <cstdint>

#include "codec/fixedpoint.h"
#include "codec/predictor.h"
#include "codec/state.h"

// The step that follows old for a code with multiplier M (Q13), limited to
// STEPMIN..stepMax. Takes its inputs as values so that a caller can keep the
// step in a register across a whole code group.
inline int16_t NEXTSTEP(int16_t M, int16_t old, int16_t stepMax) {
  const int16_t s = fixp::S(M, old);
  if (s <= STEPMIN) return STEPMIN;
  return s > stepMax ? stepMax : s;
}

// Adapts STEPSIZE by the code's multiplier M (Q13) and returns the quantised
// difference for the code's level L (Q13 of the step). The difference uses the
// step from before the adaptation.
inline int16_t ADAPTSTEP(int16_t M, int16_t L) {
  const int16_t old = gCodec.STEPSIZE;
  gCodec.STEPSIZE = NEXTSTEP(M, old, gCodec.STEPMAX);
  return fixp::S(L, old);
}

// Adapts the coefficients to dq on the ring as the prediction saw it, then
// records sr and dq for the next sample.
inline void PZUPDATE(int16_t sr, int16_t dq) {
  PZPRED(dq);
  PZPUSH(sr, dq);
}
