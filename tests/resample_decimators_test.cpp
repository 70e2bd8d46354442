// Golden behaviour of the four decimators in this build's filter variant, and
// the input counter of the symmetric ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "resample_test_routines.h"

namespace {

using namespace resample_test;

// Feeds the decimators impulses, constants, noise and worst-case signs, and checks output counts,
// values and the phase left in gConverter. That state is global and carries over between calls, so
// a test resets it before a run whose result depends on a fresh start. kLong selects the expected
// values where the polyphase results differ by filter variant; the symmetric routines expect the
// same numbers in both.
constexpr bool kLong = VCTOOL_LONG_FILTER;

// These names bind by position, so reordering kDecimators would silently pair routines with the
// wrong expected values.
const Routine& From11025 = kDecimators[0];
const Routine& From22050 = kDecimators[1];
const Routine& Half = kDecimators[2];
const Routine& Quarter = kDecimators[3];

TEST(Decimators, OutputsPerOneSampleCall) {
  struct Case {
    const Routine& r;
    std::vector<uint16_t> first;
  };
  // The polyphase patterns fit output k falling due at input floor(49k / u): with u = 32 that is
  // inputs 0, 1, 3, 4, and with u = 16 inputs 0, 3, 6.
  const Case cases[] = {
      {From11025, {1, 1, 0, 1, 1, 0}},
      {From22050, {1, 0, 0, 1, 0, 0}},
      {Half, {1, 0, 1, 0, 1, 0}},
      {Quarter, {0, 0, 0, 1, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(OutputsPerOneSampleCall(c.r, c.first.size()), c.first) << c.r.name;
}

TEST(Decimators, EveryWindowOf49InputsGivesUOutputs) {
  for (const Routine& r : {From11025, From22050}) {
    const std::vector<uint16_t> perCall = OutputsPerOneSampleCall(r, 400);
    // The window slides over every start, so a rate that is right only on average, or only from
    // the reset phase, still fails.
    for (size_t start = 0; start + 49 <= perCall.size(); ++start) {
      int sum = 0;
      for (int i = 0; i < 49; ++i) sum += perCall[start + i];
      ASSERT_EQ(sum, r.u) << r.name << " from input " << start;
    }
    EXPECT_GE(gConverter.INTERPPHASE, -48);
    EXPECT_LE(gConverter.INTERPPHASE, 0);
  }
}

TEST(Decimators, QuarterCarriesItsCountAcrossCalls) {
  HLDECIMINIT();
  const int16_t in[4] = {1000, -2000, 3000, -4000};
  int16_t out[4];
  // Three inputs complete nothing, and the fourth completes an output only if the count survives,
  // so there must be no reset between these two calls.
  EXPECT_EQ(HLDECIMBUFQRTR44100(in, out, 3), 0);
  EXPECT_EQ(HLDECIMBUFQRTR44100(in + 3, out, 1), 1);
}

TEST(Decimators, ImpulseFirstOutputs) {
  struct Case {
    const Routine& r;
    bool longFilter;
    std::vector<int16_t> first;
  };
  // Half meets every second tap and Quarter every fourth, at half weight: DECIMTABHALF[2] = 1143
  // gives 571, and DECIMTABQRTR[3] = -604 gives -302.
  const Case cases[] = {
      {From11025, true, {579, -641, 717, -814, 940, -1114}},
      {From11025, false, {-789, 975, -1279, 1857, -3388, 19197}},
      {From22050, true, {289, -321, 358, -407}},
      {From22050, false, {-395, 487, -640, 928}},
      {Half, true, {-501, 571, -667, 801, -1009}},
      {Half, false, {-501, 571, -667, 801, -1009}},
      {Quarter, true, {-302, 451}},
      {Quarter, false, {-302, 451}},
  };
  for (const Case& c : cases) {
    if (c.longFilter != kLong) continue;
    EXPECT_EQ(ImpulseFirstOutputs(c.r, 120, c.first.size()), c.first) << c.r.name;
  }
}

// Settled outputs of a constant input over a whole number of phase periods.
std::vector<int16_t> Settled(const Routine& r, int16_t value) {
  HLDECIMINIT();
  const std::vector<int16_t> out = FeedOnce(r, std::vector<int16_t>(4000, value));
  // A symmetric filter has one phase, so a few outputs suffice; a polyphase one needs u
  // consecutive outputs to show each phase once.
  const size_t keep = r.symmetric ? 8 : r.u;
  return std::vector<int16_t>(out.end() - keep, out.end());
}

TEST(Decimators, SymmetricConstantFullScaleSettles) {
  struct Case {
    const Routine& r;
    int16_t input, settled;
  };
  // The input is halved with a floor, then weighed by twice the table sum over 32768. For Half,
  // 32767 becomes 16383, and 16383 x 63696 / 32768 floors to 31846; -1 stays -1 and floors from
  // -1.94 to -2, while 1 becomes 0.
  const Case cases[] = {
      {Half, 32767, 31846}, {Quarter, 32767, 31084}, {Half, -32768, -31848}, {Quarter, -32768, -31086},
      {Half, -1, -2},       {Quarter, -1, -2},       {Half, 1, 0},           {Quarter, 1, 0},
  };
  for (const Case& c : cases) {
    for (int16_t v : Settled(c.r, c.input)) EXPECT_EQ(v, c.settled) << c.r.name << " input " << c.input;
  }
}

TEST(Decimators, PolyphaseConstantFullScaleSettlesByPhase) {
  const std::vector<int16_t> settled = Settled(From11025, 32767);
  const auto [low, high] = std::minmax_element(settled.begin(), settled.end());
  if (kLong) {
    EXPECT_EQ(*low, 29565);
    EXPECT_EQ(*high, 29615);
  } else {
    // Phases whose coefficients sum past 32768 reach the clamp; none wraps.
    EXPECT_EQ(*high, 32767);
    EXPECT_GE(*low, 0.989 * 32767 - 20);
    EXPECT_LT(*low, 32767);
  }
  for (int16_t v : Settled(From22050, 32767)) {
    // The gains are rounded to three decimals, which is worth up to 16 units at full scale; the
    // margin of 20 also covers the flooring.
    EXPECT_GE(v, (kLong ? 0.902 : 0.997) * 32767 - 20);
    EXPECT_LE(v, (kLong ? 0.904 : 1.000) * 32767 + 20);
  }
}

TEST(Decimators, PolyphaseConstantMinusOneSettles) {
  const std::vector<int16_t> settled = Settled(From11025, -1);
  const std::set<int16_t> values(settled.begin(), settled.end());
  // A halved -1 is still -1, so the output is minus twice the phase's gain, floored. Gains below 1
  // give -2, and the short filter's phases with a gain above 1 give -3.
  const std::set<int16_t> expected = kLong ? std::set<int16_t>{-2} : std::set<int16_t>{-3, -2};
  EXPECT_EQ(values, expected);
  for (int16_t v : Settled(From22050, -1)) EXPECT_EQ(v, -2);
}

// The counter runs modulo 65536 and passes the values whose signed 16-bit
// reading is negative; outputs must stay exactly every 2nd / 4th input.
TEST(Decimators, SymmetricCounterWrapsWithoutLosingThePattern) {
  // Enough inputs to wrap the counter twice: 140000 - 2 x 65536 leaves 8928, the value expected at
  // the end.
  constexpr size_t kInputs = 140000;
  const std::vector<int16_t> input = Noise(kInputs, 77);
  for (const Routine& r : {Half, Quarter}) {
    HLDECIMINIT();
    std::vector<uint16_t> perCall;
    const std::vector<int16_t> out = Feed(r, input, std::vector<size_t>(kInputs / 256 + 1, 256), &perCall);
    // The last call is left out because only 224 samples remain for it; the full blocks of 256
    // divide evenly by 2 and by 4.
    for (size_t call = 0; call + 1 < perCall.size(); ++call) ASSERT_EQ(perCall[call], 256 / r.d) << r.name;
    EXPECT_EQ(out, Reference(r, input)) << r.name;
    EXPECT_EQ(static_cast<uint16_t>(gConverter.INTERPPHASE), kInputs % 65536) << r.name;
  }
}

TEST(Decimators, SymmetricOneSampleCallsAcrossTheSignBoundary) {
  for (const Routine& r : {Half, Quarter}) {
    HLDECIMINIT();
    gConverter.INTERPPHASE = 32760;  // 8 inputs before the counter reads as negative
    std::vector<uint16_t> perCall;
    Feed(r, std::vector<int16_t>(24, 500), std::vector<size_t>(24, 1), &perCall);
    for (size_t i = 0; i < perCall.size(); ++i) {
      const unsigned counter = 32761 + static_cast<unsigned>(i);
      // The counter is unsigned here on purpose: 32769 read as signed 16-bit is -32767, whose
      // remainder by 2 is -1 in C++, not 1.
      const bool due = r.d == 2 ? counter % 2 == 1 : counter % 4 == 0;
      EXPECT_EQ(perCall[i], due ? 1 : 0) << r.name << " counter " << counter;
    }
  }
}

// Full-scale pairs following the signs of every DECIMTABHALF coefficient sum
// past 32 bits; the output still clamps to the sign of the true sum.
TEST(Decimators, HalfHostileInputClampsInsteadOfWrapping) {
  int64_t largest = 0;
  for (int sign : {1, -1}) {
    // 33 inputs: the 33rd is due (odd count), and x[m] is input 32 - m.
    std::vector<int16_t> input(33, 0);
    int64_t acc = 0;
    for (int m = 0; m < 16; ++m) {
      const int16_t s = DECIMTABHALF[m] * sign > 0 ? 32767 : -32768;
      input[32 - m] = input[1 + m] = s;  // x[m] and x[31 - m] share C[m]
      // The halving is repeated here, so a pair adds 2 x 16383 or 2 x -16384 times its
      // coefficient, and the total is kept in 64 bits because it leaves the 32-bit range.
      acc += int64_t{DECIMTABHALF[m]} * 2 * (s >> 1);
    }
    largest = std::max(largest, acc * sign);
    HLDECIMINIT();
    const std::vector<int16_t> out = FeedOnce(Half, input);
    ASSERT_EQ(out.size(), 17u);
    EXPECT_EQ(out.back(), sign > 0 ? 32767 : -32768);
  }
  // The negative pass gives the larger magnitude, as -16384 then meets the positive coefficients,
  // which outweigh the negative ones. The total exceeds 2^31 = 2147483648, so a 32-bit sum would
  // flip its sign and clamp to the wrong end.
  EXPECT_EQ(largest, 2288544662);
}

}  // namespace
