#include "codec/predictor.h"

#include "codec/fixedpoint.h"

namespace {

// Ring entry i counted from the newest reconstructed value.
inline int16_t Hist(const CodecState& s, unsigned i) { return s.PZHIST[(s.PZINDEX + i) & 7u]; }

}  // namespace

int32_t XPZCALC(const CodecState& s, int16_t start) {
  int32_t acc = fixp::AccLoad(start);
  // Saturation after each term (not once at the end) is part of the result:
  // a later term of the opposite sign can bring a limited sum back.
  for (unsigned i = 0; i < 8; ++i) acc = fixp::AccAdd(acc, fixp::T(s.PZTABLE[i], Hist(s, i)));
  return acc;
}

void PZPRED(CodecState& s, int16_t dq) {
  for (unsigned i = 0; i < 8; ++i) {
    int16_t& c = s.PZTABLE[i];
    const int16_t leaked = fixp::R(c, kPredictorLeak);
    // The sign is taken from the rounded product, so small negative products
    // (above -16384) count as positive and raise the coefficient.
    const int16_t p = fixp::R(dq, Hist(s, i));
    const int16_t g = i < 2 ? kPoleGain : kZeroGain;
    c = fixp::AddSat(leaked, p < 0 ? static_cast<int16_t>(-g) : g);
  }
}

void PushRing(CodecState& s, int16_t sr, int16_t dq) {
  // The oldest slot becomes the newest reconstructed value; two places on,
  // the slot that held sr two samples back has left the pole section and
  // takes the newest difference.
  const uint16_t n = static_cast<uint16_t>((s.PZINDEX + 7u) & 7u);
  s.PZHIST[n] = sr;
  s.PZINDEX = n;
  s.PZHIST[(n + 2u) & 7u] = dq;
}
