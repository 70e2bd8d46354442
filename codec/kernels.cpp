/*
 * Supplies the portable kernel row and maps an instruction-set level to its row. The lane
 * functions apply the scalar codec routines to plain arrays, giving vector versions a reference to
 * be compared with. Those that need a predictor load the arrays into a scratch state, run the
 * routine and copy the results out, so nothing is kept between calls. The depth kernels are
 * templates instantiated beside the decoder and encoder.
 */
#include "codec/kernels.h"

#include "codec/fixedpoint.h"
#include "codec/modes.h"
#include "codec/predictor.h"
#include "codec/reconstruct.h"
#include "codec/state.h"

namespace {

// The portable lanes: the scalar primitives, lane by lane. The steps that
// work on the predictor run the codec's own routines on a scratch state
// whose ring starts at position 0, so that PZHIST[i] is H_i.
CodecState ScratchState(const int16_t* c, const int16_t* h) {
  CodecState s{};
  for (unsigned i = 0; i < 8; ++i) {
    s.PZTABLE[i] = c[i];
    s.PZHIST[i] = h[i];
  }
  return s;
}

void Rounded(const int16_t* a, const int16_t* b, int16_t* r) {
  for (unsigned i = 0; i < 8; ++i) r[i] = fixp::R(a[i], b[i]);
}

// A gain of 8192 stands for one: with 1000 the rounded product is 250, and two doublings restore
// 1000. With 1001 the result is also 1000, as the doublings come after the rounding.
void Scaled(const int16_t* a, const int16_t* b, int16_t* r) {
  for (unsigned i = 0; i < 8; ++i) r[i] = fixp::S(a[i], b[i]);
}

void Sum(const int16_t* a, const int16_t* b, int16_t* r) {
  for (unsigned i = 0; i < 8; ++i) r[i] = fixp::AddSat(a[i], b[i]);
}

void NextSteps(const int16_t* m, const int16_t* old, int16_t stepMax, int16_t* r) {
  for (unsigned i = 0; i < 8; ++i) r[i] = NextStep(m[i], old[i], stepMax);
}

// STEPSIZE is reloaded for each lane because AdaptStep overwrites it; without that, one lane's
// step would leak into the next.
void AdaptSteps(const int16_t* m, const int16_t* l, const int16_t* old, int16_t stepMax, int16_t* dq, int16_t* step) {
  CodecState s{};
  s.STEPMAX = stepMax;
  for (unsigned i = 0; i < 8; ++i) {
    s.STEPSIZE = old[i];
    dq[i] = AdaptStep(s, m[i], l[i]);
    step[i] = s.STEPSIZE;
  }
}

// Here the eight lanes are the taps of one predictor, so the call yields a single sample rather
// than eight.
void Reconstructed(const int16_t* c, const int16_t* h, int16_t dq, int16_t last, int16_t* sr, int16_t* out) {
  const Reconstruction r = ReconstructFrom(ScratchState(c, h), dq, last);
  *sr = r.sr;
  *out = r.out;
}

void Predicted(const int16_t* c, const int16_t* h, int16_t prev, int16_t* prediction, int16_t* emphasised) {
  const Prediction p = PredictFrom(ScratchState(c, h), prev);
  *prediction = p.prediction;
  *emphasised = p.emphasised;
}

void Updated(int16_t* c, int16_t* h, int16_t sr, int16_t dq) {
  CodecState s = ScratchState(c, h);
  UpdatePredictor(s, sr, dq);
  for (unsigned i = 0; i < 8; ++i) {
    c[i] = s.PZTABLE[i];
    // The push may have moved the start of the ring, so the history is read from PZINDEX with
    // wrap-around. If PZINDEX is 7, h[0] comes from position 7 and h[1] from position 0.
    h[i] = s.PZHIST[(s.PZINDEX + i) & 7u];
  }
}

template <unsigned Bits>
constexpr DepthKernels kPortableDepth = {
    &codec_portable::Decode<Bits, kCodesPerGroup<Bits>>,
    &codec_portable::Decode<Bits, kCodesThroughWord0<Bits>>,
    &codec_portable::Decode<Bits, kCodesThroughWord1<Bits> - kCodesThroughWord0<Bits>>,
    &codec_portable::Decode<Bits, kCodesPerGroup<Bits> - kCodesThroughWord1<Bits>>,
    &codec_portable::Encode<Bits>,
    &codec_portable::DecodeRun<Bits>,
    &codec_portable::EncodeRun<Bits>,
};

}  // namespace

constinit const CodecKernels kPortableCodecKernels = {
    "portable",
    kPortableDepth<2>,
    kPortableDepth<3>,
    kPortableDepth<4>,
    {&Rounded, &Scaled, &Sum, &NextSteps, &AdaptSteps, &Reconstructed, &Predicted, &Updated},
};

const CodecKernels& CodecKernelsOf(platform::SimdLevel level) {
#if VCTOOL_X86_64
  // Rows are indexed by the numeric value of the level, so their order must match the enumeration.
  static constexpr const CodecKernels* kRows[platform::kSimdLevels] = {&kPortableCodecKernels, &kSse41CodecKernels,
                                                                       &kVex128CodecKernels};
  return *kRows[static_cast<int>(level)];
#else
  (void)level;
  return kPortableCodecKernels;
#endif
}
