// Golden behaviour of the four interpolators in this build's filter variant.
#include <gtest/gtest.h>

#include "resample_test_routines.h"

namespace {

using namespace resample_test;

// Checks how many outputs each input yields, which taps an impulse meets, and where constant
// inputs settle, phase by phase. kLong selects the expected values, since the coefficient tables
// differ between the two filter variants.
constexpr bool kLong = VCTOOL_LONG_FILTER;

const Routine& X2 = kInterpolators[0];
const Routine& X3 = kInterpolators[1];
const Routine& X49D32 = kInterpolators[2];
const Routine& X49D16 = kInterpolators[3];

TEST(Interpolators, OutputsPerOneSampleCall) {
  struct Case {
    const Routine& r;
    std::vector<uint16_t> first;
  };
  // The counts fit output k belonging to input floor(k x d / 49): with d = 16, outputs 0 to 3 fall
  // on input 0 and three more on each of the next inputs.
  const Case cases[] = {
      {X2, {2, 2, 2, 2, 2, 2}},
      {X3, {3, 3, 3, 3, 3, 3}},
      {X49D32, {2, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}},
      {X49D16, {4, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    const std::vector<uint16_t> perCall = OutputsPerOneSampleCall(c.r, c.first.size());
    EXPECT_EQ(perCall, c.first) << c.r.name;
  }
}

TEST(Interpolators, EveryWindowOfDInputsGives49Outputs) {
  for (const Routine& r : {X49D32, X49D16}) {
    const std::vector<uint16_t> perCall = OutputsPerOneSampleCall(r, 300);
    for (size_t start = 0; start + r.d <= perCall.size(); ++start) {
      int sum = 0;
      for (int i = 0; i < r.d; ++i) sum += perCall[start + i];
      ASSERT_EQ(sum, 49) << r.name << " from input " << start;
    }
    // At most d distinct phases can remain between calls, for example -31 to 0 for d = 32.
    EXPECT_GE(gConverter.INTERPPHASE, -r.d + 1);
    EXPECT_LE(gConverter.INTERPPHASE, 0);
  }
}

TEST(Interpolators, ImpulseGivesTheHalfTableInPhaseOrder) {
  struct Case {
    const Routine& r;
    bool longFilter;
    std::vector<int16_t> first;
  };
  // Successive outputs step d taps through the prototype, so X49D32 meets taps 0, 32, 64 and
  // X49D16 taps 0, 16, 32, 48, 64; -592 and 594 therefore appear in both. Flooring after the
  // halved input turns a table entry of 500 into 499 but leaves -468 unchanged.
  const Case cases[] = {
      {X2, true, {-468, -483, 499, 516, -536, -556}},
      {X2, false, {-951, -1017, 1091, 1179, -1282, -1404}},
      {X3, true, {-329, -672, -343, 350, 718, 367}},
      {X49D32, true, {-20, -592, 594, 70, -722, 623}},
      {X49D16, true, {-20, -580, -592, -22, 594, 653}},
  };
  for (const Case& c : cases) {
    if (c.longFilter != kLong) continue;
    EXPECT_EQ(ImpulseFirstOutputs(c.r, 40, c.first.size()), c.first) << c.r.name;
  }
}

// The settled output of a constant input, one value per phase of the last
// full period.
std::vector<int16_t> Settled(const Routine& r, int16_t value) {
  HLINTERPINIT();
  // The first 3 x taps inputs flush the zeros of the reset, and the last 2 x d span two full phase
  // periods.
  const std::vector<int16_t> out = FeedOnce(r, std::vector<int16_t>(3 * r.taps + 2 * r.d, value));
  return std::vector<int16_t>(out.end() - r.u, out.end());
}

TEST(Interpolators, X2ConstantFullScaleSettles) {
  // Both phases sum to the same total, 32306 in the long table: 16383 x 32306 / 16384 floors to
  // 32304, while -16384 gives exactly -32306.
  for (int16_t v : Settled(X2, 32767)) EXPECT_EQ(v, kLong ? 32304 : 31845);
  for (int16_t v : Settled(X2, -32768)) EXPECT_EQ(v, kLong ? -32306 : -31847);
}

TEST(Interpolators, ConstantMinusOneSettlesAtMinusTwo) {
  for (const Routine& r : kInterpolators) {
    // Each phase's gain lies between 0.5 and 1, so the halved -1 scales to between -2 and -1 and
    // floors to -2.
    for (int16_t v : Settled(r, -1)) EXPECT_EQ(v, -2) << r.name;
  }
}

// The 3 and 49 phases have slightly different gains; a settled full-scale
// input shows each of them within the band of its filter.
TEST(Interpolators, ConstantFullScaleSettlesWithinGainBand) {
  struct Case {
    const Routine& r;
    double lowLong, highLong, lowShort, highShort;
  };
  const Case cases[] = {
      {X2, 0.986, 0.986, 0.972, 0.972},
      {X3, 0.980, 0.990, 0.960, 0.980},
      {X49D32, 0.980, 0.999, 0.921, 0.958},
      {X49D16, 0.980, 0.999, 0.921, 0.958},
  };
  for (const Case& c : cases) {
    const double low = kLong ? c.lowLong : c.lowShort, high = kLong ? c.highLong : c.highShort;
    const std::vector<int16_t> settled = Settled(c.r, 32767);
    for (int16_t v : settled) {
      // The bands are rounded to three decimals, hence the extra half unit of the last place on
      // both sides.
      EXPECT_GE(v, (low - 0.0005) * 32767) << c.r.name;
      EXPECT_LE(v, (high + 0.0005) * 32767) << c.r.name;
    }
  }
}

}  // namespace
