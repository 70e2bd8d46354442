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
inline int16_t NextStep(int16_t M, int16_t old, int16_t stepMax) {
  const int16_t s = fixp::S(M, old);
  if (s <= STEPMIN) return STEPMIN;
  return s > stepMax ? stepMax : s;
}

// Adapts STEPSIZE by the code's multiplier M (Q13) and returns the quantised
// difference for the code's level L (Q13 of the step). The difference uses the
// step from before the adaptation.
inline int16_t AdaptStep(CodecState& s, int16_t M, int16_t L) {
  const int16_t old = s.STEPSIZE;
  s.STEPSIZE = NextStep(M, old, s.STEPMAX);
  return fixp::S(L, old);
}

// The decoder's reconstructed value sr, the high half of the prediction
// started from dq, and its output: the de-emphasis continues on the full
// accumulator, so the fraction of the prediction below the high half still
// counts towards the output.
struct Reconstruction {
  int16_t sr;
  int16_t out;
};
inline Reconstruction ReconstructFrom(const CodecState& s, int16_t dq, int16_t last) {
  // Starting the accumulator from dq makes its high half the reconstructed
  // value without a separate 16-bit sum.
  int32_t acc = XPZCALC(s, dq);
  const int16_t sr = fixp::AccHigh(acc);
  acc = fixp::AccAdd(acc, fixp::T(kEmphasis, last));
  return {sr, fixp::AccHigh(acc)};
}

// The encoder's prediction (its high half) and the value the input is
// compared with: the prediction plus the pre-emphasis of the previous input
// prev, which the decoder's de-emphasis of its output undoes.
struct Prediction {
  int16_t prediction;
  int16_t emphasised;
};
inline Prediction PredictFrom(const CodecState& s, int16_t prev) {
  int32_t acc = XPZCALC(s, 0);
  const int16_t prediction = fixp::AccHigh(acc);
  acc = fixp::AccAdd(acc, fixp::T(kEmphasis, prev));
  return {prediction, fixp::AccHigh(acc)};
}

// Adapts the coefficients to dq on the ring as the prediction saw it, then
// records sr and dq for the next sample.
inline void UpdatePredictor(CodecState& s, int16_t sr, int16_t dq) {
  PZPRED(s, dq);
  PushRing(s, sr, dq);
}
