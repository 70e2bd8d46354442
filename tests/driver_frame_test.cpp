// The timing line and the stopwatch of a real run, and the debug trace
// slots.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "driver/debugtrace.h"
#include "driver/frame.h"
#include "platform/clock.h"
#include "tests/support/signals.h"
#include "tests/inprocess.h"
#include "tests/test_support.h"

namespace {

using testing_support::RunInProcess;

using testing_support::TempDir;

std::string TimingLine(int64_t delta, int64_t play) {
  ::testing::internal::CaptureStdout();
  PrintTimingLine(delta, play);
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

TEST(TimingLine, FiguresNeverWrapAndZeroTimeCountsAsOneMillisecond) {
  EXPECT_EQ(TimingLine(250, 10000), "\nTime delta:  250  Play Time:  10000  Ratio (x1000):  40000\n\n");
  EXPECT_EQ(TimingLine(0, 555), "\nTime delta:  0  Play Time:  555  Ratio (x1000):  555000\n\n");
  // Ten hours at 7200 Hz: the sample count x 1000 and the play time x 1000
  // both leave 32 bits behind.
  const uint64_t tenHours = 10ull * 3600 * 7200;
  EXPECT_EQ(BasePlayTime(tenHours), 36000000);
  EXPECT_EQ(TimingLine(1500, BasePlayTime(tenHours)),
            "\nTime delta:  1500  Play Time:  36000000  Ratio (x1000):  24000000\n\n");
  EXPECT_EQ(BasePlayTime(72000), 10000);
  EXPECT_EQ(BasePlayTime(96), 13);
}

// A clock that gives the readings a test lines up, in turn, and then the
// last one again.
struct ScriptedClock {
  static inline std::vector<platform::ClockReading> readings;
  static inline size_t next = 0;
  static platform::ClockReading Read() {
    const platform::ClockReading r = readings[next < readings.size() ? next : readings.size() - 1];
    ++next;
    return r;
  }
};


TEST(Stopwatch, ARunIsTimedFromItsStartReadingToItsEndReading) {
  struct Case {
    platform::ClockReading start, end;
    const char* line;  // the timing line of one second of audio
  };
  const Case cases[] = {
      {{41, 900}, {43, 150}, "\nTime delta:  1250  Play Time:  1000  Ratio (x1000):  800\n\n"},
      {{7, 100}, {7, 350}, "\nTime delta:  250  Play Time:  1000  Ratio (x1000):  4000\n\n"},
      {{9, 999}, {10, 0}, "\nTime delta:  1  Play Time:  1000  Ratio (x1000):  1000000\n\n"},
      {{123456, 0}, {123458, 999}, "\nTime delta:  2999  Play Time:  1000  Ratio (x1000):  333\n\n"},
      {{5, 500}, {5, 500}, "\nTime delta:  0  Play Time:  1000  Ratio (x1000):  1000000\n\n"},
  };
  TempDir dir;
  testing_support::WriteFile(dir / "in.raw",
                             testing_support::SamplesToBytes(testing_support::SpeechLike(7200, 12000.0, 1)));
  for (const Case& c : cases) {
    ScriptedClock::readings = {c.start, c.end};
    ScriptedClock::next = 0;
    platform::SetClock(ScriptedClock::Read);
    const std::string out = RunInProcess({"-c", "-s" + (dir / "in.raw"), "-d" + (dir / "out.723")}).out;
    platform::SetClock(nullptr);
    EXPECT_EQ(ScriptedClock::next, 2u) << "one reading at the start, one at the end";
    const size_t at = out.find("\nTime delta:");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.substr(at), c.line);
  }
}

TEST(DebugTrace, AWriteToATraceFileThatIsNotOpenEndsTheProgram) {
  // The trace files are never opened by this program, so tracing a value
  // fails on the first write: line 862 and exit status 1.
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        UPDATEVAR(3, 77);
        WRITEDEBUG();
      },
      ::testing::ExitedWithCode(1), "Error -- Write file apfzb0.dbg, Module: vctool, Line: 862, Code: 9");
  // Nothing updated, nothing written; closing with nothing open is harmless.
  WRITEDEBUG();
  CloseDebugFiles();
}

}  // namespace
