// What people are shown: text that reaches standard output or fails
// loudly, and nothing from a file that a terminal would act on.
#include <gtest/gtest.h>

#include "tests/e2e_support.h"
#include "tests/support/signals.h"
#include "tests/support/wav.h"

namespace {

using namespace testing_support;

// The tool run by a shell that sends its standard output where redirect says.
RunResult RunRedirected(const TempDir& dir, const std::string& args, const std::string& redirect) {
  return RunProgram("/bin/sh", {"-c", "exec \"$0\" " + args + " " + redirect, VCTOOL_BIN}, dir.path());
}

TEST(PrintedOutput, AFullOrClosedStandardOutputFailsTheRun) {
  TempDir dir;
  WriteFile(dir / "in.723", RandomBytes(600, 1));
  struct Case {
    const char* args;
    const char* redirect;
    const char* message;
  } const cases[] = {
      {"--version", ">/dev/full", "vctool: write error: No space left on device\n"},
      {"--help", ">/dev/full", "vctool: write error: No space left on device\n"},
      {"--info in.723", ">/dev/full", "vctool: write error: No space left on device\n"},
      {"--info in.723 in.723", ">/dev/full", "vctool: write error: No space left on device\n"},
      {"--version", ">&-", "vctool: write error: Bad file descriptor\n"},
      {"--help", ">&-", "vctool: write error: Bad file descriptor\n"},
      {"--info in.723", ">&-", "vctool: write error: Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunRedirected(dir, c.args, c.redirect);
    EXPECT_EQ(r.status, 1) << c.args << " " << c.redirect;
    EXPECT_NE(WithoutSimdNote(r.err).find(c.message), std::string::npos) << c.args << " " << c.redirect << "\n" << r.err;
  }
  // Where the text arrives, nothing changes.
  const RunResult fine = RunRedirected(dir, "--version", ">/dev/null");
  EXPECT_EQ(fine.status, 0);
  EXPECT_EQ(WithoutSimdNote(fine.err), "");
}

bool HoldsControlCharacters(const std::string& text) {
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u < 0x20 && u != '\n') || u == 0x7F) return true;
  }
  return false;
}

TEST(ShownText, ACompressionTextFromAFileIsEscaped) {
  TempDir dir;
  WavSpec spec;
  spec.category = 2;
  spec.bits = 3;
  spec.compression = "\x1b]0;owned\a\x1b[2J\rEVIL\\";
  WriteFile(dir / "hostile.dat", MakeWav(spec, RandomBytes(600, 5)));
  const char* shown = "\\x1B]0;owned\\x07\\x1B[2J\\x0DEVIL\\\\";

  const RunResult info = RunTool(dir, {"--info", "hostile.dat"});
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.out.find(std::string("Compression:        ") + shown + "\n\n"), std::string::npos) << info.out;
  EXPECT_FALSE(HoldsControlCharacters(info.out)) << info.out;

  const RunResult refused = RunTool(dir, {"-shostile.dat", "-dout.raw"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(shown), std::string::npos) << refused.err;
  EXPECT_FALSE(HoldsControlCharacters(refused.err)) << refused.err;
  EXPECT_FALSE(HoldsControlCharacters(refused.out)) << refused.out;
}

}  // namespace
