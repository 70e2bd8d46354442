// The timing line and the debug trace slots.
#include <gtest/gtest.h>

#include <unistd.h>

#include "driver/debugtrace.h"
#include "driver/frame.h"

namespace {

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
