/*
 * Turns packed codes back into 16-bit samples strictly in order, since each sample changes the
 * step, the predictor and the last output that the next one reads. DecodeGroup handles a single
 * group and honours silence markers, while DecodeGroups runs through many groups without looking
 * for them. Both pick their kernels through CodecKernelsFor, and the portable ones come back to
 * DecodeOne for each code. SLPENDING carries a marker whose count word has not yet arrived from
 * one DecodeGroup call to the next.
 */
#include "codec/decoder.h"

#include <utility>

#include "codec/fixedpoint.h"
#include "codec/modes.h"
#include "codec/kernels.h"
#include "codec/predictor.h"
#include "codec/reconstruct.h"
#include "codec/state.h"

// AdaptStep scales the level by the step in force before this code and then moves the step on. The
// predictor is updated last, because ReconstructFrom must still see the coefficients and history
// that the encoder predicted from.
int16_t DecodeOne(CodecState& s, int16_t M, int16_t L) {
  const int16_t dq = AdaptStep(s, M, L);
  s.LASTDQ = dq;
  const Reconstruction r = ReconstructFrom(s, dq, s.LASTOUT);
  s.LASTOUT = r.out;
  UpdatePredictor(s, r.sr, dq);
  return s.LASTOUT;
}

namespace codec_portable {

// Every shift is a constant of the instantiation.
template <unsigned Bits, unsigned Count>
void Decode(CodecState& s, uint64_t codes, int16_t* out) {
  using Md = CodecMode<Bits>;
  constexpr uint64_t mask = (uint64_t{1} << Bits) - 1;
  // The comma fold evaluates left to right, which the state carried between codes depends on.
  [&]<unsigned... J>(std::integer_sequence<unsigned, J...>) {
    ((out[J] = DecodeOne(s, Md::steps[(codes >> (Bits * J)) & mask], Md::levels[(codes >> (Bits * J)) & mask])), ...);
  }(std::make_integer_sequence<unsigned, Count>{});
}

// The runs the entry points ask for: a whole group, and the parts of a group
// that end in w0, in w1 and in w2 when markers may cut it.
template void Decode<2, 8>(CodecState&, uint64_t, int16_t*);
template void Decode<2, 24>(CodecState&, uint64_t, int16_t*);
// Three-bit codes do not fit the words evenly: code 5 covers bits 15 to 17 and code 10 bits 30 to
// 32, so the parts hold 5, 5 and 6 codes.
template void Decode<3, 5>(CodecState&, uint64_t, int16_t*);
template void Decode<3, 6>(CodecState&, uint64_t, int16_t*);
template void Decode<3, 16>(CodecState&, uint64_t, int16_t*);
template void Decode<4, 4>(CodecState&, uint64_t, int16_t*);
template void Decode<4, 12>(CodecState&, uint64_t, int16_t*);

template <unsigned Bits>
void DecodeRun(CodecState& s, const uint16_t* words, size_t groups, int16_t* out) {
  for (size_t g = 0; g < groups; ++g, words += 3, out += kCodesPerGroup<Bits>) {
    // Each word is widened before its shift, as a promoted 16-bit value cannot be shifted by 32.
    Decode<Bits, kCodesPerGroup<Bits>>(s, uint64_t{words[0]} | (uint64_t{words[1]} << 16) | (uint64_t{words[2]} << 32),
                                       out);
  }
}

template void DecodeRun<2>(CodecState&, const uint16_t*, size_t, int16_t*);
template void DecodeRun<3>(CodecState&, const uint16_t*, size_t, int16_t*);
template void DecodeRun<4>(CodecState&, const uint16_t*, size_t, int16_t*);

}  // namespace codec_portable

