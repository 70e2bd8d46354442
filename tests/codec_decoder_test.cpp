/*
 * Checks the decoder by pinned samples, by comparison with decoding one code at a time, and by
 * reading the state it leaves behind. A group function takes three 16-bit words, writes the
 * samples and returns how many samples it made and how many words it used. All state is in the
 * global gCodec, so a test starts from a fresh state, calls HLDECOMINIT and then decodes; two
 * decodings can be compared only if both start from the same saved or rebuilt state. The later
 * tests turn on the recognition of silence records, a marker word followed by a count, and check
 * where the group is cut, what is reset and what reaches the callback.
 */
#include "codec/decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "codec/legacy.h"
#include "codec/state.h"
#include "tests/codec_fixture.h"

namespace {

using codec_test::FreshCodec;
using codec_test::FreshProgram;

using DecodeFn = uint32_t (*)(uint16_t, uint16_t, uint16_t, int16_t*);

// What differs between the depths, so that one test body can run for all three. The steps and
// levels tables are indexed by the code.
struct Mode {
  int16_t bits;
  DecodeFn decode;
  uint16_t mark;
  const int16_t* steps;
  const int16_t* levels;
  unsigned codes;       // codes per group
  unsigned inWord0;     // codes wholly in w0
  unsigned throughW1;   // codes that end in w0 or w1
};

// A group is 48 bits at each depth, which gives 48 / bits codes: 24, 16 and 12.
const Mode kModes[] = {
    {2, HLDECOM2BPS, SLMARK2, STEPTAB2, LEVELTAB2, 24, 8, 16},
    {3, HLDECOM3BPS, SLMARK3, STEPTAB3, LEVELTAB3, 16, 5, 10},
    {4, HLDECOM4BPS, SLMARK4, STEPTAB4, LEVELTAB4, 12, 4, 8},
};

// Relies on kModes being in order of depth from 2; bits must be 2, 3 or 4, as the index is not
// checked.
const Mode& ModeOf(int bits) { return kModes[bits - 2]; }

// The return value packs the samples in the high half and the words used in the low half: 16
// samples from 3 words is 0x00100003.
unsigned Samples(uint32_t r) { return r >> 16; }
unsigned Words(uint32_t r) { return r & 0xffff; }

// The callback receives nothing but the count, so what it records has to be global. Tests that
// look at the list clear it first.
std::vector<uint16_t> gCallbacks;
void Record(uint16_t count) { gCallbacks.push_back(count); }

// Decodes one group code by code, straight from its 48-bit layout.
std::vector<int16_t> DecodeByCodes(const Mode& m, uint16_t w0, uint16_t w1, uint16_t w2, unsigned n) {
  // w0 holds the lowest bits, and code j starts at bit bits * j. At 3 bits code 5 takes bits 15 to
  // 17: the top bit of w0 and the two lowest of w1.
  const uint64_t g = uint64_t{w0} | uint64_t{w1} << 16 | uint64_t{w2} << 32;
  std::vector<int16_t> out;
  for (unsigned j = 0; j < n; ++j) {
    const unsigned c = static_cast<unsigned>(g >> (m.bits * j)) & ((1u << m.bits) - 1);
    // HLDECOMONE advances gCodec, so a caller that wants to compare must put the state back before
    // it decodes the same words as a group.
    out.push_back(HLDECOMONE(m.steps[c], m.levels[c]));
  }
  return out;
}

// Pins the output itself; the comparisons with HLDECOMONE further down would miss an error that
// both ways of decoding share.
TEST_F(FreshCodec, ThreeBitGroupDecodesToKnownSamples) {
  HLDECOMINIT(0, 3, SLDUMMY);
  int16_t out[16];
  const uint32_t r = HLDECOM3BPS(0x1234, 0x5678, 0x9abc, out);
  EXPECT_EQ(Samples(r), 16u);
  EXPECT_EQ(Words(r), 3u);
  const int16_t expected[16] = {8, 43, -70, -127, -187, -344, 93, -37, 294, -98, -374, 260, -1, 325, 582, 349};
  EXPECT_TRUE(std::equal(out, out + 16, expected)) << testing::PrintToString(out);
}

TEST_F(FreshCodec, ThreeBitGroupHoldsTheCodesInOrder) {
  // Codes 5 and 10 straddle words; decoding code by code must agree.
  const unsigned codes[16] = {4, 6, 0, 1, 1, 0, 6, 3, 6, 2, 1, 6, 3, 5, 6, 4};
  // The list above follows from the words: 0x1234 gives 4, 6, 0, 1, 1 from its low 15 bits, and
  // its clear bit 15 with the two clear low bits of 0x5678 gives code 5 as 0.
  HLDECOMINIT(0, 3, SLDUMMY);
  std::vector<int16_t> byCode;
  for (unsigned c : codes) byCode.push_back(HLDECOMONE(STEPTAB3[c], LEVELTAB3[c]));
  // HLDECOMINIT keeps the coefficients in PZTABLE, which the first decoding has adapted, so it
  // would not be enough to start both decodings alike.
  FreshProgram();
  HLDECOMINIT(0, 3, SLDUMMY);
  int16_t out[16];
  HLDECOM3BPS(0x1234, 0x5678, 0x9abc, out);
  EXPECT_EQ(std::vector<int16_t>(out, out + 16), byCode);
}

// Four codes 15, four codes 0 and four codes 8: the output climbs, swings down to the limit of
// -32768 and comes back, so the clamp is covered as well as the step.
TEST_F(FreshCodec, FourBitGroupDecodesToKnownSamplesAndStep) {
  HLDECOMINIT(0, 4, SLDUMMY);
  int16_t out[12];
  const uint32_t r = HLDECOM4BPS(0xffff, 0x0000, 0x8888, out);
  EXPECT_EQ(Samples(r), 12u);
  EXPECT_EQ(Words(r), 3u);
  const int16_t expected[12] = {84, 243, 611, 1487, -2165, -7863, -20319, -32768, -16021, -6688, -1291, 1112};
  EXPECT_TRUE(std::equal(out, out + 12, expected)) << testing::PrintToString(out);
  EXPECT_EQ(gCodec.STEPSIZE, 7868);
}

// Golden streams, decoded by the portable reference and pinned here: the
// step climbs to its limit and then every code occurs again and again at
// large steps, so that a change in any step multiplier or level shows in
// the samples (the 4-bit stream catches every level change of two or more;
// EveryCodeGivesItsDifferenceAndNextStep pins the rest to one).
struct GoldenStream {
  const char* name;
  int16_t bits;
  // The length must be a multiple of three, as the test decodes whole groups and would leave a
  // remainder out.
  std::vector<uint16_t> words;
  std::vector<int16_t> samples;
  int16_t finalStep;
};

void PrintTo(const GoldenStream& g, std::ostream* os) { *os << g.name; }

// Each stream gives 96 samples: 4 groups of 24, 6 of 16 and 8 of 12. The 3-bit and 4-bit streams
// end with the step at its ceiling.
const GoldenStream kGoldenStreams[] = {
    {"TwoBits",
     2,
     {0x3333, 0xc976, 0x8af0, 0x5699, 0x4eb1, 0xad58, 0x9b2b, 0xd6c4, 0xa82b, 0x6d15, 0x499a, 0x012d},
     {48,    -52,   94,    -140,  233,   -381,  624,   -1018, 332,   -585,  1218,  -450,  -182,   50,
      -920,  1315,  -2360, -4343, 4634,  11001, 9225,  8453,  -6936, 3875,  -4159, 3821,  -2684,  2568,
      986,   -269,  -1031, -1292, -1225, -2365, 1931,  1607,  2243,  3960,  -3007, -2934, -8150,  -589,
      -3436, -2371, -2910, 2748,  2801,  3214,  5518,  4560,  4097,  -2274, 5774,  5028,  635,    2460,
      -4849, -4204, -9695, 6903,  7492,  290,   -3079, 7650,  18188, 15009, 12417, -9721, -29018, -4152,
      6902,  10527, -597,  -5729, -6276, -10811, -8905, 6834, 9454,  604,   2590,  3482,  -644,   1222,
      -782,  661,   -2662, -2446, -2141, 2164,  2438,  -2793, -3163, -6218, -10428, -17225},
     13464},
    {"ThreeBits",
     3,
     {0x71c7, 0x311c, 0x5d99, 0xb368, 0x0e72, 0x39f5, 0xc99c, 0x6723, 0xea1a, 0xd338, 0x5b6b, 0xd1d5, 0xce1a,
      0x0482, 0xa62b, 0xaccf, 0x23ad, 0xc84c},
     {68,     -92,    177,    -311,   555,    -989,   1757,   -3131,  -4540,  2737,   1618,   1832,
      -4345,  -2572,  7659,   -2555,  -14287, 3115,   8412,   -9390,  -6408,  6037,   4734,   -1477,
      9225,   -9028,  -3,     -8098,  18886,  46,     20330,  -17118, 4087,   -6796,  19076,  3435,
      8250,   26689,  -20664, -21022, 22656,  9447,   -15905, 7165,   -16856, 1007,   -13124, 26830,
      -22037, 23953,  -3024,  -10257, 5182,   30902,  -5984,  -1400,  -3213,  -1997,  5868,   -4848,
      5710,   -1890,  2715,   7185,   -3695,  -1423,  -13570, 20594,  5041,   13819,  -25327, 1691,
      -877,   -24603, -1758,  7561,   -7557,  1046,   -13809, 7507,   23410,  -15827, -4279,  16625,
      -8394,  -4219,  -3046,  7865,   -1416,  2346,   -17321, 16779,  4117,   -27353, -16501, 14497},
     15226},
    {"FourBits",
     4,
     {0x0f0f, 0x0f0f, 0xc82a, 0xdf40, 0x2970, 0x7e38, 0x78f1, 0xe8d2, 0x7f62, 0xe7e5, 0xb82f, 0x8f02,
      0x6d30, 0x077d, 0x72ed, 0x7808, 0x77f4, 0x87d5, 0x1a19, 0x770c, 0x78d1, 0xd80b, 0x7d20, 0x00ff},
     {84,     -173,   437,    -1048,  2547,   -6177,  14987,  -26774, 3083,   -23269, -949,   5531,
      -28400, -19365, 19668,  22761,  -23589, -5528,  852,    -14893, -3806,  -14594, 20567,  457,
      -18071, 23723,  6066,   1748,   -15988, 17364,  4663,   24231,  -13980, -5897,  26833,  7734,
      -5130,  18225,  5004,   23826,  32767,  -10816, -676,   10932,  -12439, -32768, 19660,  6711,
      -30065, -23376, 17238,  268,    13950,  2195,   -296,   -26242, 13536,  28881,  -13045, -7640,
      2410,   -24562, -5714,  -979,   -9910,  20558,  2321,   -1629,  -6103,  13505,  1910,   1548,
      4107,   -16716, 4595,   -21358, 11172,  -27983, -4639,  -2996,  -21125, 15352,  1956,   -551,
      9142,   -22282, -1522,  16069,  -26341, -23079, 15136,  950,    29006,  32767,  -19662, -32768},
     11989},
};

class GoldenStreamTest : public codec_test::FreshCodecP<GoldenStream> {};

TEST_P(GoldenStreamTest, DecodesToThePinnedSamples) {
  const GoldenStream& g = GetParam();
  const Mode& m = ModeOf(g.bits);
  HLDECOMINIT(0, g.bits, SLDUMMY);
  std::vector<int16_t> out;
  for (size_t w = 0; w + 3 <= g.words.size(); w += 3) {
    // Room for the largest group, the 24 samples of 2 bits.
    int16_t buf[24];
    const uint32_t r = m.decode(g.words[w], g.words[w + 1], g.words[w + 2], buf);
    ASSERT_EQ(Words(r), 3u);
    out.insert(out.end(), buf, buf + Samples(r));
  }
  EXPECT_EQ(out, g.samples);
  // The step after the last code does not show in any sample, so it is checked separately.
  EXPECT_EQ(gCodec.STEPSIZE, g.finalStep);
}

INSTANTIATE_TEST_SUITE_P(Decoder, GoldenStreamTest, testing::ValuesIn(kGoldenStreams),
                         [](const testing::TestParamInfo<GoldenStream>& info) { return info.param.name; });

TEST_F(FreshCodec, DeEmphasisKeepsTheFractionOfThePrediction) {
  // The prediction is half a sample above dq and the de-emphasis adds 0.8:
  // only together do the fractions make the output one more than sr.
  HLDECOMINIT(0, 3, SLDUMMY);
  // 16384 times a history value of 1 is the half, and LASTOUT 2 gives the 0.8. With dq 8 the sum
  // is 9.3 and the output 9; had the half been dropped first, 8.8 would give 8.
  gCodec.PZTABLE[0] = 16384;
  gCodec.PZHIST[0] = 1;
  gCodec.LASTOUT = 2;
  const int16_t out = HLDECOMONE(STEPTAB3[4], LEVELTAB3[4]);
  EXPECT_EQ(gCodec.LASTDQ, 8);
  EXPECT_EQ(out, 9);
  EXPECT_EQ(gCodec.LASTOUT, 9);
  // Here 8.5 is cut to 8. The history must hold this value and not the output of 9.
  EXPECT_EQ(gCodec.PZHIST[gCodec.PZINDEX], 8) << "sr is the high half before the de-emphasis";
  // The history is a ring of eight, so the index wraps: from PZINDEX 7 the newest difference is at
  // 1.
  EXPECT_EQ(gCodec.PZHIST[(gCodec.PZINDEX + 2) % 8], 8) << "dq is the newest difference";
}

TEST_F(FreshCodec, EveryDepthUnpacksCodesLeastSignificantFirst) {
  std::mt19937 rng(7);
  for (const Mode& m : kModes) {
    SCOPED_TRACE(testing::Message() << "bits " << m.bits);
    for (int trial = 0; trial < 20; ++trial) {
      const uint16_t w[3] = {static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng())};
      HLDECOMINIT(0, m.bits, SLDUMMY);
      // Saved after the initialisation and restored below, so both ways start alike. The
      // coefficients carry over from one trial to the next, so later trials also cover adapted
      // ones.
      const CodecState before = gCodec;
      const std::vector<int16_t> expected = DecodeByCodes(m, w[0], w[1], w[2], m.codes);
      gCodec = before;
      int16_t out[24];
      const uint32_t r = m.decode(w[0], w[1], w[2], out);
      ASSERT_EQ(Samples(r), m.codes);
      ASSERT_EQ(Words(r), 3u);
      ASSERT_EQ(std::vector<int16_t>(out, out + m.codes), expected);
    }
  }
}

