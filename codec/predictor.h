// Adaptive two-pole six-zero predictor on a codec state.
//
// Per sample the order is fixed: XPZCALC on the ring left by the previous
// sample, then PZPRED with this sample's quantised difference on the same
// ring, then PushRing.
#pragma once

#include <cstdint>

#include "codec/state.h"

// Leak shared by all eight coefficients, 0.98 in Q15. Against the gains below
// it holds the pole coefficients within +-19636 and the zero coefficients
// within +-9831, so the saturating sum in the update never has to act.
inline constexpr int16_t kPredictorLeak = 32113;
// Update gains of the pole coefficients c0, c1 and of the zero ones c2..c7.
inline constexpr int16_t kPoleGain = 393;
inline constexpr int16_t kZeroGain = 197;

// start * 65536 plus the eight doubled products c_i * H_i, saturating after
// every addition. Reads the coefficients and the ring; changes nothing.
int32_t XPZCALC(const CodecState& s, int16_t start);
// Leaky sign-sign update of the eight coefficients from dq and the ring.
void PZPRED(CodecState& s, int16_t dq);
// Makes sr the newest reconstructed value and dq the newest difference.
void PushRing(CodecState& s, int16_t sr, int16_t dq);
