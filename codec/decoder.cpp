#include "codec/decoder.h"

#include <utility>

#include "codec/fixedpoint.h"
#include "codec/modes.h"
#include "codec/paths.h"
#include "codec/predictor.h"
#include "codec/reconstruct.h"
#include "codec/state.h"

int16_t HLDECOMONE(int16_t M, int16_t L) {
  const int16_t dq = ADAPTSTEP(M, L);
  gCodec.LASTDQ = dq;
  // Starting the accumulator from dq makes its high half the reconstructed
  // value without a separate 16-bit sum.
  int32_t acc = XPZCALC(dq);
  const int16_t sr = fixp::AccHigh(acc);
  // De-emphasis continues on the full accumulator, so the fraction of the
  // prediction below the high half still counts towards the output.
  acc = fixp::AccAdd(acc, fixp::T(EMPHASIS, gCodec.LASTOUT));
  gCodec.LASTOUT = fixp::AccHigh(acc);
  PZUPDATE(sr, dq);
  return gCodec.LASTOUT;
}

namespace {

constexpr uint32_t Result(unsigned samples, unsigned words) { return (samples << 16) | words; }

// Decodes codes First .. First + Count - 1 of the group g into out. Every
// shift is a constant of the instantiation.
template <unsigned Bits, unsigned First, unsigned Count>
inline void DecodeCodes(uint64_t g, int16_t* out) {
#if VCTOOL_X86_KERNELS
  if (gCodecPath != CodecPath::Portable && KernelsTakeState()) {
    if (gCodecPath == CodecPath::Avx2) {
      codec_vector::avx2::Decode<Bits, Count>(g >> (Bits * First), out + First);
    } else {
      codec_vector::sse41::Decode<Bits, Count>(g >> (Bits * First), out + First);
    }
    return;
  }
#endif
  using Md = CodecMode<Bits>;
  constexpr uint64_t mask = (uint64_t{1} << Bits) - 1;
  [&]<unsigned... J>(std::integer_sequence<unsigned, J...>) {
    ((out[First + J] = HLDECOMONE(Md::steps[(g >> (Bits * (First + J))) & mask],
                                  Md::levels[(g >> (Bits * (First + J))) & mask])),
     ...);
  }(std::make_integer_sequence<unsigned, Count>{});
}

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
  if (!enabled || (w1 != mark && w2 != mark)) {
    // No marker can cut this group: decode it in one go.
    DecodeCodes<Bits, 0, n2>(g, out);
    return Result(n2, 3);
  }
  DecodeCodes<Bits, 0, n0>(g, out);
  if (w1 == mark) {
    HLDECOMRESET();
    gCodec.SLCALLBACK(w2);
    return Result(n0, 3);
  }
  DecodeCodes<Bits, n0, n1 - n0>(g, out);
  if (w2 == mark) {
    // The count word is not part of this call; the next call takes it.
    gCodec.SLPENDING = 1;
    return Result(n1, 3);
  }
  DecodeCodes<Bits, n1, n2 - n1>(g, out);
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
