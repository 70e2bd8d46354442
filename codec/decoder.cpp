#include "codec/decoder.h"

#include <utility>

#include "codec/fixedpoint.h"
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

// One decoder mode: bits per code, its marker word and its tables.
struct Mode {
  unsigned bits;
  uint16_t mark;
  const int16_t* steps;
  const int16_t* levels;
};

inline constexpr Mode kMode2 = {2, SLMARK2, STEPTAB2, LEVELTAB2};
inline constexpr Mode kMode3 = {3, SLMARK3, STEPTAB3, LEVELTAB3};
inline constexpr Mode kMode4 = {4, SLMARK4, STEPTAB4, LEVELTAB4};

constexpr uint32_t Result(unsigned samples, unsigned words) { return (samples << 16) | words; }

// Decodes codes First .. First + Count - 1 of the group g into out. Every
// shift is a constant of the instantiation.
template <const Mode& Md, unsigned First, unsigned Count>
inline void DecodeCodes(uint64_t g, int16_t* out) {
  constexpr uint64_t mask = (uint64_t{1} << Md.bits) - 1;
  [&]<unsigned... J>(std::integer_sequence<unsigned, J...>) {
    ((out[First + J] = HLDECOMONE(Md.steps[(g >> (Md.bits * (First + J))) & mask],
                                  Md.levels[(g >> (Md.bits * (First + J))) & mask])),
     ...);
  }(std::make_integer_sequence<unsigned, Count>{});
}

template <const Mode& Md>
uint32_t DecodeGroup(uint16_t w0, uint16_t w1, uint16_t w2, int16_t* out) {
  // Codes that end in w0, in w0 or w1, and in any of the three words.
  constexpr unsigned n0 = 16 / Md.bits;
  constexpr unsigned n1 = 32 / Md.bits;
  constexpr unsigned n2 = 48 / Md.bits;

  if (gCodec.SLPENDING) {
    // The marker ended the previous group; this word is its count.
    HLDECOMRESET();
    gCodec.SLCALLBACK(w0);
    return Result(0, 1);
  }
  const bool enabled = gCodec.SLENABLE != 0;
  if (enabled && w0 == Md.mark) {
    HLDECOMRESET();
    gCodec.SLCALLBACK(w1);
    return Result(0, 2);
  }
  const uint64_t g = uint64_t{w0} | (uint64_t{w1} << 16) | (uint64_t{w2} << 32);
  DecodeCodes<Md, 0, n0>(g, out);
  if (enabled && w1 == Md.mark) {
    HLDECOMRESET();
    gCodec.SLCALLBACK(w2);
    return Result(n0, 3);
  }
  DecodeCodes<Md, n0, n1 - n0>(g, out);
  if (enabled && w2 == Md.mark) {
    // The count word is not part of this call; the next call takes it.
    gCodec.SLPENDING = 1;
    return Result(n1, 3);
  }
  DecodeCodes<Md, n1, n2 - n1>(g, out);
  return Result(n2, 3);
}

}  // namespace

uint32_t HLDECOM2BPS(uint16_t word0, uint16_t word1, uint16_t word2, int16_t* out) {
  return DecodeGroup<kMode2>(word0, word1, word2, out);
}

uint32_t HLDECOM3BPS(uint16_t word0, uint16_t word1, uint16_t word2, int16_t* out) {
  return DecodeGroup<kMode3>(word0, word1, word2, out);
}

uint32_t HLDECOM4BPS(uint16_t word0, uint16_t word1, uint16_t word2, int16_t* out) {
  return DecodeGroup<kMode4>(word0, word1, word2, out);
}
