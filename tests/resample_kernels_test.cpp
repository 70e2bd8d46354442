// The kernels of every level against the portable row: for every routine the
// same result per call, the same outputs, nothing written past them, and the
// same converter state after every call, on long streams of random and
// full-scale input cut into random blocks, from a fresh state and from
// arbitrary states that a run can leave behind; and each lane step against
// its scalar counterpart on the edges of its range.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "resample/kernels.h"
#include "resample/legacy.h"
#include "resample_test_routines.h"

namespace {

using namespace resample_test;

constexpr int16_t kSentinel = 0x5a5a;

// Output k of phase p meets taps g[p + u m]; the symmetric filter has one
// phase, g itself.
int16_t Tap(const Routine& r, const std::vector<int32_t>& g, int p, int m) {
  return static_cast<int16_t>(r.symmetric ? g[m] : g[p + r.u * m]);
}

// Segments of different character: uniform noise, full-scale samples of
// random sign, full-scale constants (the settled gain of every phase), near
// silence, and runs whose signs follow one phase's taps so that the sum
// heads for the clamp (or, for DECIMTABHALF, past 32 bits).
std::vector<int16_t> MixedStream(const Routine& r, size_t n, uint32_t seed) {
  const std::vector<int32_t> g = FullPrototype(r);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> kind(0, 4), length(1, 300), any(-32768, 32767), coin(0, 1);
  std::uniform_int_distribution<int> phase(0, (r.symmetric ? 1 : r.u) - 1), tiny(-1, 1);
  std::vector<int16_t> s;
  while (s.size() < n) {
    const int k = kind(rng), len = length(rng);
    const bool up = coin(rng) != 0;
    switch (k) {
      case 0:
        for (int i = 0; i < len; ++i) s.push_back(static_cast<int16_t>(any(rng)));
        break;
      case 1:
        for (int i = 0; i < len; ++i) s.push_back(coin(rng) ? 32767 : -32768);
        break;
      case 2:
        s.insert(s.end(), len, up ? 32767 : -32768);
        break;
      case 3:
        for (int i = 0; i < len; ++i) s.push_back(static_cast<int16_t>(tiny(rng)));
        break;
      default: {
        const int p = phase(rng);
        for (int m = r.taps - 1; m >= 0; --m) s.push_back((Tap(r, g, p, m) >= 0) == up ? 32767 : -32768);
        break;
      }
    }
  }
  s.resize(n);
  return s;
}

// The longest call the contract allows: count is 16-bit, and so is the
// number of outputs it may complete.
size_t LongestCall(const Routine& r) { return std::min<size_t>(65535, 65535 * static_cast<size_t>(r.d) / r.u); }

// Block sizes as callers choose them: the driver's, single samples and
// empty calls, and long ones that take the vector kernels through several
// passes, up to the longest a call may be (count x u / d below 65536).
std::vector<size_t> RandomBlocks(const Routine& r, size_t total, uint32_t seed) {
  const size_t longest = std::min<size_t>(LongestCall(r), 4000);
  const size_t driver[] = {16, 24, 60, 98, 128, 196, 256, 252, 336, 480, 504};
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> pick(0, 9), small(0, 9), medium(1, 700), driverPick(0, 10);
  std::uniform_int_distribution<size_t> large(700, longest);
  std::vector<size_t> blocks;
  for (size_t sum = 0; sum < total;) {
    const int p = pick(rng);
    const size_t b = p < 3 ? small(rng) : p < 6 ? driver[driverPick(rng)] : p < 9 ? medium(rng) : large(rng);
    blocks.push_back(b);
    sum += b;
  }
  return blocks;
}

// A state a run of this routine can leave behind: halved samples in the
// ring, any words past it (they must stay untouched), a position in the
// ring and a phase between calls.
ConverterState ArbitraryState(const Routine& r, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> sample(-16384, 16383), word(-32768, 32767), pos(0, r.taps - 1);
  std::uniform_int_distribution<int> phase(r.symmetric ? -32768 : -r.d + 1, r.symmetric ? 32767 : 0);
  ConverterState s;
  for (int i = 0; i < 64; ++i) s.INTERPLINE[i] = static_cast<int16_t>(i < r.taps ? sample(rng) : word(rng));
  s.INTERPPOS = static_cast<uint16_t>(pos(rng));
  s.INTERPPHASE = static_cast<int16_t>(phase(rng));
  return s;
}

struct Call {
  uint16_t written;
  std::vector<int16_t> room;  // the whole destination, sentinels past the outputs included
  ConverterState after;
};

std::vector<Call> RunAtLevel(const Routine& r, SimdLevel level, const ConverterState& start,
                             const std::vector<int16_t>& input, const std::vector<size_t>& blocks) {
  const ScopedSimdLevel scoped(level);
  EXPECT_TRUE(scoped.selected()) << LevelName(level);
  SCOPED_TRACE(ConverterKernelsOf(level).name);
  gConverter = start;
  std::vector<Call> calls;
  size_t at = 0;
  for (size_t b : blocks) {
    const size_t n = std::min(b, input.size() - at);
    Call c{0, std::vector<int16_t>(Room(r, n), kSentinel), {}};
    c.written = r.run(input.data() + at, c.room.data(), static_cast<uint16_t>(n));
    c.after = gConverter;
    calls.push_back(std::move(c));
    at += n;
  }
  return calls;
}

class ConverterRowTest : public ::testing::TestWithParam<std::tuple<Routine, SimdLevel>> {};

TEST_P(ConverterRowTest, MatchesPortableCallByCall) {
  const auto& [r, level] = GetParam();
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    const std::vector<int16_t> input = MixedStream(r, 30000, seed);
    const std::vector<size_t> blocks = RandomBlocks(r, input.size(), seed + 100);
    ConverterState start{};
    if (seed % 2 == 0) start = ArbitraryState(r, seed + 200);
    const std::vector<Call> expected = RunAtLevel(r, SimdLevel::kPortable, start, input, blocks);
    const std::vector<Call> actual = RunAtLevel(r, level, start, input, blocks);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      const std::string where = "seed " + std::to_string(seed) + ", call " + std::to_string(i) + " of " +
                                std::to_string(blocks[i]) + " samples";
      ASSERT_EQ(actual[i].written, expected[i].written) << where;
      ASSERT_EQ(actual[i].room, expected[i].room) << where;
      ASSERT_EQ(std::memcmp(&actual[i].after, &expected[i].after, sizeof(ConverterState)), 0) << where;
    }
  }
}