TEST_F(FreshCodec, FirstCodeAfterAResetUsesTheSmallestStep) {
  struct Case {
    int16_t bits;
    unsigned code;
    int16_t dq;
    int16_t step;
  };
  const Case cases[] = {
      {4, 15, 84, 76}, {3, 7, 68, 56}, {2, 3, 48, 48},
      {4, 0, -84, 76}, {3, 4, 8, 31}, {2, 1, -16, 31},  // inner codes shrink the step onto its floor
  };
  std::mt19937 rng(3);
  for (const Case& c : cases) {
    const Mode& m = ModeOf(c.bits);
    // The second round reaches the same start through HLDECOMRESET after ten groups, and must give
    // the same difference and step as the first.
    for (bool afterUse : {false, true}) {
      SCOPED_TRACE(testing::Message() << "bits " << c.bits << ", code " << c.code << (afterUse ? ", after use" : ""));
      HLDECOMINIT(0, c.bits, SLDUMMY);
      if (afterUse) {
        int16_t out[24];
        for (int g = 0; g < 10; ++g) m.decode(static_cast<uint16_t>(rng()), 0xffff, static_cast<uint16_t>(rng()), out);
        // If the step were already at its floor, the checks below could not show that the reset
        // moved it.
        ASSERT_NE(gCodec.STEPSIZE, STEPMIN);
        HLDECOMRESET();
      }
      HLDECOMONE(m.steps[c.code], m.levels[c.code]);
      // The difference is compared and not the output, because the output also depends on the
      // coefficients, and these survive a reset.
      EXPECT_EQ(gCodec.LASTDQ, c.dq);
      EXPECT_EQ(gCodec.STEPSIZE, c.step);
    }
  }
}

