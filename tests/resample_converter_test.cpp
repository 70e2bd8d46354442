// The contract every converter routine keeps, checked for all eight of them
// at every level this processor runs, and the converter state's
// initialisation and silence test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "resample_test_routines.h"

namespace {

using namespace resample_test;

class RoutineTest : public ::testing::TestWithParam<std::tuple<Routine, SimdLevel>> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(level_.selected());
    HLINTERPINIT();
  }
  const Routine& routine() const { return std::get<0>(GetParam()); }

 private:
  ScopedSimdLevel level_{std::get<1>(GetParam())};
};

std::string RoutineLevelName(const ::testing::TestParamInfo<RoutineTest::ParamType>& info) {
  return RoutineName(std::get<0>(info.param)) + "_" + LevelName(std::get<1>(info.param));
}

// Outputs written after the first n inputs since initialisation.
int64_t OutputsAfter(const Routine& r, int64_t n) {
  if (!r.symmetric) return (n * r.u + r.d - 1) / r.d;  // one output per k with floor(d k / u) < n
  return r.d == 2 ? (n + 1) / 2 : n / 4;               // counter values odd / multiples of 4
}

TEST_P(RoutineTest, MatchesDirectEvaluationOnRandomStream) {
  const Routine& r = routine();
  const std::vector<int16_t> input = Noise(5000, 11);
  const std::vector<int16_t> expected = Reference(r, input);
  ASSERT_EQ(static_cast<int64_t>(expected.size()), OutputsAfter(r, 5000));
  EXPECT_EQ(FeedOnce(r, input), expected);
}

// The ring discipline: each store moves the position one down, so the
// newest sample sits at INTERPPOS and older ones follow it, wrapping; words
// past the routine's ring stay untouched.
TEST_P(RoutineTest, LineHoldsTheNewestHalvedSamples) {
  const Routine& r = routine();
  for (size_t n : {size_t{3}, size_t{1001}}) {
    HLINTERPINIT();
    const std::vector<int16_t> input = Noise(n, 17);
    FeedOnce(r, input);
    const size_t ringMask = r.taps - 1;
    ASSERT_EQ(gConverter.INTERPPOS, (r.taps - n % r.taps) % r.taps) << n;
    for (size_t m = 0; m < static_cast<size_t>(r.taps); ++m) {
      const int16_t expected = m < n ? input[n - 1 - m] >> 1 : 0;
      EXPECT_EQ(gConverter.INTERPLINE[(gConverter.INTERPPOS + m) & ringMask], expected)
          << n << " inputs, x[" << m << "]";
    }
    for (int i = r.taps; i < 64; ++i) EXPECT_EQ(gConverter.INTERPLINE[i], 0) << "word " << i;
  }
}

TEST_P(RoutineTest, BlockSplittingDoesNotChangeOutput) {
  const Routine& r = routine();
  const std::vector<int16_t> input = Noise(6000, 23);
  const std::vector<int16_t> whole = FeedOnce(r, input);
  const ConverterState after = gConverter;
  for (uint32_t seed : {1u, 2u, 3u}) {
    std::mt19937 rng(seed);
    // Mostly short blocks, zero and one included, with the odd long one.
    std::uniform_int_distribution<int> small(0, 5), large(0, 400), pick(0, 3);
    std::vector<size_t> blocks;
    for (size_t total = 0; total < input.size();) {
      blocks.push_back(pick(rng) == 0 ? large(rng) : small(rng));
      total += blocks.back();
    }
    HLINTERPINIT();
    EXPECT_EQ(Feed(r, input, blocks), whole) << "seed " << seed;
    // The line left behind is the same too, as a later caller may inspect it.
    EXPECT_EQ(std::memcmp(&after, &gConverter, sizeof after), 0) << "seed " << seed;
  }
}

TEST_P(RoutineTest, ZeroCountReadsWritesAndChangesNothing) {
  const Routine& r = routine();
  const std::vector<int16_t> input = Noise(37, 5);
  FeedOnce(r, input);
  const ConverterState before = gConverter;
  int16_t room[4] = {7, 7, 7, 7};
  EXPECT_EQ(r.run(nullptr, room, 0), 0);
  EXPECT_EQ(std::memcmp(&before, &gConverter, sizeof before), 0);
  EXPECT_EQ(room[0], 7);
}

TEST_P(RoutineTest, OneSampleCallsFollowTheRatio) {
  const Routine& r = routine();
  const std::vector<int16_t> input = Noise(400, 9);
  std::vector<uint16_t> perCall;
  Feed(r, input, std::vector<size_t>(input.size(), 1), &perCall);
  int64_t written = 0;
  for (int64_t n = 1; n <= 400; ++n) {
    written += perCall[n - 1];
    ASSERT_EQ(written, OutputsAfter(r, n)) << "after input " << n;
  }
  // The phase accumulator is what carries the position within the ratio.
  if (r.symmetric) {
    EXPECT_EQ(gConverter.INTERPPHASE, 400);
  } else {
    EXPECT_EQ(gConverter.INTERPPHASE, r.u * 400 - r.d * written);
  }
}