// The largest call the contract allows, in one piece.
TEST_P(ConverterRowTest, MatchesPortableOnTheLongestCall) {
  const auto& [r, level] = GetParam();
  const size_t longest = LongestCall(r);
  const std::vector<int16_t> input = MixedStream(r, longest, 42);
  const ConverterState start = ArbitraryState(r, 43);
  const std::vector<Call> expected = RunAtLevel(r, SimdLevel::kPortable, start, input, {longest});
  const std::vector<Call> actual = RunAtLevel(r, level, start, input, {longest});
  ASSERT_EQ(actual[0].written, expected[0].written);
  EXPECT_EQ(actual[0].room, expected[0].room);
  EXPECT_EQ(std::memcmp(&actual[0].after, &expected[0].after, sizeof(ConverterState)), 0);
}

std::vector<std::tuple<Routine, SimdLevel>> VectorCases() {
  std::vector<std::tuple<Routine, SimdLevel>> cases;
  for (SimdLevel level : VectorLevels()) {
    for (const Routine& r : kInterpolators) cases.emplace_back(r, level);
    for (const Routine& r : kDecimators) cases.emplace_back(r, level);
  }
  return cases;
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ConverterRowTest);  // a processor with no vector level
INSTANTIATE_TEST_SUITE_P(Routines, ConverterRowTest, ::testing::ValuesIn(VectorCases()), [](const auto& info) {
  return RoutineName(std::get<0>(info.param)) + "_" + LevelName(std::get<1>(info.param));
});

// ---- Lane steps ------------------------------------------------------------

// Values at the edges of a step's range, and now and then any value between.
class EdgeDraw {
 public:
  EdgeDraw(std::vector<int32_t> edges, int32_t low, int32_t high, uint32_t seed)
      : edges_(std::move(edges)), any_(low, high), rng_(seed) {}
  int32_t operator()() {
    if (rng_() % 4 == 0) return any_(rng_);
    return edges_[rng_() % edges_.size()];
  }

 private:
  std::vector<int32_t> edges_;
  std::uniform_int_distribution<int32_t> any_;
  std::mt19937 rng_;
};

const std::vector<int32_t> kSampleEdges = {-32768, -32767, -16385, -16384, -16383, -2, -1, 0, 1, 2, 16383, 16384, 32766, 32767};

class ConverterLanesTest : public ::testing::TestWithParam<SimdLevel> {
 protected:
  const ConverterLanes& reference() const { return kPortableConverterKernels.lanes; }
  const ConverterLanes& lanes() const { return ConverterKernelsOf(GetParam()).lanes; }
};

TEST_P(ConverterLanesTest, HalvingWritesTheLineNewestLowestAndNothingElse) {
  EdgeDraw sample(kSampleEdges, -32768, 32767, 1);
  for (unsigned n : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 33u, 100u, 512u}) {
    std::vector<int16_t> source(n);
    for (int16_t& x : source) x = static_cast<int16_t>(sample());
    // Guards on both sides of the n words the step may write.
    std::vector<int16_t> want(n + 16, kSentinel);
    std::vector<int16_t> got(n + 16, kSentinel);
    reference().halve(source.data(), want.data() + 8 + n, n);
    lanes().halve(source.data(), got.data() + 8 + n, n);
    EXPECT_EQ(got, want) << n << " samples";
  }
}