TEST_F(FreshCodec, OutermostCodesAtTheStepLimitReachFullScale) {
  for (const Mode& m : kModes) {
    SCOPED_TRACE(testing::Message() << "bits " << m.bits);
    const unsigned top = (1u << m.bits) - 1;
    HLDECOMINIT(0, m.bits, SLDUMMY);
    // Set directly, so the test does not depend on the codes needed to climb there.
    gCodec.STEPSIZE = gCodec.STEPMAX;
    // Code 0 is the outermost negative code and top the outermost positive one.
    HLDECOMONE(m.steps[0], m.levels[0]);
    EXPECT_EQ(gCodec.LASTDQ, -32768);
    // The step must stay at its limit, or the second code would start from a smaller one.
    EXPECT_EQ(gCodec.STEPSIZE, gCodec.STEPMAX);
    HLDECOMONE(m.steps[top], m.levels[top]);
    EXPECT_EQ(gCodec.LASTDQ, 32767);
  }
}

// The three words of a group that repeats one code.
void Repeat(const Mode& m, unsigned code, uint16_t w[3]) {
  // At 3 bits code 7 gives 0xffff three times, but code 4 gives 0x4924, 0x2492 and 0x9249, because
  // 16 is no multiple of 3 and the pattern shifts from word to word.
  uint64_t g = 0;
  for (unsigned j = 0; j < m.codes; ++j) g |= uint64_t{code} << (m.bits * j);
  for (int k = 0; k < 3; ++k) w[k] = static_cast<uint16_t>(g >> (16 * k));
}

