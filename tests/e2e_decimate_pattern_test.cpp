// The decimate and test-pattern operations end to end.
#include <gtest/gtest.h>

#include <cmath>

#include "driver/modetables.h"
#include "tests/legacy_routines.h"
#include "tests/e2e_support.h"
#include "tests/support/signals.h"

namespace {

using namespace testing_support;

// Checks the tool's rate conversions and tone generation against the same routines called in the
// test process. Convert is the reference for decimation: it feeds samples to a routine in chunks
// and joins the results, which must equal the file the tool wrote from the same input. The loops
// over kRateConversions take routine, block and ratio from the table, so a new row is tested
// without new code. The pattern tests start from the five-sample period in kPattern, compared
// directly or run through the interpolation routines.
std::vector<int16_t> Convert(ConvertFn fn, const std::vector<int16_t>& in, size_t chunk) {
  // Called once ahead of the first chunk and not between chunks, so that the chunks are converted
  // as one continuous signal.
  HLINTERPINIT();
  std::vector<int16_t> out;
  // The routine is not told the size of its output, so this must cover the largest ratio: four
  // outputs per input and eight spare.
  std::vector<int16_t> buf(chunk * 4 + 8);
  for (size_t at = 0; at < in.size(); at += chunk) {
    // The last chunk may be shorter. The count is 16 bits wide, so chunk must stay below 65536.
    const uint16_t n = static_cast<uint16_t>(std::min(chunk, in.size() - at));
    const uint16_t k = fn(in.data() + at, buf.data(), n);
    out.insert(out.end(), buf.begin(), buf.begin() + k);
  }
  return out;
}

// A null playTime is skipped like a zero expectedOutputs; the comparison with Convert runs in
// either case.
struct DecimCase {
  const char* option;
  int16_t operation;
  size_t samples;
  size_t expectedOutputs;  // 0: not checked
  const char* playTime;
};

TEST(Decimate, EveryRateMatchesTheDecimatorRunDirectly) {
  // The extra 3 samples of -v3 are too few for another output at a quarter of the rate, so 44103
  // inputs still give 11025. Those last 11025 outputs are 1531 ms at 7200 Hz after truncation, and
  // the times for -v2 and -v3 are two and four times that.
  const DecimCase cases[] = {
      {"-v", 4, 9800, 6400, "Play Time:  1359  "},
      {"-v0", 4, 1000, 0, nullptr},
      {"-v1", 5, 19600 + 77, 0, nullptr},
      {"-v2", 6, 22050, 11025, "Play Time:  3062  "},
      {"-v3", 7, 44100 + 3, 11025, "Play Time:  6124  "},
  };
  for (const DecimCase& c : cases) {
    TempDir dir;
    const std::vector<int16_t> in = Noise(c.samples, static_cast<uint32_t>(c.samples), 20000);
    WriteFile(dir / "in.raw", SamplesToBytes(in));
    const RunResult r = RunTool(dir, {c.option, "-sin.raw", "-dout.raw"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<int16_t> out = BytesToSamples(ReadFile(dir / "out.raw"));
    EXPECT_EQ(out, Convert(LegacyRoutine(*FindDecimation(c.operation)->conversion), in, 1000)) << c.option;
    if (c.expectedOutputs) {
      EXPECT_EQ(out.size(), c.expectedOutputs) << c.option;
    }
    if (c.playTime) {
      EXPECT_NE(r.out.find(c.playTime), std::string::npos) << c.option << r.out;
    }
  }
}

TEST(Decimate, EveryBlockOfEveryConversionFillsOneOutputBlock) {
  for (const RateConversion& c : kRateConversions) {
    if (c.kind != ConversionKind::kDecimation) continue;
    // Once with whole blocks only, and once with a third of a block left over, which the tool must
    // convert and not drop.
    for (const size_t rest : {size_t{0}, size_t{c.block / 3u}}) {
      TempDir dir;
      const size_t samples = c.block * 37u + rest;
      const std::vector<int16_t> in = Noise(samples, c.block, 20000);
      WriteFile(dir / "in.raw", SamplesToBytes(in));
      const RunResult r = RunTool(dir, {c.option, "-sin.raw", "-dout", "-r"});
      ASSERT_EQ(r.status, 0) << r.out;
      const Bytes f = ReadFile(dir / "out.wav");
      ASSERT_GT(f.size(), 44u);
      // The samples follow a 44-byte WAV header here.
      const std::vector<int16_t> out = BytesToSamples(Bytes(f.begin() + 44, f.end()));
      EXPECT_EQ(out, Convert(LegacyRoutine(*c.conversion), in, c.block)) << c.option;
      if (rest == 0) {
        // 64 outputs per block is what the name of the test means by one output block; 37 blocks
        // give 2368.
        EXPECT_EQ(out.size(), 37u * 64u) << c.option;
      }
      EXPECT_EQ(Le32(f, 24), c.destinationRate) << c.option;
      // Milliseconds are truncated at 7200 Hz first and only then scaled by the conversion; the
      // other order could differ by rounding.
      const int64_t play = c.PlayTime(static_cast<int64_t>(out.size()) * 1000 / 7200);
      EXPECT_NE(r.out.find("Play Time:  " + std::to_string(play) + "  "), std::string::npos) << c.option << r.out;
    }
  }
}

// An empty source is a success with an empty destination. The 8-bit part relies on a byte source
// converting exactly like 16-bit samples whose low byte is zero.
TEST(Decimate, EmptySourceAndEightBitForms) {
  TempDir dir;
  WriteFile(dir / "empty.raw", {});
  RunResult r = RunTool(dir, {"-v", "-sempty.raw", "-dempty.out"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(dir / "empty.out").size(), 0u);
  EXPECT_NE(r.out.find("Play Time:  0  "), std::string::npos);

  const std::vector<int16_t> in = Noise(2000, 4, 20000);
  Bytes s8;
  std::vector<int16_t> widened;
  for (int16_t s : in) {
    s8.push_back(static_cast<uint8_t>(s >> 8));
    // For example 0x1234 is stored as the byte 0x12 and widened to 0x1200, the value the
    // conversion has to see.
    widened.push_back(static_cast<int16_t>((s >> 8) * 256));
  }
  WriteFile(dir / "s8.raw", s8);
  r = RunTool(dir, {"-v2", "-q", "-b", "-ss8.raw", "-ds8.out"});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<int16_t> expected = Convert(HLDECIMBUFHALF22050, widened, 128);
  EXPECT_EQ(BytesToSamples(ReadFile(dir / "s8.out")), expected);

  // -u before -w: the 8-bit sample comes from the former low byte.
  WriteFile(dir / "in.raw", SamplesToBytes(widened));
  ASSERT_EQ(RunTool(dir, {"-v2", "-u", "-w", "-sin.raw", "-duw.out"}).status, 0);
  const Bytes uw = ReadFile(dir / "uw.out");
  ASSERT_EQ(uw.size(), expected.size());
  for (size_t i = 0; i < uw.size(); ++i) {
    // An output of 0x1234 gives 0x34 + 0x80 = 0xB4. The cast drops the carry, so 0x12F0 gives
    // 0x70.
    ASSERT_EQ(uw[i], static_cast<uint8_t>((static_cast<uint16_t>(expected[i]) & 0xff) + 0x80)) << i;
  }
}

// One period of the tone. The low bytes are zero, so the 8-bit form loses nothing: 31232 is
// 0x7A00, and 0x7A + 0x80 is the 0xFA expected below.
constexpr int16_t kPattern[5] = {0, 31232, 19200, -19200, -31232};

TEST(TestPattern, PlainTonesInSixteenAndEightBits) {
  TempDir dir;
  // No destination is given, so the tool picks the name utf3.vce itself. The samples are still 16
  // bits wide despite -u and -b.
  RunResult r = RunTool(dir, {"-t", "-u", "-b"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("Time delta"), std::string::npos);
  const std::vector<int16_t> tone = BytesToSamples(ReadFile(dir / "utf3.vce"));
  // 40 seconds at 7200 Hz.
  ASSERT_EQ(tone.size(), 288000u);
  for (size_t i = 0; i < tone.size(); ++i) ASSERT_EQ(tone[i], kPattern[i % 5]) << i;

  r = RunTool(dir, {"-t1", "-w", "-dtone8.raw"});
  EXPECT_EQ(r.status, 0);
  const Bytes tone8 = ReadFile(dir / "tone8.raw");
  ASSERT_EQ(tone8.size(), 432000u);
  const uint8_t period[5] = {0x80, 0xFA, 0xCB, 0x35, 0x06};
  for (size_t i = 0; i < tone8.size(); ++i) ASSERT_EQ(tone8[i], period[i % 5]) << i;
}

TEST(TestPattern, InterpolatedToneStopsAtTheFirstBlockOverTheLimit) {
  std::vector<int16_t> block(kPatternBlock);
  // The same block is fed again and again, so the pattern restarts at its first value with each
  // block.
  for (size_t i = 0; i < block.size(); ++i) block[i] = kPattern[i % 5];
  for (const RateConversion& c : kRateConversions) {
    if (c.kind != ConversionKind::kInterpolation) continue;
    TempDir dir;
    ASSERT_EQ(RunTool(dir, {"-t", c.option, "-dtone.raw"}).status, 0);
    // The same blocks run here until the count reaches 40 s x 7200.
    HLINTERPINIT();
    std::vector<int16_t> expected;
    int16_t out[256];
    // The count is tested only between blocks, so the block that crosses the limit is kept whole
    // and the total may exceed 288000.
    while (expected.size() < 288000) {
      const uint16_t k = LegacyRoutine(*c.conversion)(block.data(), out, kPatternBlock);
      expected.insert(expected.end(), out, out + k);
    }
    EXPECT_EQ(BytesToSamples(ReadFile(dir / "tone.raw")), expected) << c.option;
    // A block of a whole number of outputs reaches the limit exactly.
    if (kPatternBlock * c.up % c.down == 0) {
      EXPECT_EQ(expected.size(), 288000u) << c.option;
    }
  }
}

}  // namespace
