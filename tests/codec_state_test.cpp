/*
 * Runs the codec's init and reset calls on the shared gCodec and checks which fields each call
 * clears, sets or leaves alone. Three tests follow one pattern: Dirty puts non-zero values in the
 * state, the call under test runs, and the two Expect helpers check that the adaptive fields are
 * back at their start while the PZTABLE coefficients stay. The last test only reads the version
 * word.
 */
#include "codec/legacy.h"
#include "codec/state.h"

#include <gtest/gtest.h>

#include "tests/codec_fixture.h"

namespace {

using codec_test::FreshCodec;

// Compared by address: it tells a callback that was installed or kept from SLDUMMY, which
// HLCOMINIT puts in.
void OtherCallback(uint16_t) {}

// Leaves every adaptive field non-zero, as a stretch of speech would.
void Dirty() {
  for (int i = 0; i < 8; ++i) {
    gCodec.PZTABLE[i] = static_cast<int16_t>(100 * (i + 1));
    gCodec.PZHIST[i] = static_cast<int16_t>(-50 * (i + 1));
  }
  gCodec.PZINDEX = 5;
  gCodec.STEPSIZE = 900;
  gCodec.LASTOUT = 1234;
  gCodec.LASTDQ = -77;
  gCodec.SLPENDING = 1;
  gCodec.COMSAMPLE = 11;
  gCodec.COMPREV = 22;
  gCodec.COMPRED = 33;
  gCodec.COMCODE = 4;
}

void ExpectAdaptiveStateCleared() {
  for (int16_t h : gCodec.PZHIST) EXPECT_EQ(h, 0);
  EXPECT_EQ(gCodec.PZINDEX, 0);
  // The step size restarts at STEPMIN rather than at zero, so Dirty's 900 must stay different from
  // STEPMIN.
  EXPECT_EQ(gCodec.STEPSIZE, STEPMIN);
  EXPECT_EQ(gCodec.LASTOUT, 0);
  EXPECT_EQ(gCodec.LASTDQ, 0);
  EXPECT_EQ(gCodec.SLPENDING, 0);
}

void ExpectCoefficientsKept() {
  // Recomputes Dirty's formula, 100 up to 800, so the two must change together.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(gCodec.PZTABLE[i], 100 * (i + 1));
}

TEST_F(FreshCodec, ResetClearsAdaptiveStateAndKeepsSettingsAndCoefficients) {
  HLDECOMINIT(1, 4, OtherCallback);
  // Comes after the init, which clears these fields itself.
  Dirty();
  HLDECOMRESET();
  ExpectAdaptiveStateCleared();
  ExpectCoefficientsKept();
  EXPECT_EQ(gCodec.STEPMAX, 11989);
  EXPECT_EQ(gCodec.SLENABLE, 1);
  EXPECT_EQ(gCodec.SLCALLBACK, &OtherCallback);
  // The encoder's words are not the reset's business.
  EXPECT_EQ(gCodec.COMPREV, 22);
}

TEST_F(FreshCodec, DecoderInitSetsLimitRecognitionAndCallback) {
  struct Case {
    int16_t enable;
    int16_t bits;
    uint8_t slenable;
    int16_t stepmax;
  };
  const Case cases[] = {
      {0, 3, 0, 15226},
      {1, 2, 1, 21700},
      {0x7f02, 4, 0x02, 11989},
      {0x0100, 3, 0, 15226},  // only the low byte counts: recognition stays off
      // Not settings the callers pass; the limit would be 0.
      {0, 0, 0, 0},
      {0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "enable " << c.enable << ", bits " << c.bits);
    Dirty();
    HLDECOMINIT(c.enable, c.bits, OtherCallback);
    ExpectAdaptiveStateCleared();
    ExpectCoefficientsKept();
    EXPECT_EQ(gCodec.SLENABLE, c.slenable);
    EXPECT_EQ(gCodec.STEPMAX, c.stepmax);
    EXPECT_EQ(gCodec.SLCALLBACK, &OtherCallback);
  }
}

TEST_F(FreshCodec, EncoderInitTurnsRecognitionOffAndClearsItsWords) {
  const int16_t limits[5] = {0, 0, 21700, 15226, 11989};
  for (int16_t bits = 2; bits <= 4; ++bits) {
    SCOPED_TRACE(testing::Message() << "bits " << bits);
    // Recognition is on and another callback is set beforehand, so the 0 and the SLDUMMY expected
    // below can only come from HLCOMINIT.
    HLDECOMINIT(1, 3, OtherCallback);
    Dirty();
    HLCOMINIT(bits);
    ExpectAdaptiveStateCleared();
    ExpectCoefficientsKept();
    EXPECT_EQ(gCodec.STEPMAX, limits[bits]);
    EXPECT_EQ(gCodec.SLENABLE, 0);
    EXPECT_EQ(gCodec.SLCALLBACK, &SLDUMMY);
    EXPECT_EQ(gCodec.COMSAMPLE, 0);
    EXPECT_EQ(gCodec.COMPREV, 0);
    EXPECT_EQ(gCodec.COMPRED, 0);
    EXPECT_EQ(gCodec.COMCODE, 0);
  }
}

TEST(CodecVersionTest, VersionWordNamesTheFilterVariant) {
#if VCTOOL_LONG_FILTER
  EXPECT_EQ(HLVERADPCM(), 0x151);
#else
  EXPECT_EQ(HLVERADPCM(), 0x150);
#endif
}

}  // namespace
