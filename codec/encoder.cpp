/*
 * Predicts each sample, quantises the error against thresholds scaled by the current step, and
 * packs the codes into three-word groups. EncodeOne then adapts the step and predictor from the
 * quantised value rather than the true error, so that its state follows what a decoder can rebuild
 * from the codes alone. EncodeFrame and EncodeFrames go through the kernel row chosen for the
 * state, while EncodeSample calls EncodeOne directly and leaves packing to its caller. Samples
 * must be fed in order on one state.
 */
#include "codec/encoder.h"

#include <utility>

#include "codec/depths.h"
#include "codec/fixedpoint.h"
#include "codec/modes.h"
#include "codec/kernels.h"
#include "codec/predictor.h"
#include "codec/reconstruct.h"
#include "codec/state.h"

namespace {

template <unsigned Bits>
uint16_t EncodeOne(CodecState& s, int16_t x) {
  using Md = CodecMode<Bits>;
  constexpr unsigned K = kThresholds<Bits>;

  s.COMSAMPLE = x;
  const Prediction p = PredictFrom(s, s.COMPREV);
  s.COMPRED = p.prediction;
  const int32_t e = PredictionError(x, p.emphasised);
  // The previous input is replaced only now, after PredictFrom has used it for the pre-emphasis.
  s.COMPREV = x;

  // Thresholds scale with the step before this sample's adaptation, as the
  // decoder's inverse quantiser does. Reaching a threshold exactly counts.
  const int16_t old = s.STEPSIZE;
  const int32_t mag = e < 0 ? -e : e;
  unsigned m = 1;
  for (unsigned j = 0; j < K; ++j) {
    // A magnitude below the first threshold leaves m at 1, and one that reaches them all gives K +
    // 1. The sign plays no part until CodeOf combines it with m.
    if (mag < fixp::S(Md::thresh[j], old)) break;
    ++m;
  }
  const uint16_t code = CodeOf<Bits>(e, m);
  s.COMCODE = code;

  // This overwrites STEPSIZE, so it has to follow the threshold search. It takes the same table
  // entries as the decoder does for this code, which keeps the two steps equal.
  const int16_t dq = AdaptStep(s, Md::steps[code], Md::levels[code]);
  // The encoder reconstructs with a 16-bit sum; the decoder's accumulator
  // differs only when a partial sum of the prediction saturated.
  UpdatePredictor(s, fixp::AddSat(s.COMPRED, dq), dq);
  return code;
}

// The encoder's rows: its own portable frame kernels, and the x86 rows'
// where they are built.
template <unsigned Bits>
constexpr DepthKernels kPortableFrame = {nullptr, nullptr, nullptr, nullptr, &codec_portable::Encode<Bits>,
                                         nullptr, &codec_portable::EncodeRun<Bits>};

constinit const CodecKernels kPortableEncoderRow =
    EncoderRow("portable", kPortableFrame<2>, kPortableFrame<3>, kPortableFrame<4>);

#if VCTOOL_X86_64
constexpr CodecRows kEncoderRows = {&kPortableEncoderRow, &kSse41EncoderRow, &kVex128EncoderRow};
#else
constexpr CodecRows kEncoderRows = {&kPortableEncoderRow, &kPortableEncoderRow, &kPortableEncoderRow};
#endif

template <unsigned Bits>
uint32_t EncodeGroup(CodecState& s, const int16_t* in, uint16_t* out) {
  const uint64_t g = KernelsOfDepth<Bits>(CodecKernelsFor(s, kEncoderRows)).frame(s, in);
  out[0] = static_cast<uint16_t>(g);
  out[1] = static_cast<uint16_t>(g >> 16);
  out[2] = static_cast<uint16_t>(g >> 32);
  // At two bits per code this is 0x00030018: three words written, 24 samples consumed.
  return (3u << 16) | kCodesPerGroup<Bits>;
}

template <unsigned Bits>
size_t EncodeGroups(CodecState& s, const int16_t* in, size_t frames, uint16_t* out) {
  KernelsOfDepth<Bits>(CodecKernelsFor(s, kEncoderRows)).frames(s, in, frames, out);
  return frames * kGroupWords;
}

}  // namespace

namespace codec_portable {

// Encodes 48 / Bits samples into one code group, code j at bit Bits * j.
template <unsigned Bits>
uint64_t Encode(CodecState& s, const int16_t* in) {
  uint64_t g = 0;
  // The fold encodes in[0] first, as the state requires. Codes are widened to 64 bits before
  // shifting because the last one lands high up, at bit 46 for two-bit codes.
  [&]<unsigned... J>(std::integer_sequence<unsigned, J...>) {
    ((g |= uint64_t{EncodeOne<Bits>(s, in[J])} << (Bits * J)), ...);
  }(std::make_integer_sequence<unsigned, kCodesPerGroup<Bits>>{});
  return g;
}

// The kernel tables in other sources see only the declarations of these templates, so the
// instantiations here give them something to link to.
template uint64_t Encode<2>(CodecState&, const int16_t*);
template uint64_t Encode<3>(CodecState&, const int16_t*);
template uint64_t Encode<4>(CodecState&, const int16_t*);

template <unsigned Bits>
void EncodeRun(CodecState& s, const int16_t* in, size_t frames, uint16_t* words) {
  // The state runs on from frame to frame without a reset, so splitting a run at a frame boundary
  // does not change the words.
  for (size_t f = 0; f < frames; ++f, in += kCodesPerGroup<Bits>, words += kGroupWords) {
    const uint64_t g = Encode<Bits>(s, in);
    words[0] = static_cast<uint16_t>(g);
    words[1] = static_cast<uint16_t>(g >> 16);
    words[2] = static_cast<uint16_t>(g >> 32);
  }
}

template void EncodeRun<2>(CodecState&, const int16_t*, size_t, uint16_t*);
template void EncodeRun<3>(CodecState&, const int16_t*, size_t, uint16_t*);
template void EncodeRun<4>(CodecState&, const int16_t*, size_t, uint16_t*);

}  // namespace codec_portable

uint32_t EncodeFrame(CodecState& s, unsigned bitsPerSample, const int16_t* in, uint16_t* out) {
  // Any depth other than 2 or 3 is encoded as 4.
  switch (bitsPerSample) {
    case 2: return EncodeGroup<2>(s, in, out);
    case 3: return EncodeGroup<3>(s, in, out);
    default: return EncodeGroup<4>(s, in, out);
  }
}

size_t EncodeFrames(CodecState& s, unsigned bitsPerSample, const int16_t* in, size_t frames, uint16_t* out) {
  switch (bitsPerSample) {
    case 2: return EncodeGroups<2>(s, in, frames, out);
    case 3: return EncodeGroups<3>(s, in, frames, out);
    default: return EncodeGroups<4>(s, in, frames, out);
  }
}

uint16_t EncodeSample(CodecState& s, unsigned bitsPerSample, int16_t x) {
  switch (bitsPerSample) {
    case 2: return EncodeOne<2>(s, x);
    case 3: return EncodeOne<3>(s, x);
    default: return EncodeOne<4>(s, x);
  }
}
