#include "codec/decoder.h"

#include <utility>

#include "codec/fixedpoint.h"
#include "codec/modes.h"
#include "codec/kernels.h"
#include "codec/predictor.h"
#include "codec/reconstruct.h"
#include "codec/state.h"

int16_t HLDECOMONE(int16_t M, int16_t L) {
  const int16_t dq = AdaptStep(M, L);
  gCodec.LASTDQ = dq;
  const Reconstruction r = ReconstructFrom(dq, gCodec.LASTOUT);
  gCodec.LASTOUT = r.out;
  UpdatePredictor(r.sr, dq);
  return gCodec.LASTOUT;
}

namespace codec_portable {

// Every shift is a constant of the instantiation.
template <unsigned Bits, unsigned Count>
void Decode(uint64_t codes, int16_t* out) {
  using Md = CodecMode<Bits>;
  constexpr uint64_t mask = (uint64_t{1} << Bits) - 1;
  [&]<unsigned... J>(std::integer_sequence<unsigned, J...>) {
    ((out[J] = HLDECOMONE(Md::steps[(codes >> (Bits * J)) & mask], Md::levels[(codes >> (Bits * J)) & mask])), ...);
  }(std::make_integer_sequence<unsigned, Count>{});
}

// The runs the entry points ask for: a whole group, and the parts of a group
// that end in w0, in w1 and in w2 when markers may cut it.
template void Decode<2, 8>(uint64_t, int16_t*);
template void Decode<2, 24>(uint64_t, int16_t*);
template void Decode<3, 5>(uint64_t, int16_t*);
template void Decode<3, 6>(uint64_t, int16_t*);
template void Decode<3, 16>(uint64_t, int16_t*);
template void Decode<4, 4>(uint64_t, int16_t*);
template void Decode<4, 12>(uint64_t, int16_t*);

}  // namespace codec_portable

namespace {

constexpr uint32_t Result(unsigned samples, unsigned words) { return (samples << 16) | words; }

template <unsigned Bits>
uint32_t DecodeGroup(uint16_t w0, uint16_t w1, uint16_t w2, int16_t* out) {
  constexpr uint16_t mark = CodecMode<Bits>::mark;
  constexpr unsigned n0 = kCodesThroughWord0<Bits>;
  constexpr unsigned n1 = kCodesThroughWord1<Bits>;
  constexpr unsigned n2 = kCodesPerGroup<Bits>;

  if (gCodec.SLPENDING) {
    // The marker ended the previous group; this word is its count.
    HLDECOMRESET();
    gCodec.SLCALLBACK(w0);
    return Result(0, 1);
  }
  const bool enabled = gCodec.SLENABLE != 0;
  if (enabled && w0 == mark) {
    HLDECOMRESET();
    gCodec.SLCALLBACK(w1);
    return Result(0, 2);
  }
  const uint64_t g = uint64_t{w0} | (uint64_t{w1} << 16) | (uint64_t{w2} << 32);
  const DepthKernels& k = KernelsOfDepth<Bits>(CodecKernelsInUse());
  if (!enabled || (w1 != mark && w2 != mark)) {
    // No marker can cut this group: decode it in one go.
    k.group(g, out);
    return Result(n2, 3);
  }
  k.word0(g, out);
  if (w1 == mark) {
    HLDECOMRESET();
    gCodec.SLCALLBACK(w2);
    return Result(n0, 3);
  }
  k.word1(g >> (Bits * n0), out + n0);
  if (w2 == mark) {
    // The count word is not part of this call; the next call takes it.
    gCodec.SLPENDING = 1;
    return Result(n1, 3);
  }
  k.word2(g >> (Bits * n1), out + n1);
  return Result(n2, 3);
}

}  // namespace

uint32_t HLDECOM2BPS(uint16_t word0, uint16_t word1, uint16_t word2, int16_t* out) {
  return DecodeGroup<2>(word0, word1, word2, out);
}

uint32_t HLDECOM3BPS(uint16_t word0, uint16_t word1, uint16_t word2, int16_t* out) {
  return DecodeGroup<3>(word0, word1, word2, out);
}

uint32_t HLDECOM4BPS(uint16_t word0, uint16_t word1, uint16_t word2, int16_t* out) {
  return DecodeGroup<4>(word0, word1, word2, out);
}
