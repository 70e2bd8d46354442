// The driver's facts about bit depths and rate conversions, each named once:
// the operations, the settings report, the tests, the benchmarks and the
// table dump all read them from here, and every block size is derived from
// the driver's buffers and the conversion's ratio.
#pragma once

#include <cstdint>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "resample/decimators.h"
#include "resample/interpolators.h"

// The driver's buffers, in 16-bit words.
inline constexpr uint16_t kComBufWords = 64;     // compressed words, pattern block, decimator output
inline constexpr uint16_t kDecomBufWords = 1536; // decoded or interpolated samples, encoder and decimator input
inline constexpr uint16_t kWorkBufWords = 72;    // decoder output waiting for an interpolator

// The test pattern's block: twelve periods of its five-sample tone.
inline constexpr uint16_t kPatternBlock = 60;

// A code group: three 16-bit words of packed codes.
inline constexpr uint16_t kGroupWords = 3;

using EncodeFn = uint32_t (*)(const int16_t* samples, uint16_t* words);
using DecodeFn = uint32_t (*)(uint16_t word0, uint16_t word1, uint16_t word2, int16_t* samples);
using ConvertFn = uint16_t (*)(const int16_t* source, int16_t* destination, uint16_t count);

struct BitDepth {
  uint16_t bits;           // bits per code
  uint16_t codesPerGroup;  // codes in one group of three words
  uint16_t frame;          // samples one encoder call consumes: one per code of its group
  EncodeFn encode;
  DecodeFn decode;
  uint16_t sourceBlock;    // samples one compress read asks for: as many as would fill ComBuf with codes
};

constexpr BitDepth MakeBitDepth(uint16_t bits, EncodeFn encode, DecodeFn decode) {
  const uint16_t codes = static_cast<uint16_t>(kGroupWords * 16 / bits);
  return {bits, codes, codes, encode, decode, static_cast<uint16_t>(kComBufWords * 16 / bits)};
}

inline constexpr BitDepth kBitDepths[] = {
    MakeBitDepth(2, HLCOM2BPS, HLDECOM2BPS),
    MakeBitDepth(3, HLCOM3BPS, HLDECOM3BPS),
    MakeBitDepth(4, HLCOM4BPS, HLDECOM4BPS),
};

// The depth of bits per sample, if the codec has it.
constexpr const BitDepth* FindBitDepth(int bits) {
  for (const BitDepth& d : kBitDepths) {
    if (d.bits == bits) return &d;
  }
  return nullptr;
}

// A full compress block is whole frames and a remainder smaller than one, and
// its words always fit ComBuf; a decoding step fits WorkBuf.
constexpr bool BlocksFit() {
  for (const BitDepth& d : kBitDepths) {
    if (d.sourceBlock / d.frame * kGroupWords > kComBufWords || d.sourceBlock > kDecomBufWords) return false;
    if (d.codesPerGroup > kWorkBufWords) return false;
  }
  return true;
}
static_assert(BlocksFit());

enum class ConversionKind { kInterpolation, kDecimation };

// A rate conversion: up output samples for every down input samples.
struct RateConversion {
  ConversionKind kind;
  const char* option;        // the command-line option that selects it
  int16_t code;              // InterpFlag (interpolations) or CompressionOperation (decimations)
  uint16_t sourceRate;       // the rates as the report and the headers name them
  uint16_t destinationRate;
  uint16_t up;
  uint16_t down;
  // Input samples per call: for a decimator those that yield exactly one
  // ComBuf; for an interpolator the largest decoding step.
  uint16_t block;
  ConvertFn routine;

  // The play time of output samples in milliseconds: the 7200 Hz time of
  // the count taken back through the ratio, truncated at every step.
  constexpr int64_t PlayTime(int64_t baseTime) const { return baseTime * down / up; }
  // The rate the output samples really have, which a RIFF destination
  // declares: destinationRate but for -i2, named 21100 Hz and in truth
  // 21600.
  constexpr uint16_t OutputRate() const { return static_cast<uint16_t>(uint32_t{sourceRate} * up / down); }
};

