#include "codec/legacy.h"
#include "codec/predictor.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "codec/state.h"
#include "tests/codec_fixture.h"

namespace {

using codec_test::FreshCodec;
using codec_test::FreshProgram;

int16_t& H(unsigned i) { return gCodec.PZHIST[(gCodec.PZINDEX + i) % 8]; }

void FillRing(int16_t v) {
  for (int16_t& h : gCodec.PZHIST) h = v;
}

void FillCoefficients(int16_t pole, int16_t zero) {
  gCodec.PZTABLE[0] = gCodec.PZTABLE[1] = pole;
  for (int i = 2; i < 8; ++i) gCodec.PZTABLE[i] = zero;
}

TEST_F(FreshCodec, PushKeepsTwoReconstructedValuesAndSixDifferences) {
  PushRing(11, 22);
  EXPECT_EQ(gCodec.PZINDEX, 7);
  EXPECT_EQ(gCodec.PZHIST[7], 11);
  EXPECT_EQ(gCodec.PZHIST[1], 22);
  for (int p : {0, 2, 3, 4, 5, 6}) EXPECT_EQ(gCodec.PZHIST[p], 0) << "position " << p;

  // After sample k: sr(k), sr(k-1), then dq(k) .. dq(k-5).
  FreshProgram();
  for (int k = 1; k <= 13; ++k) PushRing(static_cast<int16_t>(100 + k), static_cast<int16_t>(-k));
  EXPECT_EQ(H(0), 113);
  EXPECT_EQ(H(1), 112);
  for (unsigned i = 2; i < 8; ++i) EXPECT_EQ(H(i), -(13 - static_cast<int>(i - 2))) << "H" << i;
}

TEST_F(FreshCodec, PredictionPairsEachCoefficientWithItsRingEntry) {
  const int16_t c[8] = {12000, -7000, 3000, -2500, 2000, 1500, -1000, 700};
  const int16_t h[8] = {1000, -2000, 37, 400, -500, 61, 7, -8};
  gCodec.PZINDEX = 3;
  for (unsigned i = 0; i < 8; ++i) {
    gCodec.PZTABLE[i] = c[i];
    H(i) = h[i];
  }
  int64_t exact = 5 * 65536;
  for (int i = 0; i < 8; ++i) exact += 2 * int64_t{c[i]} * h[i];
  EXPECT_EQ(XPZCALC(5), exact);
  // The prediction reads the state only.
  EXPECT_EQ(gCodec.PZINDEX, 3);
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(H(i), h[i]);
  EXPECT_EQ(gCodec.PZTABLE[7], 700);
}

TEST_F(FreshCodec, PredictionSaturatesAfterEveryTerm) {
  FillRing(32767);
  FillCoefficients(19636, 9831);
  // The two pole terms alone pass the upper limit; the rest stay there.
  EXPECT_EQ(XPZCALC(0), INT32_MAX);
  EXPECT_EQ(XPZCALC(-32768), INT32_MAX);
  // A negative last term starts from the limited sum, not from the true one.
  gCodec.PZTABLE[7] = -9831;
  EXPECT_EQ(XPZCALC(0), INT32_MAX - 2 * 9831 * 32767);

  FillRing(-32768);
  FillCoefficients(19636, 9831);
  EXPECT_EQ(XPZCALC(-32768), INT32_MIN);
  gCodec.PZTABLE[7] = -9831;
  EXPECT_EQ(XPZCALC(0), INT32_MIN + 2 * 9831 * 32768);
  // On a zero ring the prediction is the start value whatever the coefficients.
  FillRing(0);
  EXPECT_EQ(XPZCALC(-3), -3 * 65536);
}

TEST_F(FreshCodec, UpdateTakesTheSignOfTheRoundedProduct) {
  struct Case {
    int16_t dq;
    int16_t h;
    bool lowers;
  };
  const Case cases[] = {
      {4, 100, false},
      {-4, 100, false},  // -400 rounds to 0 and counts as positive
      {-200, 100, true},
      {-16384, 1, false},  // exactly -0.5 rounds up to 0
      {-16385, 1, true},
      {0, -32768, false},
      {5, 0, false},
      {32767, -32768, true},
      {-32768, -32768, true},  // the product wraps to -32768
      {-32768, 32767, true},
      {-32768, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dq " << c.dq << ", H " << c.h);
    FreshProgram();
    FillRing(c.h);
    PZPRED(c.dq);
    for (int i = 0; i < 8; ++i) {
      const int g = i < 2 ? 393 : 197;
      EXPECT_EQ(gCodec.PZTABLE[i], c.lowers ? -g : g) << "c" << i;
    }
  }
}

TEST_F(FreshCodec, UpdateLeaksTowardsZeroAndUsesEachCoefficientsOwnEntry) {
  FillCoefficients(1000, 1000);
  gCodec.PZINDEX = 5;
  for (unsigned i = 0; i < 8; ++i) H(i) = static_cast<int16_t>(i % 2 ? -100 : 100);
  PZPRED(-200);
  // R(1000, 0.98) = 980; entries of +100 give negative products.
  const int16_t expected[8] = {980 - 393, 980 + 393, 980 - 197, 980 + 197, 980 - 197, 980 + 197, 980 - 197, 980 + 197};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(gCodec.PZTABLE[i], expected[i]) << "c" << i;
  // The update leaves the ring alone.
  EXPECT_EQ(gCodec.PZINDEX, 5);
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(H(i), i % 2 ? -100 : 100);
}

TEST_F(FreshCodec, ZeroRingRaisesEveryCoefficient) {
  PZPRED(0);
  const int16_t first[8] = {393, 393, 197, 197, 197, 197, 197, 197};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(gCodec.PZTABLE[i], first[i]) << "c" << i;
  EXPECT_EQ(XPZCALC(0), 0);
}

TEST_F(FreshCodec, LongRunsOfOneSignSettleOnTheBounds) {
  struct Case {
    int16_t dq;
    int16_t h;
    int16_t pole;
    int16_t zero;
  };
  const Case cases[] = {{100, 100, 19636, 9831}, {-200, 100, -19636, -9831}, {-32768, -32768, -19636, -9831}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dq " << c.dq << ", H " << c.h);
    FreshProgram();
    FillRing(c.h);
    for (int n = 0; n < 2000; ++n) {
      PZPRED(c.dq);
      for (int i = 0; i < 8; ++i) {
        const int bound = i < 2 ? 19636 : 9831;
        ASSERT_LE(gCodec.PZTABLE[i], bound);
        ASSERT_GE(gCodec.PZTABLE[i], -bound);
      }
    }
    for (int i = 0; i < 8; ++i) EXPECT_EQ(gCodec.PZTABLE[i], i < 2 ? c.pole : c.zero) << "c" << i;
    // The bound is a fixed point: starting on the opposite bound comes back.
    FillCoefficients(static_cast<int16_t>(-c.pole), static_cast<int16_t>(-c.zero));
    for (int n = 0; n < 2000; ++n) PZPRED(c.dq);
    EXPECT_EQ(gCodec.PZTABLE[0], c.pole);
    EXPECT_EQ(gCodec.PZTABLE[7], c.zero);
  }
}

}  // namespace
