// The program's view of the codec's bit depths (codec/depths.h) and of the
// converter's rate conversions (resample/conversions.h): the options that
// select them, and the block sizes and play-time factors derived from those
// tables and the driver's buffers. The operations, the settings report, the
// tests, the benchmarks and the table dump all read them from here.
#pragma once

#include <cstdint>

#include "codec/depths.h"
#include "resample/conversions.h"

// The driver's buffers, in 16-bit words.
inline constexpr uint16_t kComBufWords = 64;     // compressed words, pattern block, decimator output
inline constexpr uint16_t kDecomBufWords = 1536; // decoded or interpolated samples, encoder and decimator input
inline constexpr uint16_t kWorkBufWords = 512;   // a block's decoded samples waiting for an interpolator

// The test pattern's block: twelve periods of its five-sample tone.
inline constexpr uint16_t kPatternBlock = 60;

// Samples one compress read asks for: as many as would fill ComBuf with codes.
constexpr uint16_t CompressBlock(const BitDepth& d) { return static_cast<uint16_t>(kComBufWords * 16 / d.bits); }

// A full compress block is whole frames and a remainder smaller than one, and
// its words always fit ComBuf; the groups of a full ComBuf fit WorkBuf.
constexpr bool BlocksFit() {
  for (const BitDepth& d : kBitDepths) {
    if (CompressBlock(d) / d.frame * kGroupWords > kComBufWords || CompressBlock(d) > kDecomBufWords) return false;
    if (kComBufWords / kGroupWords * d.codesPerGroup > kWorkBufWords) return false;
  }
  return true;
}
static_assert(BlocksFit());

enum class ConversionKind { kInterpolation, kDecimation };

// A rate conversion as the program selects it: up output samples for every
// down input samples.
struct RateConversion {
  ConversionKind kind;
  const char* option;        // the command-line option that selects it
  int16_t code;              // InterpFlag (interpolations) or CompressionOperation (decimations)
  const Conversion* conversion;  // the converter's facts
  uint16_t sourceRate;       // the rates as the report and the headers name them
  uint16_t destinationRate;
  uint16_t up;
  uint16_t down;
  // Input samples per call: for a decimator those that yield exactly one
  // ComBuf; for an interpolator the largest decoding step.
  uint16_t block;

  // The play time of output samples in milliseconds: the 7200 Hz time of
  // the count taken back through the ratio, truncated at every step.
  constexpr int64_t PlayTime(int64_t baseTime) const { return baseTime * down / up; }
  // The rate the output samples really have, which a RIFF destination
  // declares: destinationRate but for -i2, named 21100 Hz and in truth
  // 21600.
  constexpr uint16_t OutputRate() const { return conversion->OutputRate(); }
};

constexpr RateConversion Interpolation(const char* option, int16_t flag, ConversionId id) {
  const Conversion& c = ConversionOf(id);
  return {ConversionKind::kInterpolation, option, flag, &c, c.sourceRate, c.destinationRate, c.up, c.down,
          LargestGroup()};
}

constexpr RateConversion Decimation(const char* option, int16_t op, ConversionId id) {
  const Conversion& c = ConversionOf(id);
  return {ConversionKind::kDecimation, option, op, &c, c.sourceRate, c.destinationRate, c.up, c.down,
          static_cast<uint16_t>(kComBufWords * c.down / c.up)};
}

inline constexpr RateConversion kRateConversions[] = {
    Interpolation("-i1", 1, ConversionId::kInterp14400),
    // Named 21.1 kHz, in truth three samples per input: 21600 Hz.
    Interpolation("-i2", 2, ConversionId::kInterp21100),
    Interpolation("-i3", 3, ConversionId::kInterp11025),
    Interpolation("-i4", 4, ConversionId::kInterp22050),
    Decimation("-v", 4, ConversionId::kDecim11025),
    Decimation("-v1", 5, ConversionId::kDecim22050),
    Decimation("-v2", 6, ConversionId::kDecimHalf),
    Decimation("-v3", 7, ConversionId::kDecimQuarter),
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

// What an operation takes of a PCM source, as people are told it: the
// option that chooses it and the rate of the samples it reads (compress and
// the operations without a PCM source: "-c" and 7200 Hz).
struct Intake {
  int16_t operation;
  const char* option;
  uint32_t rate;
};

constexpr Intake IntakeOf(int16_t operation) {
  if (const RateConversion* c = FindDecimation(operation)) return {operation, c->option, c->sourceRate};
  return {operation, "-c", 7200};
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