constexpr uint16_t LargestDecodingStep() {
  uint16_t most = 0;
  for (const BitDepth& d : kBitDepths) most = d.codesPerGroup > most ? d.codesPerGroup : most;
  return most;
}

constexpr RateConversion Interpolation(const char* option, int16_t flag, uint16_t rate, uint16_t up, uint16_t down,
                                       ConvertFn routine) {
  return {ConversionKind::kInterpolation, option, flag, 7200, rate, up, down, LargestDecodingStep(), routine};
}

constexpr RateConversion Decimation(const char* option, int16_t op, uint16_t from, uint16_t to, uint16_t up,
                                    uint16_t down, ConvertFn routine) {
  return {ConversionKind::kDecimation, option, op, from, to, up, down,
          static_cast<uint16_t>(kComBufWords * down / up), routine};
}

inline constexpr RateConversion kRateConversions[] = {
    Interpolation("-i1", 1, 14400, 2, 1, HLINTERPBUF_144),
    // Named 21.1 kHz, in truth three samples per input: 21600 Hz.
    Interpolation("-i2", 2, 21100, 3, 1, HLINTERPBUF_211),
    Interpolation("-i3", 3, 11025, 49, 32, HLINTERPBUF_11025),
    Interpolation("-i4", 4, 22050, 49, 16, HLINTERPBUF_22050),
    Decimation("-v", 4, 11025, 7200, 32, 49, HLDECIMBUF_11025),
    Decimation("-v1", 5, 22050, 7200, 16, 49, HLDECIMBUF_22050),
    Decimation("-v2", 6, 22050, 11025, 1, 2, HLDECIMBUFHALF22050),
    Decimation("-v3", 7, 44100, 11025, 1, 4, HLDECIMBUFQRTR44100),
};

constexpr const RateConversion* FindConversion(ConversionKind kind, int code) {
  for (const RateConversion& c : kRateConversions) {
    if (c.kind == kind && c.code == code) return &c;
  }
  return nullptr;
}

// The interpolation of choice 1..4; nullptr for 0 (none) and any other value.
constexpr const RateConversion* FindInterpolation(int interpFlag) {
  return FindConversion(ConversionKind::kInterpolation, interpFlag);
}
// The decimation of operation 4..7; nullptr otherwise.
constexpr const RateConversion* FindDecimation(int operation) {
  return FindConversion(ConversionKind::kDecimation, operation);
}

// A decimator block comes from DecomBuf and fills ComBuf exactly.
constexpr bool ConversionsFit() {
  for (const RateConversion& c : kRateConversions) {
    if (c.kind != ConversionKind::kDecimation) continue;
    if (c.block * c.up != kComBufWords * c.down || c.block > kDecomBufWords) return false;
  }
  return true;
}
static_assert(ConversionsFit());

// Rates by interpolation choice (entries 0..4, 0 being the codec's own
// 7200 Hz) and, at entry op - 1, the source rate of decimation op (4..7).
struct InterpRates {
  uint16_t rate[7];
  constexpr uint16_t operator[](int i) const { return rate[i]; }
};

constexpr InterpRates MakeInterpSampleRate() {
  InterpRates r{{7200, 0, 0, 0, 0, 0, 0}};
  for (const RateConversion& c : kRateConversions) {
    if (c.kind == ConversionKind::kInterpolation) r.rate[c.code] = c.destinationRate;
  }
  for (const RateConversion& c : kRateConversions) {
    if (c.kind != ConversionKind::kDecimation) continue;
    // Entries 3 and 4 serve both purposes and must agree.
    if (r.rate[c.code - 1] != 0 && r.rate[c.code - 1] != c.sourceRate) return InterpRates{};
    r.rate[c.code - 1] = c.sourceRate;
  }
  return r;
}

inline constexpr InterpRates InterpSampleRate = MakeInterpSampleRate();
static_assert(InterpSampleRate[0] == 7200 && InterpSampleRate[3] == 11025 && InterpSampleRate[6] == 44100);
