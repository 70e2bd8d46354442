/*
 * Checks the 16-bit and 32-bit fixed-point primitives against worked values, mostly at the points
 * where a result rounds, wraps or saturates. Each test walks a table of operands and compares the
 * primitive's result with a literal. The tests share no state, so they can run in any order.
 */
#include "codec/fixedpoint.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The fields are 32 bits wide so that one row type holds both 16-bit operands and accumulator
// values. Tests of one-operand functions set b to 0 and ignore it.
struct Case {
  int32_t a;
  int32_t b;
  int32_t expected;
};

// The table values passed through here lie within the 16-bit range, so the narrowing keeps them
// unchanged.
constexpr int16_t I16(int32_t v) { return static_cast<int16_t>(v); }

TEST(FixedPointTest, RoundedProductRoundsHalfUpAndWrapsTheOneOverflow) {
  // The last row sits just below a rounding step: 19636 * 32113 = 630570868, which is 19243 *
  // 32768 plus 16244, and 16244 is short of the half at 16384.
  const Case cases[] = {
      {-32768, -32768, -32768},  // 2^30 >> 15 = 32768 does not fit and wraps
      {-1, 1, 0},
      {16384, 3, 2},    // 1.5 rounds up
      {-16384, 3, -1},  // -1.5 rounds up too
      {16384, 1, 1},    // 0.5 rounds up
      {16383, 1, 0},
      {-16384, 1, 0},   // -0.5 rounds up to 0
      {-16385, 1, -1},
      {32767, 32767, 32766},
      {-32768, 32767, -32767},
      {32767, 32113, 32112},
      {19636, 32113, 19243},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ carries on after a failure, so the trace is what tells which row failed.
    SCOPED_TRACE(testing::Message() << "R(" << c.a << ", " << c.b << ")");
    EXPECT_EQ(fixp::R(I16(c.a), I16(c.b)), c.expected);
    // Swapping the operands must not change the result.
    EXPECT_EQ(fixp::R(I16(c.b), I16(c.a)), c.expected);
  }
}

TEST(FixedPointTest, DoublingAndSumSaturate) {
  // 16383 and -16384 are the last inputs whose double still fits; their outer neighbours are the
  // first to be limited.
  const Case doubling[] = {
      {0, 0, 0}, {16383, 0, 32766}, {16384, 0, 32767}, {-16384, 0, -32768}, {-16385, 0, -32768}, {-32768, 0, -32768},
  };
  for (const Case& c : doubling) {
    SCOPED_TRACE(testing::Message() << "D(" << c.a << ")");
    EXPECT_EQ(fixp::D(I16(c.a)), c.expected);
  }
  const Case sums[] = {
      {32767, 1, 32767}, {32767, 32767, 32767}, {-32768, -1, -32768}, {-32768, -32768, -32768},
      {100, -200, -100}, {32767, -32768, -1},   {32766, 1, 32767},
  };
  for (const Case& c : sums) {
    SCOPED_TRACE(testing::Message() << "AddSat(" << c.a << ", " << c.b << ")");
    EXPECT_EQ(fixp::AddSat(I16(c.a), I16(c.b)), c.expected);
  }
  EXPECT_EQ(fixp::Sat16(70000), 32767);
  EXPECT_EQ(fixp::Sat16(-70000), -32768);
  EXPECT_EQ(fixp::Sat16(-32768), -32768);
}

TEST(FixedPointTest, Q13ScalingSaturatesAtEachDoubling) {
  // The rounded product is doubled twice. For 22389 * 11989 it is 8192, and 4 * 8192 = 32768 is
  // limited to 32767; the negated row gives -8192, and -32768 just fits. Unlimited results are
  // therefore multiples of 4: 14336 * 31 rounds to 14, giving 56.
  const Case cases[] = {
      {22389, 11989, 32767},    // 4-bit top level at the step limit
      {-22389, 11989, -32768},  // exact, not saturated
      {8192, 100, 100},         // 1.0
      {14336, 31, 56},          // 1.75 of the smallest step
      {7373, 31, 28},           // 0.9 of it, before the step floor applies
      {19661, 31, 76},
      {22389, 31, 84},
      {-12370, 21700, -32768},
      {12370, 21700, 32767},
      {16384, 16384, 32767},    // 2.0 * 16384 saturates in the second doubling
      {16384, -16384, -32768},
      {1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "S(" << c.a << ", " << c.b << ")");
    EXPECT_EQ(fixp::S(I16(c.a), I16(c.b)), c.expected);
  }
}

TEST(FixedPointTest, DoubledProductWrapsOnlyForMostNegativeSquare) {
  // Twice (-32768)^2 is 2^31, one more than INT32_MAX; no other pair of 16-bit operands reaches
  // it.
  const Case cases[] = {
      {-32768, -32768, INT32_MIN},
      {32767, 32767, 2147352578},
      {-32768, 32767, -2147418112},
      {3, -4, -24},
      {13107, 1000, 26214000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "T(" << c.a << ", " << c.b << ")");
    EXPECT_EQ(fixp::T(I16(c.a), I16(c.b)), c.expected);
  }
}

TEST(FixedPointTest, AccumulatorLimitsEachAddition) {
  const Case cases[] = {
      {INT32_MAX, 1, INT32_MAX},
      {INT32_MIN, -1, INT32_MIN},
      {INT32_MAX, INT32_MIN, -1},
      {INT32_MIN, INT32_MIN, INT32_MIN},
      {1 << 30, 1 << 30, INT32_MAX},
      {-(1 << 30), -(1 << 30) - 1, INT32_MIN},
      {-(1 << 30), -(1 << 30), INT32_MIN},
      {INT32_MAX, -644265354, 1503218293},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "AccAdd(" << c.a << ", " << c.b << ")");
    EXPECT_EQ(fixp::AccAdd(c.a, c.b), c.expected);
  }
  // A limited sum is a new starting point: a later term brings it back.
  EXPECT_EQ(fixp::AccAdd(fixp::AccAdd(INT32_MAX, 1000), -1000), INT32_MAX - 1000);
}

TEST(FixedPointTest, AccumulatorLoadAndHighHalf) {
  EXPECT_EQ(fixp::AccLoad(-32768), INT32_MIN);
  EXPECT_EQ(fixp::AccLoad(32767), 32767 * 65536);
  EXPECT_EQ(fixp::AccLoad(1), 65536);
  // The high half rounds towards minus infinity, so -65537 gives -2, where a division by 65536
  // would give -1.
  const Case high[] = {
      {65535, 0, 0}, {65536, 0, 1}, {-1, 0, -1}, {-65536, 0, -1}, {-65537, 0, -2},
      {INT32_MAX, 0, 32767}, {INT32_MIN, 0, -32768},
  };
  for (const Case& c : high) {
    SCOPED_TRACE(testing::Message() << "AccHigh(" << c.a << ")");
    EXPECT_EQ(fixp::AccHigh(c.a), c.expected);
  }
}

}  // namespace
