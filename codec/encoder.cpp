#include "codec/encoder.h"

#include <iterator>
#include <utility>

#include "codec/fixedpoint.h"
#include "codec/predictor.h"
#include "codec/reconstruct.h"
#include "codec/state.h"

namespace {

// One encoder mode: bits per code, the K ascending thresholds and the tables
// shared with the decoder.
template <unsigned Bits>
struct Mode;
template <>
struct Mode<2> {
  static constexpr const int16_t (&thresh)[1] = THRESHTAB2;
  static constexpr const int16_t* steps = STEPTAB2;
  static constexpr const int16_t* levels = LEVELTAB2;
};
template <>
struct Mode<3> {
  static constexpr const int16_t (&thresh)[3] = THRESHTAB3;
  static constexpr const int16_t* steps = STEPTAB3;
  static constexpr const int16_t* levels = LEVELTAB3;
};
template <>
struct Mode<4> {
  static constexpr const int16_t (&thresh)[7] = THRESHTAB4;
  static constexpr const int16_t* steps = STEPTAB4;
  static constexpr const int16_t* levels = LEVELTAB4;
};

template <unsigned Bits>
uint16_t EncodeOne(int16_t x) {
  using Md = Mode<Bits>;
  constexpr unsigned K = std::size(Md::thresh);

  gCodec.COMSAMPLE = x;
  int32_t acc = XPZCALC(0);
  gCodec.COMPRED = fixp::AccHigh(acc);
  // Pre-emphasis of the input folded into the prediction: the decoder's
  // de-emphasis of its output undoes it.
  acc = fixp::AccAdd(acc, fixp::T(EMPHASIS, gCodec.COMPREV));
  const int16_t h = fixp::AccHigh(acc);
  // The error can reach +32768 (a full-scale jump), so it lives in a wider
  // type; the lower limit keeps |e| within 16 bits plus one.
  int32_t e = int32_t{x} - h;
  if (e > 32768) {
    e = 32768;
  } else if (e < -32767) {
    e = -32767;
  }
  gCodec.COMPREV = x;

  // Thresholds scale with the step before this sample's adaptation, as the
  // decoder's inverse quantiser does. Reaching a threshold exactly counts.
  const int16_t old = gCodec.STEPSIZE;
  const int32_t mag = e < 0 ? -e : e;
  unsigned m = 1;
  for (unsigned j = 0; j < K; ++j) {
    if (mag < fixp::S(Md::thresh[j], old)) break;
    ++m;
  }
  const uint16_t code = static_cast<uint16_t>(e >= 0 ? K + m : K + 1 - m);
  gCodec.COMCODE = code;

  const int16_t dq = ADAPTSTEP(Md::steps[code], Md::levels[code]);
  // The encoder reconstructs with a 16-bit sum; the decoder's accumulator
  // differs only when a partial sum of the prediction saturated.
  PZUPDATE(fixp::AddSat(gCodec.COMPRED, dq), dq);
  return code;
}

// Encodes 48 / Bits samples into one code group, code j at bit Bits * j.
template <unsigned Bits>
uint32_t EncodeGroup(const int16_t* in, uint16_t* out) {
  constexpr unsigned n = 48 / Bits;
  uint64_t g = 0;
  [&]<unsigned... J>(std::integer_sequence<unsigned, J...>) {
    ((g |= uint64_t{EncodeOne<Bits>(in[J])} << (Bits * J)), ...);
  }(std::make_integer_sequence<unsigned, n>{});
  out[0] = static_cast<uint16_t>(g);
  out[1] = static_cast<uint16_t>(g >> 16);
  out[2] = static_cast<uint16_t>(g >> 32);
  return (3u << 16) | n;
}

}  // namespace

uint16_t HLCOMONE2BPS(int16_t x) { return EncodeOne<2>(x); }
uint16_t HLCOMONE3BPS(int16_t x) { return EncodeOne<3>(x); }
uint16_t HLCOMONE4BPS(int16_t x) { return EncodeOne<4>(x); }

uint32_t HLCOM2BPS(const int16_t* in, uint16_t* out) { return EncodeGroup<2>(in, out); }
uint32_t HLCOM3BPS(const int16_t* in, uint16_t* out) { return EncodeGroup<3>(in, out); }
uint32_t HLCOM4BPS(const int16_t* in, uint16_t* out) { return EncodeGroup<4>(in, out); }
