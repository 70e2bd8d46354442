// Adaptive two-pole six-zero predictor on the shared codec state.
//
// Per sample the order is fixed: XPZCALC on the ring left by the previous
// sample, then PZPRED with this sample's quantised difference on the same
// ring, then PZPUSH.
#pragma once

#include <cstdint>

// start * 65536 plus the eight doubled products c_i * H_i, saturating after
// every addition. Reads the coefficients and the ring; changes nothing.
int32_t XPZCALC(int16_t start);
// Leaky sign-sign update of the eight coefficients from dq and the ring.
void PZPRED(int16_t dq);
// Makes sr the newest reconstructed value and dq the newest difference.
void PZPUSH(int16_t sr, int16_t dq);
