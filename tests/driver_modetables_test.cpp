// The bit-depth and rate-conversion tables against the numbers the tool
// has always used: the blocks derived from the buffers must come out as
// those, and each entry must name the routine of its option.
#include <gtest/gtest.h>

#include "driver/modetables.h"

namespace {

TEST(ModeTables, BitDepthsGiveTheirFramesAndBlocks) {
  const struct {
    int bits;
    uint16_t frame, block;
  } want[] = {{2, 24, 512}, {3, 16, 341}, {4, 12, 256}};
  ASSERT_EQ(std::size(kBitDepths), std::size(want));
  for (const auto& w : want) {
    const BitDepth* d = FindBitDepth(w.bits);
    ASSERT_NE(d, nullptr) << w.bits;
    EXPECT_EQ(d->codesPerGroup, w.frame);
    EXPECT_EQ(d->frame, w.frame);
    EXPECT_EQ(CompressBlock(*d), w.block);
    // 21 whole frames and less than one more: at most 63 words.
    EXPECT_EQ(CompressBlock(*d) / d->frame, 21);
  }
  EXPECT_EQ(FindBitDepth(1), nullptr);
  EXPECT_EQ(FindBitDepth(5), nullptr);
}

TEST(ModeTables, ConversionsGiveTheirRatesBlocksAndPlayTimes) {
  const struct {
    const char* option;
    int code;
    bool decimation;
    uint16_t from, to, block;
    ConverterFn ConverterKernels::*routine;
    int64_t playOf1000;  // the play time the operation gives for a base time of 1000 ms
    uint16_t header;           // the rate a RIFF destination declares
    int64_t multiply, divide;  // the play-time factor of the operation's rule
  } want[] = {
      {"-i1", 1, false, 7200, 14400, 24, &ConverterKernels::interp144, 500, 14400, 1, 2},
      {"-i2", 2, false, 7200, 21100, 24, &ConverterKernels::interp211, 333, 21600, 1, 3},
      {"-i3", 3, false, 7200, 11025, 24, &ConverterKernels::interp11025, 653, 11025, 32, 49},
      {"-i4", 4, false, 7200, 22050, 24, &ConverterKernels::interp22050, 326, 22050, 16, 49},
      {"-v", 4, true, 11025, 7200, 98, &ConverterKernels::decim11025, 1531, 7200, 49, 32},
      {"-v1", 5, true, 22050, 7200, 196, &ConverterKernels::decim22050, 3062, 7200, 49, 16},
      {"-v2", 6, true, 22050, 11025, 128, &ConverterKernels::decimHalf, 2000, 11025, 2, 1},
      {"-v3", 7, true, 44100, 11025, 256, &ConverterKernels::decimQuarter, 4000, 11025, 4, 1},
  };
  ASSERT_EQ(std::size(kRateConversions), std::size(want));
  for (const auto& w : want) {
    const RateConversion* c = w.decimation ? FindDecimation(w.code) : FindInterpolation(w.code);
    ASSERT_NE(c, nullptr) << w.option;
    EXPECT_STREQ(c->option, w.option);
    EXPECT_EQ(c->sourceRate, w.from) << w.option;
    EXPECT_EQ(c->destinationRate, w.to) << w.option;
    EXPECT_EQ(c->block, w.block) << w.option;
    EXPECT_EQ(c->conversion->routine, w.routine) << w.option;
    EXPECT_EQ(c->PlayTime(1000), w.playOf1000) << w.option;
    EXPECT_EQ(c->OutputRate(), w.header) << w.option;
    // Multiplied first, then divided and truncated, over the whole range of
    // base times a long run reaches.
    for (const int64_t base : {int64_t{0}, int64_t{1}, int64_t{31}, int64_t{7199}, int64_t{36000000}}) {
      EXPECT_EQ(c->PlayTime(base), base * w.multiply / w.divide) << w.option << " at " << base;
    }
  }
  EXPECT_EQ(FindInterpolation(0), nullptr);
  EXPECT_EQ(FindDecimation(3), nullptr);
  EXPECT_EQ(FindDecimation(8), nullptr);
}

TEST(ModeTables, InterpSampleRateServesTheReportAndTheDefaultRates) {
  const uint16_t want[7] = {7200, 14400, 21100, 11025, 22050, 22050, 44100};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(InterpSampleRate[i], want[i]) << i;
}

}  // namespace