// Full-scale inputs whose signs follow the coefficients an output meets drive
// it beyond the 16-bit range; it must clamp, not wrap, for every phase.
TEST_P(RoutineTest, FullScaleFollowingCoefficientSignsClamps) {
  const Routine& r = routine();
  const std::vector<int32_t> g = FullPrototype(r);
  const int phases = r.symmetric ? 1 : r.u;
  int clampedPhases = 0;
  for (int p = 0; p < phases; ++p) {
    // The first output k of phase p with a full line behind it.
    int64_t k = 0, n = 0;
    if (r.symmetric) {
      for (n = r.taps - 1; OutputsAfter(r, n + 1) == OutputsAfter(r, n); ++n) {
      }
      k = OutputsAfter(r, n);
    } else {
      for (k = 0; (r.d * k) % r.u != p || r.d * k / r.u < r.taps - 1; ++k) {
      }
      n = r.d * k / r.u;
    }
    const auto tap = [&](int m) { return r.symmetric ? g[m] : g[p + r.u * m]; };
    int64_t bound = 0;
    for (int m = 0; m < r.taps; ++m) bound += std::abs(tap(m)) * int64_t{16383};
    if (bound <= (int64_t{32767} << r.shift)) continue;
    ++clampedPhases;
    for (int sign : {1, -1}) {
      std::vector<int16_t> input(n + 1, 0);
      for (int m = 0; m < r.taps; ++m) input[n - m] = tap(m) * sign >= 0 ? 32767 : -32768;
      HLINTERPINIT();
      const std::vector<int16_t> out = FeedOnce(r, input);
      ASSERT_GT(out.size(), static_cast<size_t>(k));
      EXPECT_EQ(out[k], sign > 0 ? 32767 : -32768) << "phase " << p;
    }
  }
  EXPECT_GT(clampedPhases, 0);
}

TEST_P(RoutineTest, ConstantOneIsStoredAsZero) {
  const Routine& r = routine();
  const std::vector<int16_t> ones(300, 1);
  for (int16_t out : FeedOnce(r, ones)) ASSERT_EQ(out, 0);
  EXPECT_EQ(HLINTERPCHECK(), 0);
}

INSTANTIATE_TEST_SUITE_P(Interpolators, RoutineTest,
                         ::testing::Combine(::testing::ValuesIn(kInterpolators), ::testing::ValuesIn(RunnableLevels())),
                         RoutineLevelName);
INSTANTIATE_TEST_SUITE_P(Decimators, RoutineTest,
                         ::testing::Combine(::testing::ValuesIn(kDecimators), ::testing::ValuesIn(RunnableLevels())),
                         RoutineLevelName);

TEST(ConverterState, InitClearsLinePositionAndPhase) {
  for (int16_t& w : gConverter.INTERPLINE) w = -5;
  gConverter.INTERPPOS = 17;
  gConverter.INTERPPHASE = -12;
  HLINTERPINIT();
  for (int16_t w : gConverter.INTERPLINE) ASSERT_EQ(w, 0);
  EXPECT_EQ(gConverter.INTERPPOS, 0);
  EXPECT_EQ(gConverter.INTERPPHASE, 0);

  gConverter.INTERPLINE[63] = 3;
  gConverter.INTERPPOS = 2;
  gConverter.INTERPPHASE = 9;
  HLDECIMINIT();
  EXPECT_EQ(gConverter.INTERPLINE[63], 0);
  EXPECT_EQ(gConverter.INTERPPOS, 0);
  EXPECT_EQ(gConverter.INTERPPHASE, 0);
}

TEST(ConverterState, CheckCountsWordsAfterFirstNonZero) {
  struct Case {
    std::vector<int> nonZero;
    uint16_t expected;
  };
  const Case cases[] = {{{}, 0}, {{0}, 63}, {{63}, 0}, {{31}, 32}, {{15}, 48}, {{40, 2}, 61}, {{5, 50}, 58}};
  for (const Case& c : cases) {
    HLINTERPINIT();
    for (int i : c.nonZero) gConverter.INTERPLINE[i] = static_cast<int16_t>(-1 - i);
    EXPECT_EQ(HLINTERPCHECK(), c.expected) << "first non-zero set: " << (c.nonZero.empty() ? -1 : c.nonZero[0]);
  }
}

class InterpolatorCheckTest : public ::testing::TestWithParam<Routine> {};

TEST_P(InterpolatorCheckTest, SeesSignalOnlyWhenTheRingHoldsIt) {
  const Routine& r = GetParam();
  HLINTERPINIT();
  EXPECT_EQ(HLINTERPCHECK(), 0);
  const int16_t quiet[] = {1, 0, 1, 1, 0, 1};
  int16_t room[64];
  r.run(quiet, room, 6);
  EXPECT_EQ(HLINTERPCHECK(), 0);

  HLINTERPINIT();
  const int16_t minusOne = -1;
  r.run(&minusOne, room, 1);
  EXPECT_EQ(HLINTERPCHECK(), VCTOOL_LONG_FILTER ? 32 : 48);
}

INSTANTIATE_TEST_SUITE_P(Interpolators, InterpolatorCheckTest, ::testing::ValuesIn(kInterpolators),
                         [](const auto& info) { return RoutineName(info.param); });

// A caller expanding silence may write the zeros itself while the check says
// the line is silent: x2 and x3 then give exactly u zeros per input.
TEST(ConverterState, SilentLineGivesOnlyZerosAtIntegerRatios) {
  for (const Routine& r : {kInterpolators[0], kInterpolators[1]}) {
    HLINTERPINIT();
    const std::vector<int16_t> start = {1, 0, 1};
    FeedOnce(r, start);
    ASSERT_EQ(HLINTERPCHECK(), 0);
    const std::vector<int16_t> zeros(50, 0);
    std::vector<int16_t> room(200, 99);
    EXPECT_EQ(r.run(zeros.data(), room.data(), 50), 50 * r.u) << r.name;
    for (int i = 0; i < 50 * r.u; ++i) ASSERT_EQ(room[i], 0) << r.name;
    EXPECT_EQ(HLINTERPCHECK(), 0);
    EXPECT_EQ(gConverter.INTERPPHASE, 0);
  }
}

}  // namespace
