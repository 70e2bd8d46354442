// Fixed-point primitives of the voice codec.
//
// Every function is exact integer arithmetic with no hidden state. Values are
// signed 16-bit samples or gains and a signed 32-bit accumulator whose high
// half is the accumulator shifted right arithmetically by 16 bits.
#pragma once

#include <cstdint>

namespace fixp {

// Limits v to the signed 16-bit range.
constexpr int16_t Sat16(int32_t v) {
  return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

// Rounded Q15 product: (a * b + 16384) >> 15, arithmetic shift, taken as a
// 16-bit value. Inputs -32768..32767; output -32768..32767. The one product
// that does not fit, -32768 * -32768, wraps to -32768.
constexpr int16_t R(int16_t a, int16_t b) {
  const int32_t p = static_cast<int32_t>(a) * b;
  return static_cast<int16_t>(static_cast<uint16_t>((p + 16384) >> 15));
}

// Saturating doubling: 2v limited to -32768..32767.
constexpr int16_t D(int16_t v) { return Sat16(2 * static_cast<int32_t>(v)); }

// Q13 gain applied to a value: the rounded Q15 product doubled twice,
// saturating at each doubling.
constexpr int16_t S(int16_t a, int16_t b) { return D(D(R(a, b))); }

// Saturating 16-bit sum.
constexpr int16_t AddSat(int16_t a, int16_t b) {
  return Sat16(static_cast<int32_t>(a) + b);
}

// Doubled product 2ab as a 32-bit value (Q31 form of a Q15 product). Only
// -32768 * -32768 does not fit; it wraps to -2^31.
constexpr int32_t T(int16_t a, int16_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(a) * b) * 2u);
}

// Adds a 32-bit term to the accumulator, limiting the result to the signed
// 32-bit range after this single addition.
constexpr int32_t AccAdd(int32_t acc, int32_t term) {
  const int64_t s = static_cast<int64_t>(acc) + term;
  return static_cast<int32_t>(s > INT32_MAX ? INT32_MAX : (s < INT32_MIN ? INT32_MIN : s));
}

// A 16-bit value loaded into the accumulator: v in the high half, 0 below.
constexpr int32_t AccLoad(int16_t v) { return static_cast<int32_t>(v) * 65536; }

// High half of the accumulator (arithmetic shift, rounds towards minus infinity).
constexpr int16_t AccHigh(int32_t acc) { return static_cast<int16_t>(acc >> 16); }

}  // namespace fixp
