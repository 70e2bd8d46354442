#include "codec/encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "codec/decoder.h"
#include "codec/fixedpoint.h"
#include "codec/legacy.h"
#include "codec/state.h"
#include "tests/codec_fixture.h"
#include "tests/support/signals.h"

namespace {

using codec_test::FreshCodec;
using codec_test::FreshProgram;
using testing_support::SpeechLike;
using testing_support::Noise;

using EncodeOneFn = uint16_t (*)(int16_t);
using EncodeFn = uint32_t (*)(const int16_t*, uint16_t*);
using DecodeFn = uint32_t (*)(uint16_t, uint16_t, uint16_t, int16_t*);

struct Mode {
  int16_t bits;
  EncodeOneFn one;
  EncodeFn frame;
  DecodeFn decode;
  unsigned n;  // samples per frame
  const int16_t* thresholds;
  unsigned k;
  const int16_t* steps;
  const int16_t* levels;
};

const Mode kModes[] = {
    {2, HLCOMONE2BPS, HLCOM2BPS, HLDECOM2BPS, 24, THRESHTAB2, 1, STEPTAB2, LEVELTAB2},
    {3, HLCOMONE3BPS, HLCOM3BPS, HLDECOM3BPS, 16, THRESHTAB3, 3, STEPTAB3, LEVELTAB3},
    {4, HLCOMONE4BPS, HLCOM4BPS, HLDECOM4BPS, 12, THRESHTAB4, 7, STEPTAB4, LEVELTAB4},
};

const Mode& ModeOf(int bits) { return kModes[bits - 2]; }

// Decodes whole groups in a fresh program with recognition off.
std::vector<int16_t> DecodeFresh(const Mode& m, const std::vector<uint16_t>& words) {
  FreshProgram();
  HLDECOMINIT(0, m.bits, SLDUMMY);
  std::vector<int16_t> out;
  for (size_t w = 0; w + 3 <= words.size(); w += 3) {
    int16_t buf[24];
    const uint32_t r = m.decode(words[w], words[w + 1], words[w + 2], buf);
    out.insert(out.end(), buf, buf + (r >> 16));
  }
  return out;
}

struct Vector {
  const char* name;
  int16_t bits;
  std::vector<int16_t> input;
  std::vector<uint16_t> codes;  // empty when only the words are known
  std::vector<uint16_t> words;  // empty when only the codes are known
  std::vector<int16_t> decoded;  // empty when not known
};

std::vector<int16_t> Ramp() {
  std::vector<int16_t> x;
  for (int v : {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000})
    x.push_back(static_cast<int16_t>(v));
  return x;
}

std::vector<int16_t> FullScaleJump() {
  std::vector<int16_t> x(6, -32768);
  x.insert(x.end(), 6, 32767);
  return x;
}

const Vector kVectors[] = {
    {"ZerosAt3Bits", 3, std::vector<int16_t>(16, 0), {4, 4, 4, 4, 3, 4, 3, 4, 4, 3, 4, 3, 4, 3, 4, 4},
     {0x3924, 0x1c8e, 0x91c7}, {}},
    {"ZerosAt2Bits", 2, std::vector<int16_t>(24, 0), {}, {0x969a, 0xa5a6, 0xa5a5}, {}},
    {"ZerosAt4Bits", 4, std::vector<int16_t>(12, 0), {}, {0x8888, 0x8878, 0x7887}, {}},
    {"RampAt3Bits", 3, Ramp(), {4, 7, 7, 7, 7, 7, 7, 7, 7, 5, 5, 4, 4, 4, 3, 3}, {0xfffc, 0x6fff, 0x6e49},
     {8, 71, 151, 286, 520, 931, 1663, 2959, 5265, 5329, 5449, 4230, 3644, 3228, 2107, 1162}},
    {"FullScaleJumpAt4Bits", 4, FullScaleJump(), {0, 0, 0, 0, 0, 0, 15, 13, 12, 12, 12, 12}, {}, {}},
};

void PrintTo(const Vector& v, std::ostream* os) { *os << v.name; }

class EncoderVectorTest : public codec_test::FreshCodecP<Vector> {};

TEST_P(EncoderVectorTest, CodesWordsAndDecodedSamples) {
  const Vector& v = GetParam();
  const Mode& m = ModeOf(v.bits);
  ASSERT_EQ(v.input.size(), m.n);

  HLCOMINIT(v.bits);
  std::vector<uint16_t> codes;
  for (int16_t x : v.input) {
    codes.push_back(m.one(x));
    EXPECT_EQ(gCodec.COMCODE, codes.back());
    EXPECT_EQ(gCodec.COMSAMPLE, x);
    EXPECT_EQ(gCodec.COMPREV, x);
  }
  if (!v.codes.empty()) {
    EXPECT_EQ(codes, v.codes);
  }

  FreshProgram();
  HLCOMINIT(v.bits);
  uint16_t words[4] = {0, 0, 0, 0xbeef};
  const uint32_t r = m.frame(v.input.data(), words);
  EXPECT_EQ(r >> 16, 3u);
  EXPECT_EQ(r & 0xffff, m.n);
  EXPECT_EQ(words[3], 0xbeef) << "wrote past three words";
  const std::vector<uint16_t> got(words, words + 3);
  if (!v.words.empty()) {
    EXPECT_EQ(got, v.words);
  }
  // The frame packs the same codes, code j at bit b * j.
  uint64_t g = 0;
  for (unsigned j = 0; j < m.n; ++j) g |= uint64_t{codes[j]} << (v.bits * j);
  EXPECT_EQ(got, (std::vector<uint16_t>{static_cast<uint16_t>(g), static_cast<uint16_t>(g >> 16),
                                        static_cast<uint16_t>(g >> 32)}));

  if (!v.decoded.empty()) {
    EXPECT_EQ(DecodeFresh(m, got), v.decoded);
  }
}

INSTANTIATE_TEST_SUITE_P(Encoder, EncoderVectorTest, testing::ValuesIn(kVectors),
                         [](const testing::TestParamInfo<Vector>& info) { return info.param.name; });

// The thresholds scaled by a step, as literal numbers: at the steps near
// the limits every one of them moves when its table entry changes by one.
struct ScaledThresholds {
  int16_t bits;
  int16_t step;
  std::vector<int32_t> t;  // S(T_j, step), ascending
};

const ScaledThresholds kScaledThresholds[] = {
    {2, 31, {32}},
    {2, 1000, {980}},
    {2, 4321, {4240}},
    {2, 21700, {21300}},
    {3, 31, {16, 32, 56}},
    {3, 1000, {500, 1052, 1748}},
    {3, 4321, {2164, 4536, 7552}},
    {3, 15180, {7600, 15940, 26536}},
    {3, 15224, {7620, 15984, 26612}},
    {4, 31, {8, 16, 24, 36, 44, 56, 76}},
    {4, 1000, {260, 524, 800, 1100, 1436, 1844, 2400}},
    {4, 4321, {1116, 2256, 3456, 4748, 6208, 7968, 10376}},
    {4, 11564, {2984, 6040, 9248, 12708, 16616, 21324, 27768}},
    {4, 11984, {3096, 6260, 9580, 13172, 17220, 22100, 28776}},
    {4, 11988, {3096, 6264, 9584, 13176, 17228, 22104, 28784}},
};

TEST_F(FreshCodec, ErrorEqualToAScaledThresholdTakesTheLargerMagnitude) {
  // On an empty ring with zero coefficients and no previous input the
  // prediction is 0, so the error is the sample itself.
  for (const ScaledThresholds& c : kScaledThresholds) {
    const Mode& m = ModeOf(c.bits);
    ASSERT_EQ(c.t.size(), m.k);
    for (unsigned j = 0; j < m.k; ++j) {
      const int32_t t = c.t[j];
      SCOPED_TRACE(testing::Message() << "bits " << c.bits << ", step " << c.step << ", threshold " << j
                                      << " scaled " << t);
      struct Probe {
        int32_t x;
        unsigned code;
      };
      const Probe probes[] = {
          {t, m.k + j + 2}, {t - 1, m.k + j + 1}, {-t, m.k - 1 - j}, {-(t - 1), m.k - j},
      };
      for (const Probe& p : probes) {
        FreshProgram();
        HLCOMINIT(m.bits);
        gCodec.STEPSIZE = c.step;
        EXPECT_EQ(m.one(static_cast<int16_t>(p.x)), p.code) << "x " << p.x;
      }
    }
  }
}

// What each code does at a step: its quantised difference and the step
// after it, as literal numbers. At these steps a change of one in any step
// multiplier or level shows in one of them; only the 4-bit multiplier 16384
// (2.0) could rise to 16385 unseen, as no step below the limit tells them
// apart.
struct CodeEffects {
  int16_t bits;
  int16_t step;
  std::vector<int16_t> dq;    // S(level of code c, step), by code
  std::vector<int16_t> next;  // the step after code c
};

const CodeEffects kCodeEffects[] = {
    {2, 21584, {-32592, -9772, 9772, 32592}, {21700, 17268, 17268, 21700}},
    {2, 13556, {-20468, -6136, 6136, 20468}, {21688, 10844, 10844, 21688}},
    {2, 13552, {-20464, -6136, 6136, 20464}, {21684, 10844, 10844, 21684}},
    {3, 8692, {-18704, -11680, -6572, -2132, 2132, 6572, 11680, 18704},
     {15212, 10864, 7824, 7824, 7824, 7824, 10864, 15212}},
    {3, 9832, {-21160, -13216, -7432, -2408, 2408, 7432, 13216, 21160},
     {15226, 12292, 8848, 8848, 8848, 8848, 12292, 15226}},
    {3, 8700, {-18724, -11692, -6576, -2132, 2132, 6576, 11692, 18724},
     {15224, 10876, 7832, 7832, 7832, 7832, 10876, 15224}},
    {4, 7336,
     {-20048, -15176, -11884, -9212, -6912, -4820, -2848, -944, 944, 2848, 4820, 6912, 9212, 11868, 15176, 20048},
     {11989, 11989, 11736, 8804, 6604, 6604, 6604, 6604, 6604, 6604, 6604, 6604, 8804, 11736, 11989, 11989}},
    {4, 9952,
     {-27200, -20592, -16124, -12500, -9380, -6536, -3860, -1280, 1280, 3860, 6536, 9380, 12500, 16104, 20592, 27200},
     {11989, 11989, 11989, 11940, 8956, 8956, 8956, 8956, 8956, 8956, 8956, 8956, 11940, 11989, 11989, 11989}},
    {4, 5964,
     {-16300, -12340, -9660, -7492, -5620, -3916, -2316, -764, 764, 2316, 3916, 5620, 7492, 9652, 12340, 16300},
     {11989, 11928, 9544, 7156, 5368, 5368, 5368, 5368, 5368, 5368, 5368, 5368, 7156, 9544, 11928, 11989}},
    {4, 4996,
     {-13656, -10336, -8092, -6276, -4708, -3280, -1940, -640, 640, 1940, 3280, 4708, 6276, 8084, 10336, 13656},
     {11989, 9992, 7992, 5996, 4496, 4496, 4496, 4496, 4496, 4496, 4496, 4496, 5996, 7992, 9992, 11989}},
    {4, 4984,
     {-13620, -10312, -8076, -6260, -4696, -3272, -1936, -640, 640, 1936, 3272, 4696, 6260, 8064, 10312, 13620},
     {11960, 9968, 7976, 5980, 4484, 4484, 4484, 4484, 4484, 4484, 4484, 4484, 5980, 7976, 9968, 11960}},
    {4, 31, {-84, -64, -52, -40, -28, -20, -12, -4, 4, 12, 20, 28, 40, 52, 64, 84},
     {76, 64, 48, 36, 31, 31, 31, 31, 31, 31, 31, 31, 36, 48, 64, 76}},
};

TEST_F(FreshCodec, EveryCodeGivesItsDifferenceAndNextStep) {
  for (const CodeEffects& c : kCodeEffects) {
    const Mode& m = ModeOf(c.bits);
    const unsigned codes = 1u << c.bits;
    ASSERT_EQ(c.dq.size(), codes);
    ASSERT_EQ(c.next.size(), codes);
    // An error in the middle of each code's range of magnitudes, from a
    // fresh state where the error is the sample itself.
    std::vector<int32_t> bounds = {0};
    for (unsigned j = 0; j < m.k; ++j) bounds.push_back(fixp::S(m.thresholds[j], c.step));
    for (unsigned code = 0; code < codes; ++code) {
      const unsigned mag = code > m.k ? code - m.k : m.k + 1 - code;  // 1 .. K + 1
      const int32_t inside = mag <= m.k ? (bounds[mag - 1] + bounds[mag]) / 2 : bounds[m.k] + 1;
      const int32_t x = code > m.k ? inside : -std::max(inside, int32_t{1});
      SCOPED_TRACE(testing::Message() << "bits " << c.bits << ", step " << c.step << ", code " << code << ", x " << x);
      FreshProgram();
      HLCOMINIT(c.bits);
      gCodec.STEPSIZE = c.step;
      ASSERT_EQ(m.one(static_cast<int16_t>(x)), code);
      EXPECT_EQ(gCodec.PZHIST[(gCodec.PZINDEX + 2) % 8], c.dq[code]) << "dq";
      EXPECT_EQ(gCodec.STEPSIZE, c.next[code]) << "next step";
    }
  }
}

TEST_F(FreshCodec, FirstSampleCodesAtTheSmallestStep) {
  // Scaled by step 31 the 3-bit thresholds are 16, 32 and 56.
  struct Case {
    int16_t bits;
    int16_t x;
    uint16_t code;
  };
  const Case cases[] = {
      {3, 0, 4},   {3, 15, 4},   {3, 16, 5},   {3, 32, 6},     {3, 55, 6},      {3, 56, 7},  {3, -1, 3},
      {3, -16, 2}, {3, -56, 0},  {3, 32767, 7}, {3, -32768, 0}, {2, 0, 2},      {2, -1, 1},  {2, 31, 2},
      {2, 32, 3},  {2, -32, 0},  {4, 0, 8},    {4, -1, 7},     {4, 32767, 15}, {4, -32768, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bits " << c.bits << ", x " << c.x);
    FreshProgram();
    HLCOMINIT(c.bits);
    EXPECT_EQ(ModeOf(c.bits).one(c.x), c.code);
  }
}

TEST_F(FreshCodec, SaturatedPredictionReconstructsDifferentlyOnEachSide) {
  // Every partial sum of this prediction hits the upper limit, so its high
  // half is 32767. The encoder adds dq to that as a 16-bit sum; the decoder
  // starts its accumulator from dq and saturates back up to 32767.
  const auto setUp = [] {
    FreshProgram();
    HLCOMINIT(3);
    for (int i = 0; i < 8; ++i) {
      gCodec.PZTABLE[i] = static_cast<int16_t>(i < 2 ? 19636 : 9831);
      gCodec.PZHIST[i] = 32767;
    }
  };
  setUp();
  EXPECT_EQ(HLCOMONE3BPS(0), 0u);  // error -32767: the largest negative code
  EXPECT_EQ(gCodec.COMPRED, 32767);
  EXPECT_EQ(gCodec.PZHIST[gCodec.PZINDEX], 32767 - 68);
  EXPECT_EQ(gCodec.PZHIST[(gCodec.PZINDEX + 2) % 8], -68);

  setUp();
  HLDECOMONE(STEPTAB3[0], LEVELTAB3[0]);
  EXPECT_EQ(gCodec.LASTDQ, -68);
  EXPECT_EQ(gCodec.PZHIST[gCodec.PZINDEX], 32767);
}

// True when a partial sum of the prediction, from start 0 (the encoder) or
// from dq (the decoder), leaves the accumulator range on the given state.
bool PredictionSaturates(const CodecState& s, int16_t dq) {
  for (int64_t start : {int64_t{0}, int64_t{dq}}) {
    int64_t acc = start * 65536;
    for (int i = 0; i < 8; ++i) {
      acc += 2 * int64_t{s.PZTABLE[i]} * s.PZHIST[(s.PZINDEX + i) % 8];
      if (acc > INT32_MAX || acc < INT32_MIN) return true;
    }
  }
  return false;
}

struct Stream {
  const char* name;
  std::vector<int16_t> samples;
  bool mayClip;  // the prediction may saturate and the two sides part
};

// Encodes sample by sample, then decodes the codes in a fresh program, and
// compares the reconstructed value each side pushed into its ring.
void CheckLockstep(const Mode& m, const Stream& s) {
  FreshProgram();
  HLCOMINIT(m.bits);
  std::vector<uint16_t> codes;
  std::vector<int16_t> encSr;
  for (int16_t x : s.samples) {
    codes.push_back(m.one(x));
    encSr.push_back(gCodec.PZHIST[gCodec.PZINDEX]);
    ASSERT_GE(gCodec.STEPSIZE, STEPMIN);
    ASSERT_LE(gCodec.STEPSIZE, gCodec.STEPMAX);
  }
  const CodecState encoderEnd = gCodec;

  FreshProgram();
  HLDECOMINIT(0, m.bits, SLDUMMY);
  size_t compared = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    const CodecState before = gCodec;
    HLDECOMONE(m.steps[codes[i]], m.levels[codes[i]]);
    ASSERT_GE(gCodec.STEPSIZE, STEPMIN);
    ASSERT_LE(gCodec.STEPSIZE, gCodec.STEPMAX);
    const bool same = gCodec.PZHIST[gCodec.PZINDEX] == encSr[i];
    if (PredictionSaturates(before, gCodec.LASTDQ)) {
      // The two sums may legitimately differ here; once they do, the two
      // sides run on different histories and nothing more can be compared.
      if (!same) break;
      continue;
    }
    ASSERT_TRUE(same) << "sample " << i << ": encoder " << encSr[i] << ", decoder " << gCodec.PZHIST[gCodec.PZINDEX];
    ++compared;
  }
  if (!s.mayClip) {
    EXPECT_EQ(compared, codes.size()) << "the prediction saturated on a moderate signal";
    EXPECT_TRUE(std::equal(encoderEnd.PZTABLE, encoderEnd.PZTABLE + 8, gCodec.PZTABLE));
    EXPECT_TRUE(std::equal(encoderEnd.PZHIST, encoderEnd.PZHIST + 8, gCodec.PZHIST));
    EXPECT_EQ(encoderEnd.STEPSIZE, gCodec.STEPSIZE);
  }
}

TEST_F(FreshCodec, EncoderAndDecoderReconstructInLockstep) {
  const Stream streams[] = {
      {"speech", SpeechLike(20000, 12000.0, 1), false},
      {"quiet speech", SpeechLike(8000, 300.0, 2), false},
      {"loud speech", SpeechLike(8000, 40000.0, 3), true},
      {"white noise", Noise(8000, 4), true},
  };
  for (const Mode& m : kModes) {
    for (const Stream& s : streams) {
      SCOPED_TRACE(testing::Message() << "bits " << m.bits << ", " << s.name);
      CheckLockstep(m, s);
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(FreshCodec, FramesAreTheSameAsSampleBySampleEncoding) {
  const std::vector<int16_t> x = SpeechLike(48 * 50, 15000.0, 5);
  for (const Mode& m : kModes) {
    SCOPED_TRACE(testing::Message() << "bits " << m.bits);
    FreshProgram();
    HLCOMINIT(m.bits);
    std::vector<uint16_t> codes;
    for (int16_t v : x) codes.push_back(m.one(v));
    const CodecState bySample = gCodec;

    FreshProgram();
    HLCOMINIT(m.bits);
    for (size_t f = 0; f < x.size() / m.n; ++f) {
      uint16_t w[3];
      m.frame(x.data() + f * m.n, w);
      const uint64_t g = uint64_t{w[0]} | uint64_t{w[1]} << 16 | uint64_t{w[2]} << 32;
      for (unsigned j = 0; j < m.n; ++j) {
        ASSERT_EQ((g >> (m.bits * j)) & ((1u << m.bits) - 1), codes[f * m.n + j]) << "frame " << f << " code " << j;
      }
    }
    EXPECT_EQ(0, std::memcmp(&bySample.PZTABLE, &gCodec.PZTABLE, sizeof gCodec.PZTABLE));
    EXPECT_EQ(bySample.COMPREV, gCodec.COMPREV);
  }
}

// Signal-to-noise ratio in dB of the decoded stream against the input.
double SnrDb(const std::vector<int16_t>& in, const std::vector<int16_t>& out) {
  double sig = 0.0;
  double err = 0.0;
  for (size_t i = 0; i < in.size(); ++i) {
    const double x = in[i];
    const double d = x - out[i];
    sig += x * x;
    err += d * d;
  }
  return 10.0 * std::log10(sig / err);
}

TEST_F(FreshCodec, DecodedSpeechFollowsTheInput) {
  // More bits, less noise. The floors sit some 5 dB below what the codec
  // reaches on this signal, far above what a broken stage of the loop gives.
  struct Case {
    int16_t bits;
    double minSnr;
  };
  const Case cases[] = {{2, 12.0}, {3, 18.0}, {4, 23.0}};
  const std::vector<int16_t> x = SpeechLike(7200 * 3, 12000.0, 6);
  double previous = 0.0;
  for (const Case& c : cases) {
    const Mode& m = ModeOf(c.bits);
    FreshProgram();
    HLCOMINIT(c.bits);
    std::vector<uint16_t> words;
    for (size_t f = 0; f + m.n <= x.size(); f += m.n) {
      uint16_t w[3];
      m.frame(x.data() + f, w);
      words.insert(words.end(), w, w + 3);
    }
    const std::vector<int16_t> y = DecodeFresh(m, words);
    ASSERT_EQ(y.size(), x.size() / m.n * m.n);
    const double snr = SnrDb(std::vector<int16_t>(x.begin(), x.begin() + static_cast<long>(y.size())), y);
    SCOPED_TRACE(testing::Message() << "bits " << c.bits << ", SNR " << snr << " dB");
    EXPECT_GT(snr, c.minSnr);
    EXPECT_GT(snr, previous);
    previous = snr;
  }
}

}  // namespace
