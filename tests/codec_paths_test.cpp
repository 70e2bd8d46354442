// The vector kernels against the portable code: the same words, samples,
// results, callbacks and the same final state, field by field, after every
// call. The two sides run in lockstep from one starting state, each on its
// own copy of the state.
#include "codec/paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/state.h"
#include "tests/codec_fixture.h"

namespace {

using codec_test::FreshProgram;
using codec_test::SpeechLike;
using codec_test::WhiteNoise;

using EncodeFn = uint32_t (*)(const int16_t*, uint16_t*);
using DecodeFn = uint32_t (*)(uint16_t, uint16_t, uint16_t, int16_t*);

struct Mode {
  int16_t bits;
  EncodeFn encode;
  DecodeFn decode;
  unsigned frame;  // samples per code group
  uint16_t mark;
};

const Mode kModes[] = {
    {2, HLCOM2BPS, HLDECOM2BPS, 24, SLMARK2},
    {3, HLCOM3BPS, HLDECOM3BPS, 16, SLMARK3},
    {4, HLCOM4BPS, HLDECOM4BPS, 12, SLMARK4},
};

const char* PathName(CodecPath p) {
  switch (p) {
    case CodecPath::Portable:
      return "portable";
    case CodecPath::Sse41:
      return "SSE4.1";
    case CodecPath::Avx2:
      return "AVX2";
  }
  return "?";
}

// The vector paths this processor runs; the tests compare each of them.
std::vector<CodecPath> VectorPaths() {
  std::vector<CodecPath> paths;
  for (CodecPath p : {CodecPath::Sse41, CodecPath::Avx2}) {
    if (CodecPathRuns(p)) paths.push_back(p);
  }
  return paths;
}

testing::AssertionResult SameState(const CodecState& want, const CodecState& got) {
  std::ostringstream diff;
  const auto field = [&](const std::string& name, long w, long g) {
    if (w != g) diff << " " << name << ": portable " << w << ", vector " << g << ";";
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

// Every test leaves the entry points on the path the program starts with.
class PathsTest : public testing::Test {
 protected:
  void SetUp() override {
    FreshProgram();
    if (VectorPaths().empty()) GTEST_SKIP() << "this processor runs no vector path";
  }
  void TearDown() override { UseCodecPath(BestCodecPath()); }
};

// Which path the tested side takes for call k.
using PathOfCall = std::function<CodecPath(size_t k)>;

// One encoder input and the state it starts from.
struct EncodeCase {
  std::string name;
  std::vector<int16_t> samples;
  std::function<void(const Mode&)> setUp;
};

void EncodeLockstep(const Mode& m, const EncodeCase& c, const PathOfCall& path) {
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
    UseCodecPath(CodecPath::Portable);
    const uint32_t wantResult = m.encode(in, wantWords);
    want = gCodec;
    gCodec = got;
    ASSERT_TRUE(UseCodecPath(path(k)));
    const uint32_t gotResult = m.encode(in, gotWords);
    got = gCodec;
    SCOPED_TRACE(testing::Message() << "frame " << k << " on " << PathName(path(k)));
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

void DecodeLockstep(const Mode& m, const DecodeCase& c, const PathOfCall& path) {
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
    UseCodecPath(CodecPath::Portable);
    const uint32_t wantResult = m.decode(words[w], words[w + 1], words[w + 2], wantOut);
    want = gCodec;
    const std::vector<uint16_t> wantCounts = gCounts;
    gCounts.clear();
    gCodec = got;
    ASSERT_TRUE(UseCodecPath(path(k)));
    const uint32_t gotResult = m.decode(words[w], words[w + 1], words[w + 2], gotOut);
    got = gCodec;
    SCOPED_TRACE(testing::Message() << "call " << k << " at word " << w << " on " << PathName(path(k)));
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
  UseCodecPath(CodecPath::Portable);
  for (size_t f = 0; f + m.frame <= x.size(); f += m.frame) {
    uint16_t w[3];
    m.encode(x.data() + f, w);
  }
  UseCodecPath(BestCodecPath());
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
      {"full-scale noise", WhiteNoise(48 * 200, 4), AsSetUp},
      {"square wave, every sample", SquareWave(48 * 50, 1), AsSetUp},
      {"square wave, three samples", SquareWave(48 * 50, 3), AsSetUp},
      {"square wave, fifty samples", SquareWave(48 * 100, 50), AsSetUp},
      {"impulses", Impulses(48 * 100, 5), AsSetUp},
      {"silence", std::vector<int16_t>(48 * 100, 0), AsSetUp},
      {"silence after speech", std::vector<int16_t>(48 * 50, 0), AfterSpeech},
      {"speech from scrambled state", SpeechLike(48 * 100, 20000.0, 6), Scrambled(7)},
      {"noise from scrambled state", WhiteNoise(48 * 100, 8), Scrambled(9)},
      {"silence from scrambled state", std::vector<int16_t>(48 * 50, 0), Scrambled(10)},
      {"silence at step 0", std::vector<int16_t>(48 * 4, 0), StepAt(0, -1)},
      {"speech at a negative step", SpeechLike(48 * 4, 9000.0, 11), StepAt(-700, -1)},
      {"speech at a step limit of 20", SpeechLike(48 * 20, 9000.0, 12), StepAt(STEPMIN, 20)},
  };
}

std::vector<uint16_t> RandomWords(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint16_t> w(n);
  for (uint16_t& v : w) v = static_cast<uint16_t>(rng());
  return w;
}

std::vector<uint16_t> EncodedSpeech(const Mode& m, size_t frames, double peak, uint32_t seed) {
  const std::vector<int16_t> x = SpeechLike(frames * m.frame, peak, seed);
  FreshProgram();
  HLCOMINIT(m.bits);
  UseCodecPath(CodecPath::Portable);
  std::vector<uint16_t> words;
  for (size_t f = 0; f < frames; ++f) {
    uint16_t w[3];
    m.encode(x.data() + f * m.frame, w);
    words.insert(words.end(), w, w + 3);
  }
  UseCodecPath(BestCodecPath());
  return words;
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

TEST_F(PathsTest, EncoderGivesThePortableWordsAndState) {
  for (CodecPath path : VectorPaths()) {
    for (const Mode& m : kModes) {
      for (const EncodeCase& c : EncodeCases()) {
        SCOPED_TRACE(testing::Message() << PathName(path) << ", bits " << m.bits << ", " << c.name);
        EncodeLockstep(m, c, [path](size_t) { return path; });
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST_F(PathsTest, DecoderGivesThePortableSamplesCallbacksAndState) {
  for (CodecPath path : VectorPaths()) {
    for (const Mode& m : kModes) {
      for (const DecodeCase& c : DecodeCases(m)) {
        SCOPED_TRACE(testing::Message() << PathName(path) << ", bits " << m.bits << ", " << c.name);
        DecodeLockstep(m, c, [path](size_t) { return path; });
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST_F(PathsTest, PathsMayTakeTurnsWithinAStream) {
  // Each call leaves the complete state, ring position included, for
  // whichever path makes the next call.
  std::vector<CodecPath> turns = VectorPaths();
  turns.push_back(CodecPath::Portable);
  const auto inTurn = [&turns](size_t k) { return turns[k % turns.size()]; };
  for (const Mode& m : kModes) {
    SCOPED_TRACE(testing::Message() << "bits " << m.bits);
    EncodeLockstep(m, {"speech", SpeechLike(48 * 100, 15000.0, 51), AsSetUp}, inTurn);
    DecodeLockstep(m, {"speech", EncodedSpeech(m, 100, 15000.0, 52), Plain(AsSetUp)}, inTurn);
    DecodeLockstep(m, {"records", WithMarkers(RandomWords(3 * 100, 53), m, 54), Recognising(AsSetUp)}, inTurn);
    if (HasFatalFailure()) return;
  }
}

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
};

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

TEST_F(PathsTest, SumsNearTheAccumulatorLimitsFollowThePortableOrder) {
  for (CodecPath path : VectorPaths()) {
    const auto on = [path](size_t) { return path; };
    for (const Mode& m : kModes) {
      for (const EdgeState& e : kEdges) {
        SCOPED_TRACE(testing::Message() << PathName(path) << ", bits " << m.bits << ", " << e.name);
        // At the step limit the outermost codes give dq of full scale, the
        // start value that leaves the least room below the limit.
        for (uint16_t word : {uint16_t{0x0000}, uint16_t{0xffff}, uint16_t{0x5a5a}}) {
          for (int16_t step : {int16_t{STEPMIN}, STEPMAXTAB[m.bits]}) {
            DecodeLockstep(m, {"edge", std::vector<uint16_t>(3 * 2, word), Plain(Edge(e, step))}, on);
          }
        }
        for (int16_t x : {int16_t{0}, int16_t{32767}, int16_t{-32768}}) {
          EncodeLockstep(m, {"edge", std::vector<int16_t>(48, x), Edge(e, STEPMIN)}, on);
        }
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST(CodecPathTest, EntryPointsStartOnTheFastestPathAndPortableAlwaysRuns) {
  EXPECT_EQ(gCodecPath, BestCodecPath());
  EXPECT_TRUE(CodecPathRuns(BestCodecPath()));
  EXPECT_TRUE(CodecPathRuns(CodecPath::Portable));
  const CodecPath best = BestCodecPath();
  for (CodecPath p : {CodecPath::Portable, CodecPath::Sse41, CodecPath::Avx2}) {
    SCOPED_TRACE(PathName(p));
    ASSERT_TRUE(UseCodecPath(best));
    const bool runs = CodecPathRuns(p);
    EXPECT_EQ(UseCodecPath(p), runs);
    // A refused path leaves the choice as it was.
    EXPECT_EQ(gCodecPath, runs ? p : best);
  }
  UseCodecPath(best);
}

}  // namespace