TEST_F(FreshCodec, StepStaysWithinItsLimits) {
  // Indexed by the depth; the first two entries only fill the places of 0 and 1. The ceilings are
  // written out here so that a change of gCodec.STEPMAX is noticed.
  const int16_t limits[5] = {0, 0, 21700, 15226, 11989};
  std::mt19937 rng(11);
  for (const Mode& m : kModes) {
    SCOPED_TRACE(testing::Message() << "bits " << m.bits);
    HLDECOMINIT(0, m.bits, SLDUMMY);
    const unsigned top = (1u << m.bits) - 1;
    int16_t out[24];
    int16_t hi = 0;
    // Random groups, then outermost codes of both signs to push the step to
    // its ceiling, then the smallest positive code to bring it to its floor.
    for (int g = 0; g < 3000; ++g) {
      uint16_t w[3];
      if (g < 1000) {
        for (uint16_t& x : w) x = static_cast<uint16_t>(rng());
      } else {
        // From 1000 to 1999 odd groups repeat top and even ones repeat 0. After that top / 2 + 1
        // is the smallest positive code: 2, 4 or 8 for 2, 3 or 4 bits.
        Repeat(m, g < 2000 ? (g % 2 ? top : 0) : top / 2 + 1, w);
      }
      m.decode(w[0], w[1], w[2], out);
      hi = std::max(hi, gCodec.STEPSIZE);
      ASSERT_GE(gCodec.STEPSIZE, STEPMIN);
      ASSERT_LE(gCodec.STEPSIZE, limits[m.bits]);
    }
    // Shows that the ceiling was reached and not just respected; the next line does the same for
    // the floor.
    EXPECT_EQ(hi, limits[m.bits]);
    EXPECT_EQ(gCodec.STEPSIZE, STEPMIN);
  }
}

