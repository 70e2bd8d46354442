// Per-depth constants of the codec, and the pieces of the encoder's
// quantiser that its portable and vector forms share.
#pragma once

#include <cstdint>
#include <iterator>

#include "codec/decoder.h"
#include "codec/state.h"

// Bits per code, the marker word, the code tables and the K ascending
// decision thresholds of one depth.
template <unsigned Bits, uint16_t Mark, const int16_t* Steps, const int16_t* Levels, const auto& Thresh>
struct CodecModeTables {
  static constexpr unsigned bits = Bits;
  static constexpr uint16_t mark = Mark;
  static constexpr const int16_t* steps = Steps;
  static constexpr const int16_t* levels = Levels;
  static constexpr const auto& thresh = Thresh;
};
template <unsigned Bits>
struct CodecMode;
template <>
struct CodecMode<2> : CodecModeTables<2, SLMARK2, STEPTAB2, LEVELTAB2, THRESHTAB2> {};
template <>
struct CodecMode<3> : CodecModeTables<3, SLMARK3, STEPTAB3, LEVELTAB3, THRESHTAB3> {};
template <>
struct CodecMode<4> : CodecModeTables<4, SLMARK4, STEPTAB4, LEVELTAB4, THRESHTAB4> {};

// Codes per group that end in w0, in w0 or w1, and in any of the three words.
template <unsigned Bits>
inline constexpr unsigned kCodesThroughWord0 = 16 / Bits;
template <unsigned Bits>
inline constexpr unsigned kCodesThroughWord1 = 32 / Bits;
template <unsigned Bits>
inline constexpr unsigned kCodesPerGroup = 48 / Bits;

// Number of decision thresholds of a depth.
template <unsigned Bits>
inline constexpr unsigned kThresholds = std::size(CodecMode<Bits>::thresh);

// The prediction error of sample x against the emphasised prediction h. It can
// reach +32768 (a full-scale jump), so it lives in a wider type; the lower
// limit keeps |e| within 16 bits plus one.
constexpr int32_t PredictionError(int16_t x, int16_t h) {
  const int32_t e = int32_t{x} - h;
  return e > 32768 ? 32768 : (e < -32767 ? -32767 : e);
}

// The code for an error of sign e and magnitude index m (1 .. K + 1): the
// lower half of the codes are negative differences, largest first. An error
// of 0 takes the smallest positive code.
template <unsigned Bits>
constexpr uint16_t CodeOf(int32_t e, unsigned m) {
  constexpr unsigned K = kThresholds<Bits>;
  return static_cast<uint16_t>(e >= 0 ? K + m : K + 1 - m);
}
