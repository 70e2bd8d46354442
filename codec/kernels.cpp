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
class ScratchState {
 public:
  ScratchState(const int16_t* c, const int16_t* h) : saved_(gCodec) {
    for (unsigned i = 0; i < 8; ++i) {
      gCodec.PZTABLE[i] = c[i];
      gCodec.PZHIST[i] = h[i];
    }
    gCodec.PZINDEX = 0;
  }
  ~ScratchState() { gCodec = saved_; }
  ScratchState(const ScratchState&) = delete;
  ScratchState& operator=(const ScratchState&) = delete;

 private:
  CodecState saved_;
};

void Rounded(const int16_t* a, const int16_t* b, int16_t* r) {
  for (unsigned i = 0; i < 8; ++i) r[i] = fixp::R(a[i], b[i]);
}

void Scaled(const int16_t* a, const int16_t* b, int16_t* r) {
  for (unsigned i = 0; i < 8; ++i) r[i] = fixp::S(a[i], b[i]);
}

void Sum(const int16_t* a, const int16_t* b, int16_t* r) {
  for (unsigned i = 0; i < 8; ++i) r[i] = fixp::AddSat(a[i], b[i]);
}

void NextSteps(const int16_t* m, const int16_t* old, int16_t stepMax, int16_t* r) {
  for (unsigned i = 0; i < 8; ++i) r[i] = NextStep(m[i], old[i], stepMax);
}

void AdaptSteps(const int16_t* m, const int16_t* l, const int16_t* old, int16_t stepMax, int16_t* dq, int16_t* step) {
  const CodecState saved = gCodec;
  gCodec.STEPMAX = stepMax;
  for (unsigned i = 0; i < 8; ++i) {
    gCodec.STEPSIZE = old[i];
    dq[i] = AdaptStep(m[i], l[i]);
    step[i] = gCodec.STEPSIZE;
  }
  gCodec = saved;
}

void Reconstructed(const int16_t* c, const int16_t* h, int16_t dq, int16_t last, int16_t* sr, int16_t* out) {
  const ScratchState scratch(c, h);
  const Reconstruction r = ReconstructFrom(dq, last);
  *sr = r.sr;
  *out = r.out;
}

void Predicted(const int16_t* c, const int16_t* h, int16_t prev, int16_t* prediction, int16_t* emphasised) {
  const ScratchState scratch(c, h);
  const Prediction p = PredictFrom(prev);
  *prediction = p.prediction;
  *emphasised = p.emphasised;
}

void Updated(int16_t* c, int16_t* h, int16_t sr, int16_t dq) {
  const ScratchState scratch(c, h);
  UpdatePredictor(sr, dq);
  for (unsigned i = 0; i < 8; ++i) {
    c[i] = gCodec.PZTABLE[i];
    h[i] = gCodec.PZHIST[(gCodec.PZINDEX + i) & 7u];
  }
}

template <unsigned Bits>
constexpr DepthKernels kPortableDepth = {
    &codec_portable::Decode<Bits, kCodesPerGroup<Bits>>,
    &codec_portable::Decode<Bits, kCodesThroughWord0<Bits>>,
    &codec_portable::Decode<Bits, kCodesThroughWord1<Bits> - kCodesThroughWord0<Bits>>,
    &codec_portable::Decode<Bits, kCodesPerGroup<Bits> - kCodesThroughWord1<Bits>>,
    &codec_portable::Encode<Bits>,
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
  static constexpr const CodecKernels* kRows[platform::kSimdLevels] = {&kPortableCodecKernels, &kSse41CodecKernels,
                                                                       &kVex128CodecKernels};
  return *kRows[static_cast<int>(level)];
#else
  (void)level;
  return kPortableCodecKernels;
#endif
}