TEST_F(FreshCodec, MarkerWordsAreOrdinaryCodesWhileRecognitionIsOff) {
  for (const Mode& m : kModes) {
    SCOPED_TRACE(testing::Message() << "bits " << m.bits);
    gCallbacks.clear();
    HLDECOMINIT(0, m.bits, Record);
    const CodecState before = gCodec;
    const std::vector<int16_t> expected = DecodeByCodes(m, m.mark, m.mark, m.mark, m.codes);
    gCodec = before;
    int16_t out[24];
    // The marker stands in all three positions at once, so no place in the group may treat it
    // specially.
    const uint32_t r = m.decode(m.mark, m.mark, m.mark, out);
    EXPECT_EQ(Samples(r), m.codes);
    EXPECT_EQ(Words(r), 3u);
    EXPECT_EQ(std::vector<int16_t>(out, out + m.codes), expected);
    EXPECT_TRUE(gCallbacks.empty());
    EXPECT_EQ(gCodec.SLPENDING, 0);
  }
  // 0x23de at 3 bits holds 6, 3, 7, 1, 2 and bit 15 clear.
  FreshProgram();
  HLDECOMINIT(0, 3, SLDUMMY);
  std::vector<int16_t> byCode;
  // From the low end, 0x23de splits into 6, 3, 7, 1 and 2, which ties the marker's value to the
  // order of the codes.
  for (unsigned c : {6u, 3u, 7u, 1u, 2u}) byCode.push_back(HLDECOMONE(STEPTAB3[c], LEVELTAB3[c]));
  FreshProgram();
  HLDECOMINIT(0, 3, SLDUMMY);
  int16_t out[16];
  HLDECOM3BPS(0x23de, 0, 0, out);
  EXPECT_EQ(std::vector<int16_t>(out, out + 5), byCode);
}

