// The vector paths against the scalar block procedure: for every routine the
// same result per call, the same outputs, nothing written past them, and the
// same converter state after every call, on long streams of random and
// full-scale input cut into random blocks, from a fresh state and from
// arbitrary states that a run can leave behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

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
// empty calls, and long ones that take the vector paths through several
// passes, up to the longest a call may be (count x u / d below 65536).
std::vector<size_t> RandomBlocks(const Routine& r, size_t total, uint32_t seed) {
  const size_t longest = std::min<size_t>(LongestCall(r), 4000);
  const size_t driver[] = {16, 24, 60, 98, 128, 196, 256};
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> pick(0, 9), small(0, 9), medium(1, 700), driverPick(0, 6);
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

std::vector<Call> RunOnPath(const Routine& r, VectorPath path, const ConverterState& start,
                      const std::vector<int16_t>& input, const std::vector<size_t>& blocks) {
  const ScopedPath scoped(path);
  EXPECT_TRUE(scoped.selected()) << PathName(path);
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

class VectorPathTest : public ::testing::TestWithParam<std::tuple<Routine, VectorPath>> {};

TEST_P(VectorPathTest, MatchesScalarCallByCall) {
  const auto& [r, path] = GetParam();
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    const std::vector<int16_t> input = MixedStream(r, 30000, seed);
    const std::vector<size_t> blocks = RandomBlocks(r, input.size(), seed + 100);
    ConverterState start{};
    if (seed % 2 == 0) start = ArbitraryState(r, seed + 200);
    const std::vector<Call> expected = RunOnPath(r, VectorPath::kScalar, start, input, blocks);
    const std::vector<Call> actual = RunOnPath(r, path, start, input, blocks);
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
TEST_P(VectorPathTest, MatchesScalarOnTheLongestCall) {
  const auto& [r, path] = GetParam();
  const size_t longest = LongestCall(r);
  const std::vector<int16_t> input = MixedStream(r, longest, 42);
  const ConverterState start = ArbitraryState(r, 43);
  const std::vector<Call> expected = RunOnPath(r, VectorPath::kScalar, start, input, {longest});
  const std::vector<Call> actual = RunOnPath(r, path, start, input, {longest});
  ASSERT_EQ(actual[0].written, expected[0].written);
  EXPECT_EQ(actual[0].room, expected[0].room);
  EXPECT_EQ(std::memcmp(&actual[0].after, &expected[0].after, sizeof(ConverterState)), 0);
}

std::vector<std::tuple<Routine, VectorPath>> VectorCases() {
  std::vector<std::tuple<Routine, VectorPath>> cases;
  for (VectorPath p : AvailablePaths()) {
    if (p == VectorPath::kScalar) continue;
    for (const Routine& r : kInterpolators) cases.emplace_back(r, p);
    for (const Routine& r : kDecimators) cases.emplace_back(r, p);
  }
  return cases;
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(VectorPathTest);  // a processor with no vector path
INSTANTIATE_TEST_SUITE_P(Routines, VectorPathTest, ::testing::ValuesIn(VectorCases()), [](const auto& info) {
  return RoutineName(std::get<0>(info.param)) + "_" + PathName(std::get<1>(info.param));
});

// Start-up must pick the widest path; a build that silently stays scalar
// loses the speed without failing any equivalence test.
TEST(VectorPath, StartUpSelectsTheWidestPath) {
  EXPECT_EQ(resample_detail::gVectorPath, resample_detail::BESTVECTORPATH());
  EXPECT_TRUE(resample_detail::SELECTVECTORPATH(VectorPath::kScalar));
  EXPECT_EQ(resample_detail::gVectorPath, VectorPath::kScalar);
  EXPECT_TRUE(resample_detail::SELECTVECTORPATH(resample_detail::BESTVECTORPATH()));
}

}  // namespace
