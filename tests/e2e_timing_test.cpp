// The timing line of real runs: the measured time and the play time of the
// processed audio, for every operation and every rate conversion.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/support/signals.h"

namespace {

using namespace testing_support;

struct TimingLine {
  bool found = false;
  long long delta = 0, play = 0, ratio = 0;
};

TimingLine TimingOf(const std::string& out) {
  TimingLine t;
  const size_t at = out.find("\nTime delta:  ");
  if (at == std::string::npos) return t;
  t.found = std::sscanf(out.c_str() + at, "\nTime delta:  %lld  Play Time:  %lld  Ratio (x1000):  %lld", &t.delta,
                        &t.play, &t.ratio) == 3;
  return t;
}

// One second of decoded audio at 3 bits (450 groups), and one second of
// samples at each source rate.
void WriteSources(const TempDir& dir) {
  WriteFile(dir / "one.723", SamplesToBytes(Noise(1350, 5)));  // any words decode
  for (const int rate : {7200, 11025, 22050, 44100}) {
    WriteFile(dir / ("one" + std::to_string(rate) + ".raw"),
              SamplesToBytes(SpeechLike(static_cast<size_t>(rate), 12000.0, static_cast<uint32_t>(rate))));
  }
}

TEST(Timing, ARealRunsDeltaIsTheTimeItTookAndNeverNegative) {
  TempDir dir;
  WriteSources(dir);
  const std::vector<std::vector<std::string>> runs = {
      {"-sone.723", "-dout.raw"},         {"-sone.723", "-dout.raw", "-i4"}, {"-c", "-sone7200.raw", "-dout.723"},
      {"-v1", "-sone22050.raw", "-dout"}, {"-v3", "-sone44100.raw", "-dout", "-r"},
  };
  for (int round = 0; round < 4; ++round) {
    for (const std::vector<std::string>& args : runs) {
      const auto before = std::chrono::steady_clock::now();
      const RunResult r = RunTool(dir, args);
      const auto took = std::chrono::steady_clock::now() - before;
      ASSERT_EQ(r.status, 0) << args[0] << "\n" << r.out;
      const TimingLine t = TimingOf(r.out);
      ASSERT_TRUE(t.found) << args[0] << "\n" << r.out;
      // Both readings lie inside the run, on a clock of whole milliseconds.
      EXPECT_GE(t.delta, 0) << args[0] << "\n" << r.out;
      EXPECT_LE(t.delta, std::chrono::duration_cast<std::chrono::milliseconds>(took).count() + 1)
          << args[0] << "\n" << r.out;
      EXPECT_EQ(t.ratio, t.play * 1000 / (t.delta > 0 ? t.delta : 1)) << args[0] << "\n" << r.out;
    }
  }
}

// The play time each operation reports, worked out here from the rule of
// each conversion: the output count x 1000 / 7200, truncated, taken back
// through the conversion's factor, truncated again. Whatever the
// conversion, that is the play time of the source's samples at 7200 Hz
// (decoded samples for a decompress), up to the truncations.
struct PlayCase {
  std::vector<std::string> args;
  const char* output;
  size_t outputBytesPerSample;
  int64_t multiply, divide;  // the factor the rule applies
  int64_t sourceSamples;     // samples at the 7200 Hz of the rule (decoded ones for a decompress)
  int64_t playTime;          // the figure the timing line shows
};

TEST(PlayTime, EveryConversionReportsThePlayTimeOfItsSource) {
  const PlayCase cases[] = {
      {{"-sone.723", "-dout.raw"}, "out.raw", 2, 1, 1, 7200, 1000},
      {{"-sone.723", "-dout.raw", "-i1"}, "out.raw", 2, 1, 2, 7200, 1000},
      {{"-sone.723", "-dout.raw", "-i2"}, "out.raw", 2, 1, 3, 7200, 1000},
      {{"-sone.723", "-dout.raw", "-i3"}, "out.raw", 2, 32, 49, 7200, 999},
      {{"-sone.723", "-dout.raw", "-i4", "-w"}, "out.raw", 1, 16, 49, 7200, 999},
      {{"-c", "-sone7200.raw", "-dout.723"}, "one7200.raw", 2, 1, 1, 7200, 1000},
      {{"-v", "-sone11025.raw", "-dout.raw"}, "out.raw", 2, 49, 32, 11025, 1531},
      {{"-v0", "-sone11025.raw", "-dout.raw", "-w"}, "out.raw", 1, 49, 32, 11025, 1531},
      {{"-v1", "-sone22050.raw", "-dout.raw"}, "out.raw", 2, 49, 16, 22050, 3062},
      {{"-v2", "-sone22050.raw", "-dout.raw"}, "out.raw", 2, 2, 1, 22050, 3062},
      {{"-v3", "-sone44100.raw", "-dout.raw"}, "out.raw", 2, 4, 1, 44100, 6124},
  };
  TempDir dir;
  WriteSources(dir);
  for (const PlayCase& c : cases) {
    std::string name;
    for (const std::string& a : c.args) name += a + " ";
    const RunResult r = RunTool(dir, c.args);
    ASSERT_EQ(r.status, 0) << name << "\n" << r.out;
    const TimingLine t = TimingOf(r.out);
    ASSERT_TRUE(t.found) << name << "\n" << r.out;
    EXPECT_EQ(t.play, c.playTime) << name;
    // The figure follows from what was written (compress counts what it
    // consumed: the whole frames of its source).
    const int64_t samples = static_cast<int64_t>(ReadFile(dir / c.output).size() / c.outputBytesPerSample);
    const int64_t counted = c.args[0] == "-c" ? samples / 16 * 16 : samples;
    EXPECT_EQ(counted * 1000 / 7200 * c.multiply / c.divide, c.playTime) << name;
    // And it is the source's time at 7200 Hz.
    EXPECT_NEAR(static_cast<double>(t.play), c.sourceSamples * 1000.0 / 7200.0, 5.0) << name;
  }
}

}  // namespace
