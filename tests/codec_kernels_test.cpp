// The kernels of every level against the portable row: the same words,
// samples, results, callbacks and the same final state, field by field,
// after every call. The two sides run in lockstep from one starting state,
// each on its own copy of the state. And each lane step of the kernels
// against its scalar primitive on the edges of its range.
#include "codec/kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "codec/decoder.h"
#include "codec/fixedpoint.h"
#include "codec/encoder.h"
#include "codec/legacy.h"
#include "codec/state.h"
#include "codec/stream.h"
#include "tests/codec_fixture.h"
#include "tests/support/signals.h"
#include "tests/simd_levels.h"

namespace {

using codec_test::FreshProgram;
using testing_support::SpeechLike;
using testing_support::Noise;
using testing_support::RandomWords;

using EncodeFn = uint32_t (*)(const int16_t*, uint16_t*);
using DecodeFn = uint32_t (*)(uint16_t, uint16_t, uint16_t, int16_t*);

struct Mode {
  int16_t bits;
  EncodeFn encode;
  DecodeFn decode;
  unsigned frame;  // samples per code group
  uint16_t mark;
};

void PrintTo(const Mode& m, std::ostream* os) { *os << m.bits << " bits"; }

const Mode kModes[] = {
    {2, HLCOM2BPS, HLDECOM2BPS, 24, SLMARK2},
    {3, HLCOM3BPS, HLDECOM3BPS, 16, SLMARK3},
    {4, HLCOM4BPS, HLDECOM4BPS, 12, SLMARK4},
};

using simd_test::LevelName;
using simd_test::SimdLevel;
using simd_test::VectorLevels;

testing::AssertionResult SameState(const CodecState& want, const CodecState& got) {
  std::ostringstream diff;
  const auto field = [&](const std::string& name, long w, long g) {
    if (w != g) diff << " " << name << ": portable " << w << ", kernels " << g << ";";
  };
  for (int i = 0; i < 8; ++i) field("PZTABLE[" + std::to_string(i) + "]", want.PZTABLE[i], got.PZTABLE[i]);
  for (int i = 0; i < 8; ++i) field("PZHIST[" + std::to_string(i) + "]", want.PZHIST[i], got.PZHIST[i]);
  field("PZINDEX", want.PZINDEX, got.PZINDEX);
  field("STEPSIZE", want.STEPSIZE, got.STEPSIZE);
  field("STEPMAX", want.STEPMAX, got.STEPMAX);
  field("LASTOUT", want.LASTOUT, got.LASTOUT);
  field("LASTDQ", want.LASTDQ, got.LASTDQ);
  field("SLENABLE", want.SLENABLE, got.SLENABLE);
  field("SLPENDING", want.SLPENDING, got.SLPENDING);
  field("COMSAMPLE", want.COMSAMPLE, got.COMSAMPLE);
  field("COMPREV", want.COMPREV, got.COMPREV);
  field("COMPRED", want.COMPRED, got.COMPRED);
  field("COMCODE", want.COMCODE, got.COMCODE);
  if (want.SLCALLBACK != got.SLCALLBACK) diff << " SLCALLBACK differs;";
  if (diff.str().empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "state differs:" << diff.str();
}

std::vector<uint16_t> gCounts;
void RecordCount(uint16_t count) { gCounts.push_back(count); }

// Which level the tested side runs call k at.
using LevelOfCall = std::function<SimdLevel(size_t k)>;

// Runs one call at a level, and leaves the level as it was.
template <class Call>
auto AtLevel(SimdLevel level, Call call) {
  const simd_test::ScopedSimdLevel scoped(level);
  EXPECT_TRUE(scoped.selected()) << LevelName(level);
  return call();
}

// One encoder input and the state it starts from.
struct EncodeCase {
  std::string name;
  std::vector<int16_t> samples;
  std::function<void(const Mode&)> setUp;
};

void EncodeLockstep(const Mode& m, const EncodeCase& c, const LevelOfCall& level) {
  FreshProgram();
  HLCOMINIT(m.bits);
  c.setUp(m);
  CodecState want = gCodec;
  CodecState got = gCodec;
  for (size_t k = 0; (k + 1) * m.frame <= c.samples.size(); ++k) {
    const int16_t* in = c.samples.data() + k * m.frame;
    uint16_t wantWords[3];
    uint16_t gotWords[3];
    gCodec = want;
    const uint32_t wantResult = AtLevel(SimdLevel::kPortable, [&] { return m.encode(in, wantWords); });
    want = gCodec;
    gCodec = got;
    const uint32_t gotResult = AtLevel(level(k), [&] { return m.encode(in, gotWords); });
    got = gCodec;
    SCOPED_TRACE(testing::Message() << "frame " << k << " at " << LevelName(level(k)));
    ASSERT_EQ(gotResult, wantResult);
    ASSERT_EQ(std::vector<uint16_t>(gotWords, gotWords + 3), std::vector<uint16_t>(wantWords, wantWords + 3));
    ASSERT_TRUE(SameState(want, got));
  }
}

// One decoder word stream and the state it starts from.
struct DecodeCase {
  std::string name;
  std::vector<uint16_t> words;
  std::function<void(const Mode&)> setUp;
};

void DecodeLockstep(const Mode& m, const DecodeCase& c, const LevelOfCall& level) {
  FreshProgram();
  c.setUp(m);
  std::vector<uint16_t> words = c.words;
  // Two spare words, so that the last calls get three words like all others.
  words.push_back(0x5a5a);
  words.push_back(0xa5a5);
  CodecState want = gCodec;
  CodecState got = gCodec;
  size_t w = 0;
  for (size_t k = 0; w + 2 < words.size(); ++k) {
    int16_t wantOut[25];
    int16_t gotOut[25];
    std::fill(wantOut, wantOut + 25, int16_t{0x1357});
    std::fill(gotOut, gotOut + 25, int16_t{0x1357});
    gCounts.clear();
    gCodec = want;
    const uint32_t wantResult =
        AtLevel(SimdLevel::kPortable, [&] { return m.decode(words[w], words[w + 1], words[w + 2], wantOut); });
    want = gCodec;
    const std::vector<uint16_t> wantCounts = gCounts;
    gCounts.clear();
    gCodec = got;
    const uint32_t gotResult = AtLevel(level(k), [&] { return m.decode(words[w], words[w + 1], words[w + 2], gotOut); });
    got = gCodec;
    SCOPED_TRACE(testing::Message() << "call " << k << " at word " << w << " at " << LevelName(level(k)));
    ASSERT_EQ(gotResult, wantResult);
    // All 25 places: the samples, and nothing written past them.
    ASSERT_EQ(std::vector<int16_t>(gotOut, gotOut + 25), std::vector<int16_t>(wantOut, wantOut + 25));
    ASSERT_EQ(gCounts, wantCounts);
    ASSERT_TRUE(SameState(want, got));
    w += wantResult & 0xffff;
  }
}

// Starting states: set up as the program does, or anything a long run of
// other input could have left, down to coefficients and ring values at the
// ends of their range.
void AsSetUp(const Mode&) {}

std::function<void(const Mode&)> Scrambled(uint32_t seed) {
  return [seed](const Mode&) {
    std::mt19937 rng(seed);
    const auto any = [&] {
      switch (rng() % 8) {
        case 0:
          return int16_t{-32768};
        case 1:
          return int16_t{32767};
        default:
          return static_cast<int16_t>(rng());
      }
    };
    for (int16_t& c : gCodec.PZTABLE) c = any();
    for (int16_t& h : gCodec.PZHIST) h = any();
    gCodec.PZINDEX = static_cast<uint16_t>(rng() % 8);
    gCodec.STEPSIZE = static_cast<int16_t>(STEPMIN + rng() % (32768 - STEPMIN));
    gCodec.LASTOUT = any();
    gCodec.LASTDQ = any();
    gCodec.COMPREV = any();
    gCodec.COMPRED = any();
  };
}

// The kernels leave states their rules do not cover to the portable code:
// a step below STEPMIN (thresholds may scale to 0) and a step limit below it.
std::function<void(const Mode&)> StepAt(int16_t step, int16_t limit) {
  return [step, limit](const Mode&) {
    gCodec.STEPSIZE = step;
    if (limit >= 0) gCodec.STEPMAX = limit;
  };
}

// Coefficients that an earlier stream left behind, with the ring and the
// step reset: what a decoder or encoder starts from after the first run.
void AfterSpeech(const Mode& m) {
  const std::vector<int16_t> x = SpeechLike(m.frame * 200, 15000.0, 41);
  AtLevel(SimdLevel::kPortable, [&] {
    for (size_t f = 0; f + m.frame <= x.size(); f += m.frame) {
      uint16_t w[3];
      m.encode(x.data() + f, w);
    }
  });
  HLDECOMRESET();
}

std::vector<int16_t> SquareWave(size_t n, size_t half) {
  std::vector<int16_t> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = (i / half) % 2 ? int16_t{-32768} : int16_t{32767};
  return x;
}

std::vector<int16_t> Impulses(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int16_t> x(n, 0);
  for (size_t i = 0; i < n; i += 37 + rng() % 300) x[i] = rng() % 2 ? int16_t{32767} : int16_t{-32768};
  return x;
}

// Lengths are multiples of 48, whole frames at every depth.
std::vector<EncodeCase> EncodeCases() {
  return {
      {"speech", SpeechLike(48 * 300, 12000.0, 1), AsSetUp},
      {"quiet speech", SpeechLike(48 * 100, 300.0, 2), AsSetUp},
      {"clipped speech", SpeechLike(48 * 200, 60000.0, 3), AsSetUp},
      {"full-scale noise", Noise(48 * 200, 4), AsSetUp},
      {"square wave, every sample", SquareWave(48 * 50, 1), AsSetUp},
      {"square wave, three samples", SquareWave(48 * 50, 3), AsSetUp},
      {"square wave, fifty samples", SquareWave(48 * 100, 50), AsSetUp},
      {"impulses", Impulses(48 * 100, 5), AsSetUp},
      {"silence", std::vector<int16_t>(48 * 100, 0), AsSetUp},
      {"silence after speech", std::vector<int16_t>(48 * 50, 0), AfterSpeech},
      {"speech from scrambled state", SpeechLike(48 * 100, 20000.0, 6), Scrambled(7)},
      {"noise from scrambled state", Noise(48 * 100, 8), Scrambled(9)},
      {"silence from scrambled state", std::vector<int16_t>(48 * 50, 0), Scrambled(10)},
      {"silence at step 0", std::vector<int16_t>(48 * 4, 0), StepAt(0, -1)},
      {"speech at a negative step", SpeechLike(48 * 4, 9000.0, 11), StepAt(-700, -1)},
      {"speech at a step limit of 20", SpeechLike(48 * 20, 9000.0, 12), StepAt(STEPMIN, 20)},
  };
}

std::vector<uint16_t> Encoded(const Mode& m, const std::vector<int16_t>& x) {
  const size_t frames = x.size() / m.frame;
  FreshProgram();
  HLCOMINIT(m.bits);
  std::vector<uint16_t> words;
  AtLevel(SimdLevel::kPortable, [&] {
    for (size_t f = 0; f < frames; ++f) {
      uint16_t w[3];
      m.encode(x.data() + f * m.frame, w);
      words.insert(words.end(), w, w + 3);
    }
  });
  return words;
}

std::vector<uint16_t> EncodedSpeech(const Mode& m, size_t frames, double peak, uint32_t seed) {
  return Encoded(m, SpeechLike(frames * m.frame, peak, seed));
}

// Marker words of the mode, and of the other modes, at random places of a
// stream, some followed by their count, some back to back.
std::vector<uint16_t> WithMarkers(std::vector<uint16_t> words, const Mode& m, uint32_t seed) {
  std::mt19937 rng(seed);
  const uint16_t others[] = {SLMARK2, SLMARK3, SLMARK4};
  for (size_t i = 0; i + 2 < words.size(); i += 1 + rng() % 40) {
    words[i] = rng() % 4 == 0 ? others[rng() % 3] : m.mark;
  }
  return words;
}

std::function<void(const Mode&)> Recognising(std::function<void(const Mode&)> then) {
  return [then](const Mode& m) {
    HLDECOMINIT(1, m.bits, RecordCount);
    then(m);
  };
}

std::function<void(const Mode&)> Plain(std::function<void(const Mode&)> then) {
  return [then](const Mode& m) {
    HLDECOMINIT(0, m.bits, RecordCount);
    then(m);
  };
}

std::vector<DecodeCase> DecodeCases(const Mode& m) {
  return {
      {"encoded speech", EncodedSpeech(m, 300, 12000.0, 21), Plain(AsSetUp)},
      {"encoded loud speech", EncodedSpeech(m, 200, 50000.0, 22), Plain(AsSetUp)},
      // Outputs at both limits, some in units that pass the exact-sum bound.
      {"encoded full-scale square wave", Encoded(m, SquareWave(200 * m.frame, 50)), Plain(AsSetUp)},
      {"random words", RandomWords(3 * 400, 23), Plain(AsSetUp)},
      {"largest codes only", std::vector<uint16_t>(3 * 100, 0xffff), Plain(AsSetUp)},
      {"smallest codes only", std::vector<uint16_t>(3 * 100, 0x0000), Plain(AsSetUp)},
      {"random words from scrambled state", RandomWords(3 * 200, 24), Plain(Scrambled(25))},
      {"speech from scrambled state", EncodedSpeech(m, 100, 12000.0, 26), Plain(Scrambled(27))},
      {"silence records in speech", WithMarkers(EncodedSpeech(m, 200, 12000.0, 28), m, 29), Recognising(AsSetUp)},
      {"silence records in random words", WithMarkers(RandomWords(3 * 300, 30), m, 31), Recognising(Scrambled(32))},
      {"marker words as codes", WithMarkers(RandomWords(3 * 200, 33), m, 34), Plain(AsSetUp)},
      {"random words at step 0", RandomWords(3 * 10, 35), Plain(StepAt(0, -1))},
      {"random words at a step limit of 20", RandomWords(3 * 30, 36), Plain(StepAt(STEPMIN, 20))},
  };
}

// One depth of the codec at one level above portable.
class CodecRowTest : public testing::TestWithParam<std::tuple<SimdLevel, Mode>> {
 protected:
  void SetUp() override { FreshProgram(); }
  // Failures name what the row runs.
  testing::ScopedTrace trace_{__FILE__, __LINE__, CodecKernelsOf(std::get<0>(GetParam())).name};
  SimdLevel level() const { return std::get<0>(GetParam()); }
  const Mode& mode() const { return std::get<1>(GetParam()); }
  LevelOfCall always() const {
    return [l = level()](size_t) { return l; };
  }
};

TEST_P(CodecRowTest, EncoderGivesThePortableWordsAndState) {
  for (const EncodeCase& c : EncodeCases()) {
    SCOPED_TRACE(c.name);
    EncodeLockstep(mode(), c, always());
    if (HasFatalFailure()) return;
  }
}

TEST_P(CodecRowTest, DecoderGivesThePortableSamplesCallbacksAndState) {
  for (const DecodeCase& c : DecodeCases(mode())) {
    SCOPED_TRACE(c.name);
    DecodeLockstep(mode(), c, always());
    if (HasFatalFailure()) return;
  }
}

// Runs of whole groups against the portable decoder group by group: runs
// of every length from one group up, ending mid-way through the stages'
// pipeline, each followed by a single group call on the state the run
// left, so that state carries both ways. The loud, extreme and scrambled
// cases take the fallback of groups that fail the exact-sum bound.
void RunLockstep(const Mode& m, const DecodeCase& c, SimdLevel level) {
  FreshProgram();
  c.setUp(m);
  gCodec.SLENABLE = 0;
  CodecState want = gCodec;
  CodecState got = gCodec;
  const size_t groups = c.words.size() / 3;
  const size_t lengths[] = {1, 2, 3, 4, 5, 7, 8, 13, 31, 64};
  size_t g = 0;
  for (size_t k = 0; g < groups; ++k) {
    const size_t run = std::min(lengths[k % std::size(lengths)], groups - g);
    std::vector<int16_t> wantOut(run * m.frame + 8, int16_t{0x1357});
    std::vector<int16_t> gotOut(wantOut);
    gCodec = want;
    AtLevel(SimdLevel::kPortable, [&] {
      for (size_t i = 0; i < run; ++i) {
        const uint16_t* w = &c.words[3 * (g + i)];
        m.decode(w[0], w[1], w[2], &wantOut[i * m.frame]);
      }
      return 0;
    });
    want = gCodec;
    AtLevel(level, [&] {
      DecodeGroups(got, static_cast<unsigned>(m.bits), &c.words[3 * g], run, gotOut.data());
      return 0;
    });
    SCOPED_TRACE(testing::Message() << "run of " << run << " groups from group " << g << " at " << LevelName(level));
    // The samples, and nothing written past them.
    ASSERT_EQ(gotOut, wantOut);
    ASSERT_TRUE(SameState(want, got));
    g += run;
    if (g == groups) break;
    const uint16_t* w = &c.words[3 * g];
    int16_t wantGroup[24];
    int16_t gotGroup[24];
    gCodec = want;
    AtLevel(SimdLevel::kPortable, [&] { return m.decode(w[0], w[1], w[2], wantGroup); });
    want = gCodec;
    gCodec = got;
    AtLevel(level, [&] { return m.decode(w[0], w[1], w[2], gotGroup); });
    got = gCodec;
    ASSERT_EQ(std::vector<int16_t>(gotGroup, gotGroup + m.frame), std::vector<int16_t>(wantGroup, wantGroup + m.frame));
    ASSERT_TRUE(SameState(want, got));
    ++g;
  }
}

TEST_P(CodecRowTest, RunsGiveThePortableSamplesAndState) {
  for (const DecodeCase& c : DecodeCases(mode())) {
    SCOPED_TRACE(c.name);
    RunLockstep(mode(), c, level());
    if (HasFatalFailure()) return;
  }
}

TEST(CodecRunsTest, PortableRunsGiveTheGroupsSamplesAndState) {
  for (const Mode& m : kModes) {
    SCOPED_TRACE(testing::Message() << m.bits << " bits");
    RunLockstep(m, {"loud speech", EncodedSpeech(m, 120, 50000.0, 61), Plain(AsSetUp)}, SimdLevel::kPortable);
    if (HasFatalFailure()) return;
  }
}

// The stream decodes whole groups as runs up to the first group that holds
// a marker word, and that group and its record one by one: fed in pieces of
// odd sizes, with markers recognised, it gives what DecodeGroup gives group
// by group, records and all.
TEST_P(CodecRowTest, StreamWithMarkersGivesTheGroupsSamplesAndRecords) {
  const Mode& m = mode();
  const std::vector<uint16_t> words = WithMarkers(EncodedSpeech(m, 400, 15000.0, 62), m, 63);
  std::vector<int16_t> want;
  std::vector<uint16_t> wantCounts;
  CodecState s{};
  PrepareDecoder(s, 1, m.bits, RecordCount);
  gCounts.clear();
  AtLevel(SimdLevel::kPortable, [&] {
    for (size_t w = 0; w + 2 < words.size();) {
      int16_t out[24];
      const uint32_t r = DecodeGroup(s, static_cast<unsigned>(m.bits), words[w], words[w + 1], words[w + 2], out);
      want.insert(want.end(), out, out + (r >> 16));
      w += r & 0xffff;
    }
    return 0;
  });
  wantCounts = gCounts;
  gCounts.clear();
  DecoderStream d;
  StartDecoderStream(d, static_cast<unsigned>(m.bits));
  PrepareDecoder(d.state, 1, m.bits, RecordCount);
  std::vector<int16_t> got(want.size() + 64);
  size_t in = 0;
  size_t out = 0;
  AtLevel(level(), [&] {
    for (size_t piece = 1; in < words.size(); piece = piece * 7 % 97 + 1) {
      const size_t n = std::min(piece, words.size() - in);
      size_t used = 0;
      size_t written = 0;
      DecodeStream(d, words.data() + in, n, &used, got.data() + out, got.size() - out, &written);
      in += used;
      out += written;
    }
    return 0;
  });
  got.resize(out);
  // The stream keeps the last words short of a group; the groups loop above
  // stopped at the same place.
  ASSERT_EQ(got, want);
  ASSERT_EQ(gCounts, wantCounts);
  EXPECT_FALSE(wantCounts.empty());
}

class LevelsTakingTurnsTest : public codec_test::FreshCodecP<Mode> {};

TEST_P(LevelsTakingTurnsTest, EachCallLeavesTheWholeStateForTheNext) {
  // Each call leaves the complete state, ring position included, for
  // whichever level makes the next call.
  std::vector<SimdLevel> turns = VectorLevels();
  if (turns.empty()) GTEST_SKIP() << "this processor runs no level above portable";
  turns.push_back(SimdLevel::kPortable);
  const auto inTurn = [&turns](size_t k) { return turns[k % turns.size()]; };
  const Mode& m = GetParam();
  EncodeLockstep(m, {"speech", SpeechLike(48 * 100, 15000.0, 51), AsSetUp}, inTurn);
  DecodeLockstep(m, {"speech", EncodedSpeech(m, 100, 15000.0, 52), Plain(AsSetUp)}, inTurn);
  DecodeLockstep(m, {"records", WithMarkers(RandomWords(3 * 100, 53), m, 54), Recognising(AsSetUp)}, inTurn);
}

std::vector<int16_t> Lanes8(const int16_t* v) { return std::vector<int16_t>(v, v + 8); }

// Predictor states on both sides of the test that lets the exact sum stand
// for the saturating one. Ring and coefficients are in the order H0..H7 and
// c0..c7; the first call of each run predicts from exactly this state.
struct EdgeState {
  const char* name;
  int16_t c[8];
  int16_t h[8];
};

const EdgeState kEdges[] = {
    // Two pole terms pass the upper limit; the third brings the exact sum
    // back into range, where the saturated one ends far lower.
    {"limit reached, then left", {32767, 32767, -32767, 0, 0, 0, 0, 0}, {32767, 32767, 32767, 0, 0, 0, 0, 0}},
    {"lower limit reached, then left", {32767, 32767, 32767, 0, 0, 0, 0, 0}, {-32768, -32768, 32767, 0, 0, 0, 0, 0}},
    // -32768 * -32768 twice in one pair: the doubled terms wrap.
    {"wrapping terms", {-32768, -32768, 0, 0, 0, 0, 0, 0}, {-32768, -32768, 0, 0, 0, 0, 0, 0}},
    {"wrapping terms, opposite rest", {-32768, -32768, 9831, 9831, 9831, 9831, 9831, 9831},
     {-32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768}},
    // Small terms that only saturate on top of a start near full scale: the
    // parts of the products below 2^16 matter.
    {"small terms on a large start", {2, -2, 2, -2, 2, -2, 2, -2}, {32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767}},
    {"small negative terms", {-3, 3, -3, 3, -3, 3, -3, 3}, {32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767}},
    // Just inside and just outside the bound for a start of 0, without
    // saturating.
    {"at the bound", {16378, 16378, 0, 0, 0, 0, 0, 0}, {32767, 32767, 0, 0, 0, 0, 0, 0}},
    {"past the bound", {16379, 16379, 0, 0, 0, 0, 0, 0}, {32767, 32767, 0, 0, 0, 0, 0, 0}},
    {"the coefficient bounds on full scale", {19636, 19636, 9831, 9831, 9831, 9831, 9831, 9831},
     {32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767}},
    // States a run can reach (pole coefficients within +-19636, zero ones
    // within +-9831) whose sum passes a limit by the least a pair of pole
    // terms can: each term's part above 2^16 is 8192, so the bound's sum of
    // doubled parts is 32768, just past what it lets through. A bound that
    // counted the parts once, or allowed a few units more, would take the
    // exact sum here, and its 16-bit result wraps where the saturated one
    // stays at the limit.
    {"pole terms just past the upper limit", {16385, 16385, 0, 0, 0, 0, 0, 0}, {32767, 32767, 0, 0, 0, 0, 0, 0}},
    {"pole terms just past the lower limit", {16385, 16385, 0, 0, 0, 0, 0, 0}, {-32768, -32768, 0, 0, 0, 0, 0, 0}},
    {"pole terms past the limit, zero terms back", {16385, 16385, -9831, -9831, 0, 0, 0, 0},
     {32767, 32767, 32767, 32767, 0, 0, 0, 0}},
    // The zero section alone at its coefficient bound against full-scale
    // differences: the sum leaves the range at its fourth term.
    {"zero terms at their bound", {0, 0, 9831, 9831, 9831, 9831, 9831, 9831}, {0, 0, 32767, 32767, 32767, 32767, 32767, 32767}},
};

// Runs of whole frames in one call (as the encoder's stream makes them), of
// many lengths, with single frame calls between them: after every call the
// same words and state as the portable row frame by frame.
TEST_P(CodecRowTest, RunsOfFramesGiveTheWordsAndStateOfFrameCalls) {
  const Mode& m = mode();
  const size_t lengths[] = {1, 2, 5, 3, 13, 1, 8, 30};
  for (const EncodeCase& c : EncodeCases()) {
    SCOPED_TRACE(c.name);
    FreshProgram();
    HLCOMINIT(m.bits);
    c.setUp(m);
    CodecState want = gCodec;
    CodecState got = gCodec;
    const size_t frames = c.samples.size() / m.frame;
    std::vector<uint16_t> wantWords(3 * frames);
    std::vector<uint16_t> gotWords(3 * frames);
    size_t f = 0;
    for (size_t k = 0; f < frames; ++k) {
      const size_t n = std::min(lengths[k % std::size(lengths)], frames - f);
      const bool single = k % 2 == 1;  // every other call one frame through the frame entry
      const size_t take = single ? 1 : n;
      const int16_t* in = c.samples.data() + f * m.frame;
      AtLevel(SimdLevel::kPortable, [&] {
        for (size_t j = 0; j < take; ++j) EncodeFrame(want, m.bits, in + j * m.frame, &wantWords[3 * (f + j)]);
        return 0;
      });
      AtLevel(level(), [&] {
        if (single) return static_cast<size_t>(EncodeFrame(got, m.bits, in, &gotWords[3 * f]) >> 16);
        return EncodeFrames(got, m.bits, in, take, &gotWords[3 * f]);
      });
      SCOPED_TRACE(testing::Message() << "frames " << f << " to " << f + take << (single ? ", one frame" : ", a run"));
      f += take;
      ASSERT_EQ(std::vector<uint16_t>(gotWords.begin(), gotWords.begin() + 3 * f),
                std::vector<uint16_t>(wantWords.begin(), wantWords.begin() + 3 * f));
      ASSERT_TRUE(SameState(want, got));
    }
  }
}

std::function<void(const Mode&)> Edge(const EdgeState& e, int16_t step) {
  return [&e, step](const Mode&) {
    gCodec.PZINDEX = 5;
    for (unsigned i = 0; i < 8; ++i) {
      gCodec.PZTABLE[i] = e.c[i];
      gCodec.PZHIST[(5 + i) % 8] = e.h[i];
    }
    gCodec.STEPSIZE = step;
  };
}

TEST_P(CodecRowTest, SumsNearTheAccumulatorLimitsFollowThePortableOrder) {
  const Mode& m = mode();
  for (const EdgeState& e : kEdges) {
    SCOPED_TRACE(e.name);
    // At the step limit the outermost codes give dq of full scale, the
    // start value that leaves the least room below the limit.
    for (uint16_t word : {uint16_t{0x0000}, uint16_t{0xffff}, uint16_t{0x5a5a}}) {
      for (int16_t step : {int16_t{STEPMIN}, STEPMAXTAB[m.bits]}) {
        DecodeLockstep(m, {"edge", std::vector<uint16_t>(3 * 2, word), Plain(Edge(e, step))}, always());
      }
    }
    for (int16_t x : {int16_t{0}, int16_t{32767}, int16_t{-32768}}) {
      EncodeLockstep(m, {"edge", std::vector<int16_t>(48, x), Edge(e, STEPMIN)}, always());
    }
    if (HasFatalFailure()) return;
  }
}

// A state at the least sum the kernels' bound must refuse. Its eight terms
// are all positive; their parts above 2^16 are counted by the bound to one
// even unit past what it lets through, and below 2^16 each term holds nearly
// a whole unit more, so that the sum, started from start * 65536, leaves
// the accumulator's range at its last term. A bound loosened by that one
// unit takes the exact sum, whose 16-bit result wraps. The state is one a
// run can reach: pole coefficients within +-19636, zero ones within
// +-9831, the differences multiples of four as the quantiser makes them.
EdgeState JustPastTheBound(int start) {
  EdgeState e{"just past the bound", {}, {}};
  const int parts = (32754 - start) / 2;  // the bound lets 2 * parts + start <= 32752 through
  const int pole = parts / 4;
  int zero = parts - 2 * pole;
  for (unsigned i = 0; i < 8; ++i) {
    const int target = i < 2 ? pole : zero / static_cast<int>(8 - i);
    if (i >= 2) zero -= target;
    const int cMax = i < 2 ? 19636 : 9831;
    const int hStep = i < 2 ? 1 : 4;
    const int64_t lo = int64_t{65536} * target + 64000;
    const int64_t hi = int64_t{65536} * target + 65535;
    for (int c = cMax; c > 0; --c) {
      const int64_t h = ((lo + c - 1) / c + hStep - 1) / hStep * hStep;
      if (h <= 32767 && c * h <= hi) {
        e.c[i] = static_cast<int16_t>(c);
        e.h[i] = static_cast<int16_t>(h);
        break;
      }
    }
  }
  return e;
}

TEST_P(CodecRowTest, SumsJustPastTheBoundFollowThePortableOrder) {
  const Mode& m = mode();
  // The decoder starts from the dq of its largest code at the smallest
  // step; the encoder's prediction from 0.
  const int16_t largest = static_cast<int16_t>((1 << m.bits) - 1);
  const int16_t* levels = m.bits == 2 ? LEVELTAB2 : (m.bits == 3 ? LEVELTAB3 : LEVELTAB4);
  const int16_t dq = fixp::S(levels[largest], STEPMIN);
  for (const int start : {int{dq}, 0}) {
    const EdgeState e = JustPastTheBound(start);
    int64_t sum = int64_t{start} * 65536;
    int parts = 0;
    for (unsigned i = 0; i < 8; ++i) {
      ASSERT_GT(e.c[i], 0) << "no term found for lane " << i;
      sum += 2 * int64_t{e.c[i]} * e.h[i];
      parts += (e.c[i] * e.h[i]) >> 16;
    }
    ASSERT_EQ(2 * parts + start, 32754);
    ASSERT_GT(sum, int64_t{INT32_MAX}) << "the state must saturate";
    SCOPED_TRACE(testing::Message() << "start " << start << ": c " << testing::PrintToString(Lanes8(e.c)) << ", h "
                                    << testing::PrintToString(Lanes8(e.h)));
    if (start != 0) {
      DecodeLockstep(m, {"edge", std::vector<uint16_t>(3 * 2, 0xffff), Plain(Edge(e, STEPMIN))}, always());
    } else {
      EncodeLockstep(m, {"edge", std::vector<int16_t>(48, 0), Edge(e, STEPMIN)}, always());
    }
    if (HasFatalFailure()) return;
  }
}

// Whole groups that start near the bound under which the kernels take the
// exact sum for every sample of a group at once, and decide the code on the
// sum itself: coefficients at the bounds a run keeps them in, ring values
// and the previous input scaled from a third of full scale up to full scale,
// and full-scale input, so that the emphasised prediction lands on both
// sides of its limits. Each run starts one group from exactly such a state.
TEST_P(CodecRowTest, GroupsNearTheExactSumBoundFollowThePortableOrder) {
  const Mode& m = mode();
  std::mt19937 rng(71);
  for (int round = 0; round < 400; ++round) {
    const double scale = 0.3 + 0.7 * (round % 8) / 7.0;
    const auto any = [&](double magnitude) {
      return static_cast<int16_t>(std::uniform_real_distribution<double>(-magnitude, magnitude)(rng));
    };
    int16_t c[8];
    int16_t h[8];
    for (unsigned i = 0; i < 8; ++i) {
      const int16_t bound = i < 2 ? 19636 : 9831;
      c[i] = static_cast<int16_t>(rng() % 2 ? bound - static_cast<int16_t>(rng() % 200) : any(bound));
      h[i] = any(32767.0 * scale);
    }
    const int16_t prev = any(32767.0 * scale);
    const int16_t step = static_cast<int16_t>(STEPMIN + rng() % (STEPMAXTAB[m.bits] - STEPMIN));
    std::vector<int16_t> x(2 * m.frame);
    for (int16_t& v : x) v = rng() % 4 == 0 ? (rng() % 2 ? int16_t{32767} : int16_t{-32768}) : any(32767.0);
    const auto setUp = [&](const Mode&) {
      gCodec.PZINDEX = static_cast<uint16_t>(rng() % 8);
      for (unsigned i = 0; i < 8; ++i) {
        gCodec.PZTABLE[i] = c[i];
        gCodec.PZHIST[(gCodec.PZINDEX + i) % 8] = h[i];
      }
      gCodec.STEPSIZE = step;
      gCodec.COMPREV = prev;
    };
    SCOPED_TRACE(testing::Message() << "round " << round << ": c " << testing::PrintToString(Lanes8(c)) << ", h "
                                    << testing::PrintToString(Lanes8(h)) << ", prev " << prev << ", step " << step);
    EncodeLockstep(m, {"near the bound", x, setUp}, always());
    if (HasFatalFailure()) return;
  }
}

std::string ModeName(const Mode& m) { return "bits" + std::to_string(m.bits); }

std::vector<std::tuple<SimdLevel, Mode>> RowCases() {
  std::vector<std::tuple<SimdLevel, Mode>> cases;
  for (SimdLevel level : VectorLevels()) {
    for (const Mode& m : kModes) cases.emplace_back(level, m);
  }
  return cases;
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CodecRowTest);  // a processor with no level above portable
INSTANTIATE_TEST_SUITE_P(Depths, CodecRowTest, testing::ValuesIn(RowCases()), [](const auto& info) {
  return LevelName(std::get<0>(info.param)) + "_" + ModeName(std::get<1>(info.param));
});
INSTANTIATE_TEST_SUITE_P(Depths, LevelsTakingTurnsTest, testing::ValuesIn(kModes),
                         [](const auto& info) { return ModeName(info.param); });

// ---- Lane steps ------------------------------------------------------------

// The edges of the 16-bit range and of the Q15 and Q13 scales, with
// -32768 x -32768, the one product whose rounding wraps.
const int16_t kEdgeValues[] = {-32768, -32767, -16385, -16384, -16383, -8193, -8192, -1,
                               0,      1,      8191,   8192,   16383,  16384, 32766, 32767};

// Edge values, and now and then any value.
class EdgeDraw {
 public:
  explicit EdgeDraw(uint32_t seed) : rng_(seed) {}
  int16_t operator()() {
    if (rng_() % 4 == 0) return static_cast<int16_t>(rng_());
    return kEdgeValues[rng_() % std::size(kEdgeValues)];
  }
  void Fill(int16_t* v, unsigned n = 8) {
    for (unsigned i = 0; i < n; ++i) v[i] = (*this)();
  }

 private:
  std::mt19937 rng_;
};


class CodecLanesTest : public testing::TestWithParam<SimdLevel> {
 protected:
  void SetUp() override { FreshProgram(); }
  const CodecLanes& reference() const { return kPortableCodecKernels.lanes; }
  const CodecLanes& lanes() const { return CodecKernelsOf(GetParam()).lanes; }

  // Every pair of edge values, then drawn pairs, eight lanes at a time.
  template <class Check>
  static void OverPairs(Check check) {
    constexpr unsigned n = std::size(kEdgeValues);
    int16_t a[8];
    int16_t b[8];
    for (unsigned k = 0; k < n * n; k += 8) {
      for (unsigned i = 0; i < 8; ++i) {
        a[i] = kEdgeValues[(k + i) / n];
        b[i] = kEdgeValues[(k + i) % n];
      }
      check(a, b);
    }
    EdgeDraw draw(61);
    for (int round = 0; round < 500; ++round) {
      draw.Fill(a);
      draw.Fill(b);
      check(a, b);
    }
  }
};

TEST_P(CodecLanesTest, RoundedProductScalingAndSumMatchTheirPrimitives) {
  struct Step {
    const char* name;
    void (*CodecLanes::*fn)(const int16_t*, const int16_t*, int16_t*);
  };
  const Step steps[] = {{"R", &CodecLanes::rounded}, {"S", &CodecLanes::scaled}, {"saturating sum", &CodecLanes::sum}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    OverPairs([&](const int16_t* a, const int16_t* b) {
      int16_t want[8];
      int16_t got[8];
      (reference().*step.fn)(a, b, want);
      (lanes().*step.fn)(a, b, got);
      ASSERT_EQ(Lanes8(got), Lanes8(want)) << "a " << testing::PrintToString(Lanes8(a)) << ", b "
                                           << testing::PrintToString(Lanes8(b));
    });
  }
}

TEST_P(CodecLanesTest, StepAdaptationMatchesThePortableStep) {
  // Any old step, multiplier and level; a limit of at least STEPMIN, which
  // every set-up leaves and the kernels rely on.
  for (int16_t stepMax : {STEPMIN, STEPMAXTAB[2], STEPMAXTAB[3], STEPMAXTAB[4], int16_t{32767}}) {
    SCOPED_TRACE(testing::Message() << "step limit " << stepMax);
    OverPairs([&](const int16_t* m, const int16_t* old) {
      int16_t want[8], got[8];
      reference().nextStep(m, old, stepMax, want);
      lanes().nextStep(m, old, stepMax, got);
      ASSERT_EQ(Lanes8(got), Lanes8(want)) << "multipliers " << testing::PrintToString(Lanes8(m)) << ", steps "
                                           << testing::PrintToString(Lanes8(old));
      // The levels: the same edges, shifted against the multipliers.
      int16_t l[8];
      for (unsigned i = 0; i < 8; ++i) l[i] = m[(i + 3) % 8];
      int16_t wantDq[8], gotDq[8];
      reference().adaptStep(m, l, old, stepMax, wantDq, want);
      lanes().adaptStep(m, l, old, stepMax, gotDq, got);
      ASSERT_EQ(Lanes8(gotDq), Lanes8(wantDq));
      ASSERT_EQ(Lanes8(got), Lanes8(want));
    });
  }
}

TEST_P(CodecLanesTest, PredictionReconstructionAndUpdateMatchThePortableRoutines) {
  // Coefficients and ring from the edges, -32768 x -32768 terms included;
  // and the states that sit on both sides of the kernels' test for an
  // exact sum.
  std::vector<std::pair<std::vector<int16_t>, std::vector<int16_t>>> states;
  for (const EdgeState& e : kEdges) states.push_back({{e.c, e.c + 8}, {e.h, e.h + 8}});
  EdgeDraw draw(62);
  for (int round = 0; round < 3000; ++round) {
    std::vector<int16_t> c(8), h(8);
    draw.Fill(c.data());
    draw.Fill(h.data());
    states.push_back({c, h});
  }
  for (size_t k = 0; k < states.size(); ++k) {
    const auto& [c, h] = states[k];
    const int16_t dq = draw();
    const int16_t other = draw();
    SCOPED_TRACE(testing::Message() << "state " << k << ": c " << testing::PrintToString(c) << ", h "
                                    << testing::PrintToString(h) << ", dq " << dq << ", other " << other);
    int16_t want[2], got[2];
    reference().reconstruct(c.data(), h.data(), dq, other, &want[0], &want[1]);
    lanes().reconstruct(c.data(), h.data(), dq, other, &got[0], &got[1]);
    ASSERT_EQ(got[0], want[0]) << "sr";
    ASSERT_EQ(got[1], want[1]) << "output";
    reference().predict(c.data(), h.data(), other, &want[0], &want[1]);
    lanes().predict(c.data(), h.data(), other, &got[0], &got[1]);
    ASSERT_EQ(got[0], want[0]) << "prediction";
    ASSERT_EQ(got[1], want[1]) << "emphasised prediction";
    std::vector<int16_t> wantC = c, wantH = h, gotC = c, gotH = h;
    reference().update(wantC.data(), wantH.data(), other, dq);
    lanes().update(gotC.data(), gotH.data(), other, dq);
    ASSERT_EQ(gotC, wantC) << "coefficients";
    ASSERT_EQ(gotH, wantH) << "ring";
  }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CodecLanesTest);  // a processor with no level above portable
INSTANTIATE_TEST_SUITE_P(Levels, CodecLanesTest, testing::ValuesIn(VectorLevels()),
                         [](const auto& info) { return LevelName(info.param); });
}  // namespace