namespace {

// The decoder's rows: its own portable decode runs, and the x86 rows' where
// they are built.
template <unsigned Bits>
constexpr DepthKernels kPortableDecodeRuns = {
    &codec_portable::Decode<Bits, kCodesPerGroup<Bits>>,
    &codec_portable::Decode<Bits, kCodesThroughWord0<Bits>>,
    &codec_portable::Decode<Bits, kCodesThroughWord1<Bits> - kCodesThroughWord0<Bits>>,
    &codec_portable::Decode<Bits, kCodesPerGroup<Bits> - kCodesThroughWord1<Bits>>,
    nullptr,
    &codec_portable::DecodeRun<Bits>,
};

constinit const CodecKernels kPortableDecoderRow =
    DecoderRow("portable", kPortableDecodeRuns<2>, kPortableDecodeRuns<3>, kPortableDecodeRuns<4>);

#if VCTOOL_X86_64
constexpr CodecRows kDecoderRows = {&kPortableDecoderRow, &kSse41DecoderRow, &kVex128DecoderRow};
#else
// Every level maps to the portable row here, so indexing by level stays valid.
constexpr CodecRows kDecoderRows = {&kPortableDecoderRow, &kPortableDecoderRow, &kPortableDecoderRow};
#endif

// For example, 24 samples from three words give 0x00180003.
constexpr uint32_t Result(unsigned samples, unsigned words) { return (samples << 16) | words; }

template <unsigned Bits>
uint32_t DecodeGroupOf(CodecState& s, uint16_t w0, uint16_t w1, uint16_t w2, int16_t* out) {
  constexpr uint16_t mark = CodecMode<Bits>::mark;
  constexpr unsigned n0 = kCodesThroughWord0<Bits>;
  constexpr unsigned n1 = kCodesThroughWord1<Bits>;
  constexpr unsigned n2 = kCodesPerGroup<Bits>;

  // This is tested before SLENABLE, so a count still owed is taken even if recognition has been
  // switched off since. Only w0 is consumed; the caller offers the other two words again.
  if (s.SLPENDING) {
    // The marker ended the previous group; this word is its count.
    ResetAdaptation(s);
    ReportSilence(s, w0);
    return Result(0, 1);
  }
  const bool enabled = s.SLENABLE != 0;
  // Nothing is decoded, and w2 is left to start the next group.
  if (enabled && w0 == mark) {
    ResetAdaptation(s);
    ReportSilence(s, w1);
    return Result(0, 2);
  }
  const uint64_t g = uint64_t{w0} | (uint64_t{w1} << 16) | (uint64_t{w2} << 32);
  const DepthKernels& k = KernelsOfDepth<Bits>(CodecKernelsFor(s, kDecoderRows));
  if (!enabled || (w1 != mark && w2 != mark)) {
    // No marker can cut this group: decode it in one go.
    k.group(s, g, out);
    return Result(n2, 3);
  }
  // At three bits this decodes 5 codes. Bit 15 of w0 belongs to a code that w1 would complete, so
  // it is dropped when w1 is the marker.
  k.word0(s, g, out);
  if (w1 == mark) {
    ResetAdaptation(s);
    ReportSilence(s, w2);
    return Result(n0, 3);
  }
  // Kernels read their first code from bit 0, so the codes already decoded are shifted out: 15
  // bits at three bits per code.
  k.word1(s, g >> (Bits * n0), out + n0);
  if (w2 == mark) {
    // The count word is not part of this call; the next call takes it.
    s.SLPENDING = 1;
    return Result(n1, 3);
  }
  k.word2(s, g >> (Bits * n1), out + n1);
  return Result(n2, 3);
}

}  // namespace

void DecodeGroups(CodecState& s, unsigned bitsPerSample, const uint16_t* words, size_t groups, int16_t* out) {
  if (groups == 0) return;
  switch (bitsPerSample) {
    case 2: KernelsOfDepth<2>(CodecKernelsFor(s, kDecoderRows)).run(s, words, groups, out); break;
    case 3: KernelsOfDepth<3>(CodecKernelsFor(s, kDecoderRows)).run(s, words, groups, out); break;
    default: KernelsOfDepth<4>(CodecKernelsFor(s, kDecoderRows)).run(s, words, groups, out); break;
  }
}

uint32_t DecodeGroup(CodecState& s, unsigned bitsPerSample, uint16_t word0, uint16_t word1, uint16_t word2,
                     int16_t* out) {
  switch (bitsPerSample) {
    case 2: return DecodeGroupOf<2>(s, word0, word1, word2, out);
    case 3: return DecodeGroupOf<3>(s, word0, word1, word2, out);
    default: return DecodeGroupOf<4>(s, word0, word1, word2, out);
  }
}
