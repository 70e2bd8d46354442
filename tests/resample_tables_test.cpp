// The converter's coefficient tables of this build's filter variant, by what
// they are: check rows, a checksum of every entry, the frequency response of
// each prototype, the phase rows and their mirror symmetry, gains and
// accumulator headroom.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <span>
#include <vector>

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

// Every entry counts: the sum and the position-weighted sum of each table,
// taken from the tables as generated, change with any single entry.
TEST(Tables, ChecksumsOfEveryEntry) {
  struct Sums {
    const char* name;
    const int16_t* table;
    int words;
    int64_t sum, weighted;  // sum of H[j], sum of (j + 1) H[j]
  };
  const Sums sums[] = {
      {"INTERPTAB2", INTERPTAB2, kLong ? 32 : 16, kLong ? 32306 : 31847, kLong ? 1049910 : 525465},
      {"INTERPTAB3", INTERPTAB3, kLong ? 48 : 24, kLong ? 48501 : 47850, kLong ? 2352182 : 1172320},
      {"INTERPTAB49", INTERPTAB49, kLong ? 784 : 392, kLong ? 792636 : 750585, kLong ? 621808601 : 294597371},
      {"DECIMTAB", DECIMTAB, kLong ? 512 : 256, kLong ? 473370 : 523525, kLong ? 238634358 : 125401935},
      {"DECIMTABHALF", DECIMTABHALF, 16, 31848, 525469},
      {"DECIMTABQRTR", DECIMTABQRTR, 16, 31086, 512878},
  };
  for (const Sums& t : sums) {
    int64_t sum = 0;
    int64_t weighted = 0;
    for (int j = 0; j < t.words; ++j) {
      sum += t.table[j];
      weighted += int64_t{j + 1} * t.table[j];
    }
    EXPECT_EQ(sum, t.sum) << t.name;
    EXPECT_EQ(weighted, t.weighted) << t.name;
  }
}

// |G(f)| of a full prototype sampled at rate, relative to its gain at zero
// frequency.
double RelativeResponse(const std::vector<int32_t>& g, double rate, double f) {
  const double w = 2.0 * std::numbers::pi * f / rate;
  double re = 0.0, im = 0.0, dc = 0.0;
  for (size_t n = 0; n < g.size(); ++n) {
    re += g[n] * std::cos(w * static_cast<double>(n));
    im += g[n] * std::sin(w * static_cast<double>(n));
    dc += g[n];
  }
  return std::hypot(re, im) / dc;
}

double Db(double gain) { return 20.0 * std::log10(gain); }

// Each prototype is a low-pass: half amplitude at its cut-off, a small
// ripple in the passband, a first side lobe some 21 dB down and the further
// ones lower still, all relative to the gain at zero frequency.
TEST(Tables, FrequencyResponseOfEachPrototype) {
  struct Case {
    const Routine& r;
    double rate;      // the prototype's sampling rate, Hz
    double half;      // -6 dB point, Hz
    double passEdge;  // the passband's end, Hz
    double rippleLow, rippleHigh;  // dB
    double firstLobe;              // dB, to +-0.3
    double stopFrom, stopDepth;    // every lobe from stopFrom Hz at least stopDepth dB down
  };
  const Case longCases[] = {
      {kInterpolators[0], 14400, 3600, 2880, -0.15, 0.4, -21.3, 4500, 32.5},
      {kInterpolators[1], 21600, 3600, 2880, -0.15, 0.4, -21.3, 4500, 32.5},
      {kInterpolators[2], 352800, 3600, 2880, -0.15, 0.4, -21.3, 4500, 32.5},
      {kDecimators[0], 352800, 3600, 2880, -0.35, 0.3, -20.5, 4500, 28.0},
      {kDecimators[2], 22050, 5503, 4410, -0.3, 0.65, -21.7, 6900, 28.0},
      {kDecimators[3], 44100, 5516, 4410, -0.15, 1.35, -21.8, 6600, 21.8},
  };
  const Case shortCases[] = {
      {kInterpolators[0], 14400, 3600, 2880, -0.3, 0.65, -21.5, 4500, 27.0},
      {kInterpolators[1], 21600, 3600, 2880, -0.3, 0.65, -21.5, 4500, 27.0},
      {kInterpolators[2], 352800, 3600, 2880, -0.3, 0.65, -21.5, 4500, 27.0},
      {kDecimators[0], 352800, 3588, 2880, -0.75, 0.51, -21.4, 4500, 24.0},
      {kDecimators[2], 22050, 5503, 4410, -0.3, 0.65, -21.7, 6900, 28.0},
      {kDecimators[3], 44100, 5516, 4410, -0.15, 1.35, -21.8, 6600, 21.8},
  };
  for (const Case& c : kLong ? std::span<const Case>(longCases) : std::span<const Case>(shortCases)) {
    SCOPED_TRACE(c.r.name);
    const std::vector<int32_t> g = FullPrototype(c.r);
    const auto at = [&](double f) { return RelativeResponse(g, c.rate, f); };
    // The half-amplitude point, by bisection between the bands.
    double lo = c.passEdge, hi = c.stopFrom;
    for (int i = 0; i < 40; ++i) (at((lo + hi) / 2) > 0.5 ? lo : hi) = (lo + hi) / 2;
    EXPECT_NEAR(lo, c.half, 3.0);

    constexpr double kStep = 5.0;
    const double top = std::min(c.rate / 2, 11025.0);
    double rippleLow = 0.0, rippleHigh = 0.0, stop = -1000.0;
    std::vector<double> above;  // from the half-amplitude point up
    for (double f = 0; f <= top; f += kStep) {
      const double db = Db(at(f));
      if (f <= c.passEdge) {
        rippleLow = std::min(rippleLow, db);
        rippleHigh = std::max(rippleHigh, db);
      }
      if (f > lo) above.push_back(db);
      if (f >= c.stopFrom) stop = std::max(stop, db);
    }
    EXPECT_GE(rippleLow, c.rippleLow);
    EXPECT_LE(rippleHigh, c.rippleHigh);
    // The first side lobe: the peak after the first null above the cut-off.
    size_t i = 0;
    while (i + 1 < above.size() && above[i + 1] < above[i]) ++i;
    while (i + 1 < above.size() && above[i + 1] >= above[i]) ++i;
    EXPECT_NEAR(above[i], c.firstLobe, 0.3);
    EXPECT_LE(stop, -c.stopDepth);
  }
}

// The vector kernels read each output's taps from one row: tap m of row p must
// be g[p + u m] of the full prototype, mirrored half included; and as the
// prototype is symmetric, phase u - 1 - p is phase p read backwards.
TEST(Tables, PhaseRowsRegroupTheFullPrototype) {
  for (const Routine* group : {kInterpolators, kDecimators}) {
    for (int i = 0; i < 4; ++i) {
      const Routine& r = group[i];
      if (r.symmetric) continue;
      const std::vector<int32_t> g = FullPrototype(r);
      for (int p = 0; p < r.u; ++p) {
        for (int m = 0; m < r.taps; ++m) {
          ASSERT_EQ(r.rows[p * r.taps + m], g[p + r.u * m]) << r.name << " phase " << p << " tap " << m;
          ASSERT_EQ(r.rows[p * r.taps + m], r.rows[(r.u - 1 - p) * r.taps + r.taps - 1 - m])
              << r.name << " phase " << p << " tap " << m;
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
