// The x86-64 rows of the codec's kernels. One kernel source
// (kernels_x86.inc) is compiled once per level, for the instruction sets of
// that level, so the build needs no processor flags and the level is chosen
// at run time.
#include "codec/kernels.h"

#if VCTOOL_X86_64

#include <immintrin.h>

#include <algorithm>
#include <type_traits>
#include <utility>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "codec/depths.h"
#include "codec/fixedpoint.h"
#include "codec/modes.h"
#include "codec/predictor.h"
#include "codec/reconstruct.h"
#include "codec/state.h"

namespace codec_x86 {
namespace {

// Byte shuffles between the ring and the lanes H0..H7, by ring position n:
// lane i of the kernels is PZHIST[(n + i) mod 8], the order XPZCALC and PZPRED
// pair with the coefficients, so a push becomes a shift by one lane.
struct RingShuffles {
  alignas(16) uint8_t toLanes[8][16];
  alignas(16) uint8_t toRing[8][16];
};

constexpr RingShuffles MakeRingShuffles() {
  RingShuffles s{};
  for (unsigned n = 0; n < 8; ++n) {
    for (unsigned i = 0; i < 8; ++i) {
      const unsigned slot = (n + i) & 7u;
      s.toLanes[n][2 * i] = static_cast<uint8_t>(2 * slot);
      s.toLanes[n][2 * i + 1] = static_cast<uint8_t>(2 * slot + 1);
      s.toRing[n][2 * slot] = static_cast<uint8_t>(2 * i);
      s.toRing[n][2 * slot + 1] = static_cast<uint8_t>(2 * i + 1);
    }
  }
  return s;
}

constexpr RingShuffles kRing = MakeRingShuffles();

}  // namespace

// Lane constants of the kernels. They are read from memory, where they cost
// an operand, rather than rebuilt in registers the loop needs for its state.
struct alignas(16) Constants {
  int16_t one[8];
  int16_t two[8];
  int16_t leak[8];         // kPredictorLeak
  int16_t gains[8];        // pole gains in lanes 0 and 1, zero gains above
  int16_t halfStart[8];    // 16384: dq * 65536 / 2 as a pair of products
  int32_t emphasis[4];     // kEmphasis against the low word, 0 against the high
  uint8_t splat[8][16];    // byte shuffle: word lane i in every lane
  uint8_t reverse[16];     // byte shuffle: word lane i from lane 7 - i
  uint8_t evenOdd[16];     // byte shuffle: the even word lanes, then the odd ones
  int16_t stepFloor[8];    // STEPMIN
  int16_t secondFloor[8];  // STEPMIN in lane 1, no limit elsewhere
  int16_t allOnes[8];      // -1
  int16_t oddFloor[8];     // STEPMIN in the odd lanes, no limit in the even ones
  int16_t firstFull[8];    // 32767 in lane 0, no limit above
  int16_t minusEmphasis[8];  // -kEmphasis against the low word of each 32-bit lane, 0 against the high
  int32_t lanesBelow[4];   // c - 1 in lane c
  uint16_t groupGains[3][8];     // 12, 16 and 24 times each coefficient's gain
  uint16_t coefficientBound[8];  // what no update leaves: 19700 pole, 9900 zero
  int16_t zeroRunGains[8];       // the zero gains in lanes 1..6, 0 in lanes 0 and 7
};

// The step limit of the current call, as the kernels read it: STEPMAX in
// every lane, and STEPMAX in lane 1 with no limit elsewhere. Each call keeps
// its own on the stack, so calls on different states never share it.
struct alignas(16) StepLimits {
  int16_t all[8];
  int16_t second[8];
  int16_t odd[8];  // STEPMAX in the odd lanes, no limit in the even ones
};

constexpr Constants MakeConstants() {
  Constants k{};
  for (unsigned i = 0; i < 8; ++i) {
    k.one[i] = 1;
    k.two[i] = 2;
    k.leak[i] = kPredictorLeak;
    k.gains[i] = i < 2 ? kPoleGain : kZeroGain;
    k.halfStart[i] = 16384;
    for (unsigned b = 0; b < 16; ++b) k.splat[i][b] = static_cast<uint8_t>(2 * i + b % 2);
  }
  for (unsigned i = 0; i < 4; ++i) k.emphasis[i] = kEmphasis;
  for (unsigned b = 0; b < 16; ++b) {
    const unsigned lane = b / 2;
    k.reverse[b] = static_cast<uint8_t>(2 * (7 - lane) + b % 2);
    k.evenOdd[b] = static_cast<uint8_t>(2 * (lane < 4 ? 2 * lane : 2 * (lane - 4) + 1) + b % 2);
  }
  for (unsigned i = 0; i < 8; ++i) {
    k.stepFloor[i] = STEPMIN;
    k.secondFloor[i] = i == 1 ? STEPMIN : int16_t{-32768};
    k.allOnes[i] = -1;
    k.oddFloor[i] = i % 2 == 1 ? STEPMIN : int16_t{-32768};
  }
  for (unsigned i = 0; i < 8; ++i) {
    k.firstFull[i] = i == 0 ? int16_t{32767} : int16_t{-32768};
    k.minusEmphasis[i] = i % 2 == 0 ? static_cast<int16_t>(-kEmphasis) : int16_t{0};
    const unsigned gain = i < 2 ? kPoleGain : kZeroGain;
    k.groupGains[0][i] = static_cast<uint16_t>(12 * gain);
    k.groupGains[1][i] = static_cast<uint16_t>(16 * gain);
    k.groupGains[2][i] = static_cast<uint16_t>(24 * gain);
    k.coefficientBound[i] = i < 2 ? 19700 : 9900;
    k.zeroRunGains[i] = i >= 1 && i <= 6 ? kZeroGain : int16_t{0};
  }
  for (unsigned i = 0; i < 4; ++i) k.lanesBelow[i] = static_cast<int32_t>(i) - 1;
  return k;
}

// Writable, though nothing writes it, and of types with external linkage, so
// that the compiler reads the lanes from memory: values it could see through
// it rebuilds from immediates in registers, three instructions each time.
// Only read: calls on any number of threads share it safely.
extern Constants gConst;
alignas(16) Constants gConst = MakeConstants();

namespace {

// XPZCALC's ordered sum with saturation after every term, on coefficients
// and lanes stored by a kernel. Only states whose partial sums may reach the
// limits come here. It stays inline: a call would make every sample save and
// restore the vector registers the kernels keep their state in.
[[gnu::always_inline]] inline int32_t SaturatingPrediction(const int16_t* c, const int16_t* h, int16_t start) {
  int32_t acc = fixp::AccLoad(start);
  for (unsigned i = 0; i < 8; ++i) acc = fixp::AccAdd(acc, fixp::T(c[i], h[i]));
  return acc;
}

}  // namespace
}  // namespace codec_x86

