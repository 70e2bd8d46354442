// The converter's coefficient tables of this build's filter variant: check
// rows, the generating rule recomputed, gains and accumulator headroom.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "resample_test_routines.h"

namespace {

using namespace resample_test;

constexpr bool kLong = VCTOOL_LONG_FILTER;

struct TableCase {
  const char* name;
  const int16_t* table;
  int words;
  std::array<int16_t, 4> first, last;
};

const TableCase kTables[] = {
    {"INTERPTAB2", INTERPTAB2, kLong ? 32 : 16,
     kLong ? std::array<int16_t, 4>{-468, -483, 500, 517} : std::array<int16_t, 4>{-951, -1017, 1092, 1180},
     {-4214, -5900, 9833, 29500}},
    {"INTERPTAB3", INTERPTAB3, kLong ? 48 : 24,
     kLong ? std::array<int16_t, 4>{-329, -672, -343, 351} : std::array<int16_t, 4>{-665, -1390, -727, 763},
     {-4470, 6258, 20860, 31290}},
    {"INTERPTAB49", INTERPTAB49, kLong ? 784 : 392,
     kLong ? std::array<int16_t, 4>{-20, -62, -104, -145} : std::array<int16_t, 4>{-40, -120, -200, -280},
     kLong ? std::array<int16_t, 4>{32492, 32626, 32716, 32761} : std::array<int16_t, 4>{31166, 31295, 31381, 31424}},
    {"DECIMTAB", DECIMTAB, kLong ? 512 : 256,
     kLong ? std::array<int16_t, 4>{580, 573, 563, 551} : std::array<int16_t, 4>{-789, -726, -661, -592},
     kLong ? std::array<int16_t, 4>{19230, 19309, 19362, 19389} : std::array<int16_t, 4>{20556, 20641, 20698, 20726}},
    {"DECIMTABHALF", DECIMTABHALF, 16, {-1002, -963, 1143, 1126}, {-4266, -5847, 9885, 29448}},
    {"DECIMTABQRTR", DECIMTABQRTR, 16, {-549, -1342, -1412, -604}, {2315, 7723, 12833, 15931}},
};

TEST(Tables, CheckRows) {
  for (const TableCase& c : kTables) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(c.table[i], c.first[i]) << c.name << "[" << i << "]";
      EXPECT_EQ(c.table[c.words - 4 + i], c.last[i]) << c.name << "[" << c.words - 4 + i << "]";
    }
  }
}

// Every entry of the generated tables, from the rule evaluated here again.
TEST(Tables, SincTablesFollowTheirRule) {
  struct Rule {
    const char* name;
    const int16_t* table;
    int phases, length;
    double scale;
  };
  const Rule rules[] = {
      {"INTERPTAB2", INTERPTAB2, 2, 2 * kInterpTaps, 32767.0},
      {"INTERPTAB3", INTERPTAB3, 3, 3 * kInterpTaps, 32767.0},
      {"INTERPTAB49", INTERPTAB49, 49, 49 * kInterpTaps, kLong ? 32767.0 : 32767.0 * 47 / 49},
      {"DECIMTAB", DECIMTAB, 49, kLong ? 1024 : 512, kLong ? 32767.0 * 29 / 49 : 32767.0 * 31 / 49},
  };
  for (const Rule& r : rules) {
    for (int j = 0; j < r.length / 2; ++j) {
      const double x = std::numbers::pi * (j - (r.length - 1) / 2.0) / r.phases;
      ASSERT_EQ(r.table[j], static_cast<int16_t>(std::trunc(r.scale * std::sin(x) / x))) << r.name << "[" << j << "]";
    }
  }
}

// The vector kernels read each output's taps from one row: tap m of row p must
// be g[p + u m] of the full prototype, mirrored half included.
TEST(Tables, PhaseRowsRegroupTheFullPrototype) {
  for (const Routine* group : {kInterpolators, kDecimators}) {
    for (int i = 0; i < 4; ++i) {
      const Routine& r = group[i];
      if (r.symmetric) continue;
      const std::vector<int32_t> g = FullPrototype(r);
      for (int p = 0; p < r.u; ++p) {
        for (int m = 0; m < r.taps; ++m) {
          ASSERT_EQ(r.rows[p * r.taps + m], g[p + r.u * m]) << r.name << " phase " << p << " tap " << m;
        }
      }
    }
  }
}

// Gain at zero frequency per phase: the sum of the phase's taps over the
// scale at which the routine weighs them (2^(shift + 1) with the halving).
std::vector<double> PhaseGains(const Routine& r) {
  const std::vector<int32_t> g = FullPrototype(r);
  const int phases = r.symmetric ? 1 : r.u;
  std::vector<double> gains;
  for (int p = 0; p < phases; ++p) {
    int64_t sum = 0;
    for (int m = 0; m < r.taps; ++m) sum += g[r.symmetric ? m : p + r.u * m];
    gains.push_back(static_cast<double>(sum) / std::ldexp(1.0, r.shift + 1));
  }
  return gains;
}

TEST(Tables, GainPerPhaseWithinTheFilterBand) {
  struct Case {
    const Routine& r;
    double lowLong, highLong, lowShort, highShort;
  };
  const Case cases[] = {
      {kInterpolators[0], 0.986, 0.986, 0.972, 0.972}, {kInterpolators[1], 0.980, 0.990, 0.960, 0.980},
      {kInterpolators[2], 0.980, 0.999, 0.921, 0.958}, {kDecimators[0], 0.902, 0.904, 0.989, 1.004},
      {kDecimators[1], 0.902, 0.904, 0.997, 1.000},    {kDecimators[2], 0.972, 0.972, 0.972, 0.972},
      {kDecimators[3], 0.949, 0.949, 0.949, 0.949},
  };
  for (const Case& c : cases) {
    const std::vector<double> gains = PhaseGains(c.r);
    const auto [low, high] = std::minmax_element(gains.begin(), gains.end());
    // The bands are quoted to three decimals.
    EXPECT_GE(*low, (kLong ? c.lowLong : c.lowShort) - 0.0005) << c.r.name;
    EXPECT_LE(*high, (kLong ? c.highLong : c.highShort) + 0.0005) << c.r.name;
  }
}

// The polyphase routines sum in 32 bits, which is exact only while the
// largest possible sum of every phase stays inside that range. The
// symmetric half-rate filter does not, which is why it sums in 64 bits.
TEST(Tables, LargestSumsAgainstThe32BitAccumulator) {
  for (const Routine* group : {kInterpolators, kDecimators}) {
    for (int i = 0; i < 4; ++i) {
      const Routine& r = group[i];
      const std::vector<int32_t> g = FullPrototype(r);
      int64_t largest = 0;
      for (int p = 0; p < (r.symmetric ? 1 : r.u); ++p) {
        int64_t sum = 0;
        for (int m = 0; m < r.taps; ++m) sum += std::abs(g[r.symmetric ? m : p + r.u * m]);
        largest = std::max(largest, sum * 16384);  // halved inputs reach -16384
      }
      if (r.run == HLDECIMBUFHALF22050) {
        EXPECT_GT(largest, INT32_MAX) << r.name;
      } else {
        EXPECT_LE(largest, INT32_MAX) << r.name;
      }
    }
  }
}

}  // namespace