// One call of a silence-record sequence and what it must do.
struct Call {
  // The words offered; a call may use fewer than three.
  uint16_t w0, w1, w2;
  unsigned samples;
  unsigned words;
  // 0 cannot stand for no call, since a record may carry a count of 0, as Bits4MarkerInW0 does.
  int callback;  // the count passed, or -1 for no call
  // True after a marker in w2: its count is then the first word of the next call.
  bool pending;  // SLPENDING afterwards
};

struct SilenceCase {
  const char* name;
  int16_t bits;
  // Run in order on one state without a new initialisation, so a pending count passes from one
  // call to the next.
  std::vector<Call> calls;
};

void PrintTo(const SilenceCase& c, std::ostream* os) { *os << c.name; }

// The 3-bit group 0x1234, 0x5678, 0x9abc from a fresh program.
const int16_t kGroup3[16] = {8, 43, -70, -127, -187, -344, 93, -37, 294, -98, -374, 260, -1, 325, 582, 349};

class SilenceRecordTest : public codec_test::FreshCodecP<SilenceCase> {};

TEST_P(SilenceRecordTest, CutsTheGroupResetsAndReportsTheCount) {
  const SilenceCase& c = GetParam();
  const Mode& m = ModeOf(c.bits);
  gCallbacks.clear();
  HLDECOMINIT(1, c.bits, Record);
  // The number of callbacks is followed as well as the last count, so that an extra call is
  // noticed even if it repeats a count.
  size_t expectedCallbacks = 0;
  for (size_t k = 0; k < c.calls.size(); ++k) {
    const Call& call = c.calls[k];
    SCOPED_TRACE(testing::Message() << "call " << k);
    // What the same words give as ordinary codes, from the same state.
    const CodecState before = gCodec;
    // Takes just the samples expected before the cut. The state is put back afterwards, or the
    // group would be decoded from where these codes ended.
    const std::vector<int16_t> asCodes = DecodeByCodes(m, call.w0, call.w1, call.w2, call.samples);
    gCodec = before;
    // One place more than the largest group. The fill value shows below whether the decoder wrote
    // past the samples it reported, including a straddling code that the marker cuts off.
    int16_t out[25];
    std::fill(out, out + 25, int16_t{0x5555});
    const uint32_t r = m.decode(call.w0, call.w1, call.w2, out);
    EXPECT_EQ(Samples(r), call.samples);
    EXPECT_EQ(Words(r), call.words);
    EXPECT_EQ(std::vector<int16_t>(out, out + call.samples), asCodes);
    EXPECT_EQ(out[call.samples], 0x5555) << "wrote past the samples it reported";
    EXPECT_EQ(gCodec.SLPENDING, call.pending ? 1 : 0);
    if (call.callback >= 0) {
      ++expectedCallbacks;
      ASSERT_EQ(gCallbacks.size(), expectedCallbacks);
      EXPECT_EQ(gCallbacks.back(), call.callback);
      // The record reset the adaptive state before the callback ran.
      EXPECT_EQ(gCodec.STEPSIZE, STEPMIN);
      EXPECT_EQ(gCodec.LASTOUT, 0);
      EXPECT_EQ(gCodec.PZINDEX, 0);
      for (int16_t h : gCodec.PZHIST) EXPECT_EQ(h, 0);
    } else {
      EXPECT_EQ(gCallbacks.size(), expectedCallbacks);
    }
  }
  EXPECT_EQ(gCodec.SLENABLE, 1) << "a record does not switch recognition";
}

