// The active speech level against its defining properties: a steady tone's
// active level is its RMS level; silence inserted between words keeps the
// active level while the activity factor falls in proportion; scaling to a
// level and measuring again gives that level.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rez/speechlevel.h"
#include "tests/support/signals.h"

namespace {

constexpr int kRate = 7200;

TEST(SpeechLevel, AToneIsActiveThroughoutAtItsRmsLevel) {
  struct Case {
    double hz, peak;
  };
  for (const Case c : {Case{440, 32767}, Case{1000, 8000}, Case{250, 1000}, Case{1440, 100}}) {
    const std::vector<int16_t> tone = testing_support::Tone(3 * kRate, c.hz, kRate, c.peak);
    double sq = 0;
    for (int16_t s : tone) sq += (s / 32768.0) * (s / 32768.0);
    const double rms = 10 * std::log10(sq / tone.size());
    const rez::SpeechLevel level = rez::MeasureSpeechLevel(tone.data(), tone.size(), kRate);
    ASSERT_TRUE(level.activeLevel) << c.hz;
    EXPECT_NEAR(*level.activeLevel, rms, 0.05) << c.hz << " Hz, peak " << c.peak;
    EXPECT_NEAR(*level.activeLevel, 20 * std::log10(c.peak / 32768.0 / std::sqrt(2.0)), 0.05);
    EXPECT_NEAR(*level.longTermLevel, rms, 1e-9);
    EXPECT_GT(level.activityFactor, 0.99);
  }
}

// Words of 0.4 s, 0.3 s apart; then the same words with 1.5 s between them.
std::vector<int16_t> Words(size_t gap) {
  const std::vector<int16_t> speech = testing_support::SpeechLike(8 * kRate, 12000, 5);
  std::vector<int16_t> out;
  const size_t word = kRate * 4 / 10;
  for (size_t at = 0; at + word <= speech.size(); at += word) {
    out.insert(out.end(), speech.begin() + at, speech.begin() + at + word);
    out.insert(out.end(), gap, 0);
  }
  return out;
}

TEST(SpeechLevel, InsertedSilenceKeepsTheActiveLevelAndLowersTheActivity) {
  const std::vector<int16_t> close = Words(kRate * 3 / 10);
  const std::vector<int16_t> apart = Words(kRate * 15 / 10);
  const rez::SpeechLevel a = rez::MeasureSpeechLevel(close.data(), close.size(), kRate);
  const rez::SpeechLevel b = rez::MeasureSpeechLevel(apart.data(), apart.size(), kRate);
  ASSERT_TRUE(a.activeLevel && b.activeLevel);
  EXPECT_NEAR(*a.activeLevel, *b.activeLevel, 0.1);
  // The active samples are the same, so the factor falls as the length grows.
  EXPECT_NEAR(b.activityFactor, a.activityFactor * close.size() / apart.size(), 0.01);
  EXPECT_LT(b.activityFactor, 0.5 * a.activityFactor);
  // The long-term level falls with the length; the active level does not.
  EXPECT_NEAR(*a.longTermLevel - *b.longTermLevel, 10 * std::log10(double(apart.size()) / close.size()), 1e-6);
}

TEST(SpeechLevel, ScalingReachesTheTargetWithinATenthOfADecibel) {
  for (double peak : {2000.0, 12000.0, 30000.0}) {
    for (double target : {-26.0, -20.0, -35.0}) {
      std::vector<int16_t> words = Words(kRate / 2);
      for (int16_t& s : words) s = static_cast<int16_t>(s * peak / 32767);
      const rez::SpeechLevel before = rez::MeasureSpeechLevel(words.data(), words.size(), kRate);
      const uint64_t clipped = rez::ScaleToLevel(words, before, target);
      EXPECT_EQ(clipped, 0u);
      const rez::SpeechLevel after = rez::MeasureSpeechLevel(words.data(), words.size(), kRate);
      ASSERT_TRUE(after.activeLevel);
      EXPECT_NEAR(*after.activeLevel, target, 0.1) << "peak " << peak << ", target " << target;
    }
  }
}

TEST(SpeechLevel, DigitalSilenceHasNoLevelAndIsLeftAsItIs) {
  std::vector<int16_t> silence(kRate, 0);
  const rez::SpeechLevel level = rez::MeasureSpeechLevel(silence.data(), silence.size(), kRate);
  EXPECT_FALSE(level.activeLevel);
  EXPECT_FALSE(level.longTermLevel);
  EXPECT_EQ(rez::ScaleToLevel(silence, level, -26), 0u);
  EXPECT_EQ(silence, std::vector<int16_t>(kRate, 0));
}

TEST(SpeechLevel, WhatIsPushedPastFullScaleIsClippedAndCounted) {
  std::vector<int16_t> tone = testing_support::Tone(kRate, 440, kRate, 16000);
  const rez::SpeechLevel level = rez::MeasureSpeechLevel(tone.data(), tone.size(), kRate);
  // 0 dBov for a sine asks for a peak of 1.41 times full scale.
  const uint64_t clipped = rez::ScaleToLevel(tone, level, 0);
  EXPECT_GT(clipped, tone.size() / 4);
  for (int16_t s : tone) EXPECT_TRUE(s >= -32768 && s <= 32767);
}

}  // namespace