TEST_P(ConverterLanesTest, MultiplyAddsSumModulo32Bits) {
  // -32768 x -32768 in both words of a pair is the one multiply-add that
  // wraps; the line never holds -32768, and the sum is taken modulo 2^32.
  const std::vector<int32_t> edges = {-32768, -32767, -16384, -16383, -1, 0, 1, 16383, 32767};
  EdgeDraw value(edges, -32768, 32767, 2);
  const size_t n = edges.size();
  for (size_t round = 0; round < 2000; ++round) {
    // First every pair of edges in all 32 products, then drawn ones.
    int16_t x[32];
    int16_t taps[32];
    const bool uniform = round < n * n;
    for (int m = 0; m < 32; ++m) {
      x[m] = static_cast<int16_t>(uniform ? edges[round % n] : value());
      taps[m] = static_cast<int16_t>(uniform ? edges[round / n] : value());
    }
    ASSERT_EQ(lanes().dot32(x, taps), reference().dot32(x, taps)) << "round " << round;
  }
}

TEST_P(ConverterLanesTest, NarrowingFloorsAndClamps) {
  std::vector<int32_t> edges = {INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1, -1, 0, 1};
  for (int shift : {14, 15}) {
    for (int64_t q : {-32769, -32768, -32767, -1, 0, 1, 32766, 32767, 32768}) {
      for (int64_t r : {int64_t{0}, int64_t{1}, (int64_t{1} << shift) - 1}) {
        const int64_t acc = q * (int64_t{1} << shift) + r;
        if (acc >= INT32_MIN && acc <= INT32_MAX) edges.push_back(static_cast<int32_t>(acc));
      }
    }
  }
  EdgeDraw value(edges, INT32_MIN, INT32_MAX, 3);
  for (size_t round = 0; round < 500; ++round) {
    int32_t acc[8];
    // First every edge, then drawn values.
    for (size_t i = 0; i < 8; ++i) acc[i] = round * 8 + i < edges.size() ? edges[round * 8 + i] : value();
    int16_t want[8], got[8];
    reference().narrow14(acc, want);
    lanes().narrow14(acc, got);
    ASSERT_EQ(std::vector<int16_t>(got, got + 8), std::vector<int16_t>(want, want + 8)) << "shift 14, round " << round;
    reference().narrow15(acc, want);
    lanes().narrow15(acc, got);
    ASSERT_EQ(std::vector<int16_t>(got, got + 8), std::vector<int16_t>(want, want + 8)) << "shift 15, round " << round;
  }
}

TEST_P(ConverterLanesTest, SymmetricSumsPastThirtyTwoBitsClamp) {
  // Halved samples at both ends of their range, coefficients from the
  // half-rate table and at the ends of theirs: pair sums reach -32768 and
  // 32766, sums pass 2^31 in both directions.
  EdgeDraw sample({-16384, -16383, -1, 0, 1, 16382, 16383}, -16384, 16383, 4);
  EdgeDraw coef({-32767, -32766, -1, 0, 1, 32766, 32767}, -32767, 32767, 5);
  int16_t x[32];
  int16_t coefs[16];
  const auto check = [&](const char* what, int round) {
    ASSERT_EQ(lanes().symmetric(x, coefs), reference().symmetric(x, coefs)) << what << ", round " << round;
  };
  for (int sign : {1, -1}) {
    // Every pair at the extreme that follows its coefficient's sign.
    for (int m = 0; m < 16; ++m) {
      coefs[m] = DECIMTABHALF[m];
      const bool up = (DECIMTABHALF[m] >= 0) == (sign > 0);
      x[m] = x[31 - m] = up ? 16383 : -16384;
    }
    check("largest sum", sign);
    for (int m = 0; m < 16; ++m) coefs[m] = static_cast<int16_t>(sign * 32767);
    for (int16_t& v : x) v = -16384;
    check("full-scale coefficients", sign);
  }
  for (int round = 0; round < 2000; ++round) {
    for (int16_t& v : x) v = static_cast<int16_t>(sample());
    for (int16_t& c : coefs) c = static_cast<int16_t>(round % 2 ? coef() : DECIMTABHALF[&c - coefs]);
    check("drawn", round);
  }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ConverterLanesTest);  // a processor with no vector level
INSTANTIATE_TEST_SUITE_P(Levels, ConverterLanesTest, ::testing::ValuesIn(VectorLevels()),
                         [](const auto& info) { return LevelName(info.param); });
}  // namespace