// A marker in w0 uses two words and leaves w2 to the caller. In w1 it keeps the codes wholly in
// w0, 5 of them at 3 bits, and takes w2 as the count. In w2 it keeps those that end in w1, 10 at 3
// bits, and the next call uses one word. The near markers differ from 0x23de in one bit each, so
// all 16 bits must match.
const SilenceCase kSilenceCases[] = {
    {"Bits3MarkerInW0", 3, {{0x23de, 77, 5, 0, 2, 77, false}}},
    {"Bits3MarkerInW1", 3, {{0x1234, 0x23de, 1000, 5, 3, 1000, false}}},
    {"Bits3MarkerInW2ThenCount", 3,
     {{0x1234, 0x5678, 0x23de, 10, 3, -1, true}, {99, 0x1111, 0x2222, 0, 1, 99, false}}},
    {"Bits3CountWordMayLookLikeAMarker", 3,
     {{0x1234, 0x5678, 0x23de, 10, 3, -1, true}, {0x23de, 0x23de, 7, 0, 1, 0x23de, false},
      {0x23de, 7, 0, 0, 2, 7, false}}},
    {"Bits3DecodingResumesAfterTheRecord", 3,
     {{0x23de, 4, 0x1234, 0, 2, 4, false}, {0x1234, 0x5678, 0x9abc, 16, 3, -1, false}}},
    {"Bits3NearMarkerIsCodes", 3, {{0x23df, 0x23dc, 0xa3de, 16, 3, -1, false}}},
    {"Bits2MarkerInW0", 2, {{0x13ec, 0xffff, 0, 0, 2, 0xffff, false}}},
    {"Bits2MarkerInW1", 2, {{0xabcd, 0x13ec, 12, 8, 3, 12, false}}},
    {"Bits2MarkerInW2ThenCount", 2,
     {{0xabcd, 0x1357, 0x13ec, 16, 3, -1, true}, {3, 0, 0, 0, 1, 3, false}}},
    {"Bits2OtherDepthsMarkerIsCodes", 2, {{0x23de, 0xc11c, 0x23de, 24, 3, -1, false}}},
    {"Bits4MarkerInW0", 4, {{0xc11c, 0, 1, 0, 2, 0, false}}},
    {"Bits4MarkerInW1", 4, {{0xfedc, 0xc11c, 500, 4, 3, 500, false}}},
    {"Bits4MarkerInW2ThenCount", 4,
     {{0xfedc, 0x0123, 0xc11c, 8, 3, -1, true}, {65535, 0xc11c, 0xc11c, 0, 1, 65535, false},
      {0x8888, 0x7777, 0x8888, 12, 3, -1, false}}},
};

INSTANTIATE_TEST_SUITE_P(Decoder, SilenceRecordTest, testing::ValuesIn(kSilenceCases),
                         [](const testing::TestParamInfo<SilenceCase>& info) { return info.param.name; });

// The pinned samples serve as the reference here: 5 remain before a marker in w1 and 10 before one
// in w2.
TEST_F(FreshCodec, SamplesBeforeAMarkerAreThoseOfTheFullGroup) {
  HLDECOMINIT(1, 3, Record);
  int16_t out[16];
  HLDECOM3BPS(0x1234, 0x23de, 1000, out);
  EXPECT_TRUE(std::equal(out, out + 5, kGroup3));
  FreshProgram();
  HLDECOMINIT(1, 3, Record);
  HLDECOM3BPS(0x1234, 0x5678, 0x23de, out);
  EXPECT_TRUE(std::equal(out, out + 10, kGroup3));
}

