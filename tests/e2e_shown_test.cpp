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
  // The tool's path is passed as $0, so the shell does not parse it, while args is pasted in
  // unquoted and split into words there. Because of exec the tool takes the shell's place, and the
  // status returned is its own.
  return RunProgram("/bin/sh", {"-c", "exec \"$0\" " + args + " " + redirect, VCTOOL_BIN}, dir.path());
}

// Writing to /dev/full fails with "No space left on device", and >&- starts the tool with
// descriptor 1 closed. Text held in a buffer can hide either failure until it is flushed, so the
// tool has to check that the output really went out before it exits with 0.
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
  // The same command with a working output shows that the failures above come from the redirection
  // alone.
  EXPECT_EQ(fine.status, 0);
  EXPECT_EQ(WithoutSimdNote(fine.err), "");
}

// Newline is the one control character allowed; tab, carriage return, escape and DEL all count.
// Bytes from 0x80 up pass.
bool HoldsControlCharacters(const std::string& text) {
  for (const char c : text) {
    // Where char is signed, a byte such as 0xE9 would be negative, fall below 0x20 and be reported
    // as a control character.
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u < 0x20 && u != '\n') || u == 0x7F) return true;
  }
  return false;
}

TEST(ShownText, ACompressionTextFromAFileIsEscaped) {
  TempDir dir;
  WavShape shape;
  shape.category = 2;
  shape.bits = 3;
  // Holds a sequence that sets a terminal's title, one that clears its screen, a carriage return
  // that would let EVIL overwrite the line, and a backslash.
  shape.compression = "\x1b]0;owned\a\x1b[2J\rEVIL\\";
  WriteFile(dir / "hostile.dat", MakeWav(shape, RandomBytes(600, 5)));
  // Each control byte becomes \x and exactly two hex digits, so \x0DEVIL reads as 0D followed by
  // EVIL. The backslash is doubled, which keeps a literal \x1B in the file distinct from an
  // escaped byte.
  const char* shown = "\\x1B]0;owned\\x07\\x1B[2J\\x0DEVIL\\\\";

  const RunResult info = RunTool(dir, {"--info", "hostile.dat"});
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.out.find(std::string("Compression:        ") + shown + "\n\n"), std::string::npos) << info.out;
  EXPECT_FALSE(HoldsControlCharacters(info.out)) << info.out;

  // The text names no coder the tool knows, so decompression is refused, and the explanation
  // quotes it. That is a second way for the file's bytes to reach the terminal.
  const RunResult refused = RunTool(dir, {"-shostile.dat", "-dout.raw"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(shown), std::string::npos) << refused.err;
  EXPECT_FALSE(HoldsControlCharacters(refused.err)) << refused.err;
  EXPECT_FALSE(HoldsControlCharacters(refused.out)) << refused.out;
}

}  // namespace

namespace {

// A WAV whose sizes its length cannot hold is refused as one without its
// chunks, but the explanation and --info say what is wrong with it.
TEST(ShownText, SizesTheFileCannotHoldAreNamedAsSuch) {
  TempDir dir;
  WavShape shape;
  const Bytes wav = MakeWav(shape, SamplesToBytes(SpeechLike(2000, 8000.0, 4)));
  // 2000 samples of 2 bytes behind a 44-byte header. The patch below and the offset and length in
  // the expected messages rely on this layout.
  ASSERT_EQ(wav.size(), 4044u);
  Bytes past = wav;
  // 9000 is 0x2328, stored low byte first. The two upper bytes are already zero for the true size
  // of 4000. The data would end at 9044 in a file of 4044 bytes, while the RIFF size stays right.
  past[40] = 0x28;  // a data size of 9000
  past[41] = 0x23;
  struct Case {
    const char* name;
    Bytes bytes;
    const char* says;
  } const cases[] = {
      {"stream.wav", WithStreamSizes(wav, 0xFFFFFFFF, 0xFFFFFFFF),
       "its sizes are 0xFFFFFFFF, as a writer that could not seek back to fill them in leaves them"},
      {"riff.wav", WithStreamSizes(wav, 0xFFFFFFFF, 4000), "its RIFF size is 0xFFFFFFFF"},
      {"past.wav", past, "its 'data' chunk declares 9000 bytes at offset 44, which run past the end of the 4044-byte file"},
  };
  for (const Case& c : cases) {
    WriteFile(dir / c.name, c.bytes);
    const RunResult r = RunTool(dir, {"-c", std::string("-s") + c.name, "-dout.723"});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.out.find("Error -- VF_OpenVoice, Module: vctool, Line: 642, Code: 5\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find("--any-source"), std::string::npos) << r.err;
    // The general explanation for a missing chunk must not appear, since the chunks are there and
    // only their sizes are wrong.
    EXPECT_EQ(r.err.find("no usable 'fmt ' chunk"), std::string::npos) << r.err;

    const RunResult info = RunTool(dir, {"--info", c.name});
    // Describing a file that cannot be processed still counts as success; the same reason as in
    // the refusal is printed with the chunks.
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find(std::string(c.name) + ": RIFF WAVE file, 4044 bytes\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("'fmt ' chunk\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("'data' chunk"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(std::string("Not a voice file this program reads: ") + c.says), std::string::npos) << info.out;

    // And --any-source reads it.
    EXPECT_EQ(RunTool(dir, {"-c", "--any-source", std::string("-s") + c.name, "-dany.723"}).status, 0) << c.name;
  }
}

}  // namespace