// The SSE4.1 row.
VCTOOL_BEGIN_TARGET(VCTOOL_SSE41_TARGET)
namespace codec_x86::sse41 {
// Without BMI2 the step stage takes each code from the group's bits itself.
constexpr bool kSpreadCodes = false;
// The zero section's sums four samples at a time in 128 bits.
constexpr bool kWideSums = false;
#include "codec/kernels_x86.inc"
}  // namespace codec_x86::sse41
VCTOOL_END_TARGET

// The AVX2 row: the same 128-bit kernels in VEX encoding (three-operand forms,
// broadcasts from memory, the BMI shifts). The codec's state fits eight
// 16-bit lanes; only the decoder runs' sums across lanes use 256 bits.
VCTOOL_BEGIN_TARGET(VCTOOL_AVX2_TARGET)
namespace codec_x86::vex128 {
// BMI2's pdep spreads eight codes into eight bytes at a time.
constexpr bool kSpreadCodes = true;
// The zero section's sums eight samples at a time in 256 bits.
constexpr bool kWideSums = true;
#include "codec/kernels_x86.inc"
// The 2-bit encoder's entries, on 256-bit registers.
#include "codec/encode_ahead_x86.inc"
}  // namespace codec_x86::vex128
VCTOOL_END_TARGET

constinit const CodecKernels kSse41CodecKernels = {"SSE4.1, 128-bit", codec_x86::sse41::kDepth<2>,
                                                   codec_x86::sse41::kDepth<3>, codec_x86::sse41::kDepth<4>,
                                                   codec_x86::sse41::kLanes};
constinit const CodecKernels kVex128CodecKernels = {"AVX2 level: VEX-encoded 128-bit", codec_x86::vex128::kDepth<2>,
                                                    codec_x86::vex128::kDepth<3>, codec_x86::vex128::kDepth<4>,
                                                    codec_x86::vex128::kLanes};
// The decoder's rows and the encoder's (codec/decoder.cpp, codec/encoder.cpp).
constinit const CodecKernels kSse41DecoderRow =
    DecoderRow("SSE4.1, 128-bit", codec_x86::sse41::kDepth<2>, codec_x86::sse41::kDepth<3>,
               codec_x86::sse41::kDepth<4>);
constinit const CodecKernels kVex128DecoderRow =
    DecoderRow("AVX2 level: VEX-encoded 128-bit", codec_x86::vex128::kDepth<2>, codec_x86::vex128::kDepth<3>,
               codec_x86::vex128::kDepth<4>);
constinit const CodecKernels kSse41EncoderRow =
    EncoderRow("SSE4.1, 128-bit", codec_x86::sse41::kDepth<2>, codec_x86::sse41::kDepth<3>,
               codec_x86::sse41::kDepth<4>);
constinit const CodecKernels kVex128EncoderRow =
    EncoderRow("AVX2 level: VEX-encoded 128-bit", codec_x86::vex128::kAheadDepth2, codec_x86::vex128::kDepth<3>,
               codec_x86::vex128::kDepth<4>);

#endif