TEST_F(FreshCodec, BitsOfACutStraddlingCodeAreIgnored) {
  // Bit 15 of w0 starts code 5, which a marker in w1 cuts off; bits 14-15 of
  // w1 start code 10, which a marker in w2 cuts off.
  HLDECOMINIT(1, 3, SLDUMMY);
  int16_t plain[16];
  int16_t withBits[16];
  HLDECOM3BPS(0x1234, 0x23de, 1, plain);
  const CodecState plainState = gCodec;
  FreshProgram();
  HLDECOMINIT(1, 3, SLDUMMY);
  // 0x9234 is 0x1234 with bit 15 set.
  HLDECOM3BPS(0x9234, 0x23de, 1, withBits);
  EXPECT_TRUE(std::equal(plain, plain + 5, withBits));
  // The record has put the step and the history back to their start, so a stray code could show
  // only in the coefficients, which a record keeps.
  EXPECT_TRUE(std::equal(plainState.PZTABLE, plainState.PZTABLE + 8, gCodec.PZTABLE));

  FreshProgram();
  HLDECOMINIT(1, 3, SLDUMMY);
  HLDECOM3BPS(0x1234, 0x1678, 0x23de, plain);
  const CodecState plain2 = gCodec;
  FreshProgram();
  HLDECOMINIT(1, 3, SLDUMMY);
  // 0xd678 is 0x1678 with bits 14 and 15 set.
  HLDECOM3BPS(0x1234, 0xd678, 0x23de, withBits);
  EXPECT_TRUE(std::equal(plain, plain + 10, withBits));
  EXPECT_TRUE(std::equal(plain2.PZTABLE, plain2.PZTABLE + 8, gCodec.PZTABLE));
  EXPECT_EQ(plain2.STEPSIZE, gCodec.STEPSIZE);
}

TEST_F(FreshCodec, PendingCountIsTakenEvenIfRecognitionWasSwitchedOff) {
  gCallbacks.clear();
  HLDECOMINIT(1, 3, Record);
  int16_t out[16];
  HLDECOM3BPS(0x1234, 0x5678, 0x23de, out);
  // Changed directly, so that the rest of the state, with the count still pending, stays as the
  // marker left it.
  gCodec.SLENABLE = 0;
  // 42 must be taken as the count and not as codes: no samples, one word used. Otherwise the rest
  // of the stream would be read one word out of step.
  const uint32_t r = HLDECOM3BPS(42, 0, 0, out);
  EXPECT_EQ(Samples(r), 0u);
  EXPECT_EQ(Words(r), 1u);
  ASSERT_EQ(gCallbacks.size(), 1u);
  EXPECT_EQ(gCallbacks[0], 42);
  EXPECT_EQ(gCodec.SLPENDING, 0);
}

TEST_F(FreshCodec, ARecordKeepsTheCoefficientsOfThePreviousSpeech) {
  HLDECOMINIT(1, 3, SLDUMMY);
  int16_t out[16];
  // Eight groups without a marker move the coefficients away from their starting values.
  for (int g = 0; g < 8; ++g) HLDECOM3BPS(0x9abc, 0x1234, 0x5678, out);
  int16_t coefficients[8];
  std::copy(gCodec.PZTABLE, gCodec.PZTABLE + 8, coefficients);
  HLDECOM3BPS(0x23de, 10, 0, out);
  EXPECT_TRUE(std::equal(coefficients, coefficients + 8, gCodec.PZTABLE));
  HLDECOM3BPS(0x1234, 0x5678, 0x9abc, out);
  const std::vector<int16_t> afterRecord(out, out + 16);
  // Shows that the kept coefficients matter: the same words would otherwise give the samples of a
  // fresh program, and the comparison below would prove little.
  EXPECT_NE(afterRecord, std::vector<int16_t>(kGroup3, kGroup3 + 16));

  // The same as a fresh program that starts from those coefficients.
  FreshProgram();
  // Copied in before HLDECOMINIT, which has to leave them alone. Recognition is off this time,
  // which makes no difference as these words hold no marker.
  std::copy(coefficients, coefficients + 8, gCodec.PZTABLE);
  HLDECOMINIT(0, 3, SLDUMMY);
  HLDECOM3BPS(0x1234, 0x5678, 0x9abc, out);
  EXPECT_EQ(std::vector<int16_t>(out, out + 16), afterRecord);
}

}  // namespace
