// A destination that exists keeps what it holds until a run has audio to
// put there, and two runs never write one destination at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/e2e_support.h"
#include "tests/support/signals.h"
#include "tests/support/wav.h"

namespace {

using namespace testing_support;

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Waits until a run holds its lock on the file: it is then past its checks
// and its source's first look, writing or about to write.
bool Held(const std::string& path) {
  for (int i = 0; i < 5000; ++i) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
      const bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
      ::close(fd);
      if (!free) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

Bytes Speech(size_t samples) { return SamplesToBytes(SpeechLike(samples, 8000.0, 7)); }

// An earlier prompt: a compressed RIFF file of real words.
Bytes EarlierPrompt(const TempDir& dir) {
  WriteFile(dir / "take.raw", Speech(7200));
  EXPECT_EQ(RunTool(dir, {"-c", "-stake.raw", "-dprompt", "-r"}).status, 0);
  return ReadFile(dir / "prompt.dat");
}

// A stop while the source has delivered no audio: the run waits on a pipe
// that holds a few header bytes and nothing more.
TEST(KeptDestination, AStopBeforeAnyAudioLeavesAnExistingFileAsItWas) {
  for (const bool riff : {true, false}) {
    TempDir dir;
    const Bytes before = riff ? EarlierPrompt(dir) : Speech(3000);
    const std::string name = riff ? "prompt.dat" : "prompt.723";
    if (!riff) WriteFile(dir / name, before);
    ASSERT_EQ(::mkfifo((dir / "in.raw").c_str(), 0600), 0);
    std::vector<std::string> args = {"-c", "-sin.raw", riff ? "-dprompt" : "-dprompt.723"};
    if (riff) args.push_back("-r");
    const pid_t pid = StartTool(dir, args);
    const int fd = ::open((dir / "in.raw").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "ABCDEFGHIJKL", 12), 12);
    ASSERT_TRUE(Held(dir / name));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitTool(pid), 143);
    ::close(fd);
    EXPECT_EQ(ReadFile(dir / name), before) << name;
    EXPECT_NE(Text(ReadFile(dir / "stderr.txt")).find("before anything was written; '" + name + "' is left as it was"),
              std::string::npos)
        << Text(ReadFile(dir / "stderr.txt"));
  }
}

// Where no destination existed, the files the run creates are as always: a
// stop leaves the RIFF header of an empty file.
TEST(KeptDestination, ANewDestinationIsCreatedAsAlways) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "in.raw").c_str(), 0600), 0);
  const pid_t pid = StartTool(dir, {"-c", "-sin.raw", "-dprompt", "-r"});
  const int fd = ::open((dir / "in.raw").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "ABCDEFGHIJKL", 12), 12);
  ASSERT_TRUE(Held(dir / "prompt.dat"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::kill(pid, SIGTERM);
  EXPECT_EQ(WaitTool(pid), 143);
  ::close(fd);
  EXPECT_EQ(ReadFile(dir / "prompt.dat").size(), 88u);
}

const char kLocked[] = "Error -- flock, Module: vctool, Line: 534, Code: 11\n";

// A destination another run holds is refused, and left alone.
TEST(KeptDestination, ADestinationHeldByAnotherRunIsRefused) {
  TempDir dir;
  WriteFile(dir / "in.723", RandomBytes(3000, 3));
  for (const bool riff : {false, true}) {
    const std::string name = riff ? "out.wav" : "out.raw";
    const Bytes before = Speech(500);
    WriteFile(dir / name, before);
    const int held = ::open((dir / name).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::vector<std::string> args = {"-sin.723", "-d" + name};
    if (riff) args.push_back("-r");
    const RunResult r = RunTool(dir, args);
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_NE(r.out.find(kLocked), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("'" + name + "' is being written by another run"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir / name), before);
    ::close(held);
    // Once free, the destination is written.
    EXPECT_EQ(RunTool(dir, args).status, 0);
    EXPECT_NE(ReadFile(dir / name), before);
  }
}

// Two runs of the tool: the second is refused while the first writes.
TEST(KeptDestination, TwoRunsDoNotMixTheirData) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "in.raw").c_str(), 0600), 0);
  WriteFile(dir / "other.raw", Speech(7200));
  const pid_t first = StartTool(dir, {"-c", "-sin.raw", "-dout.723"});
  const int fd = ::open((dir / "in.raw").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const Bytes speech = Speech(7200);
  ASSERT_EQ(::write(fd, speech.data(), speech.size()), static_cast<ssize_t>(speech.size()));
  ASSERT_TRUE(Held(dir / "out.723"));
  const RunResult second = RunTool(dir, {"-c", "-sother.raw", "-dout.723"});
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.out.find(kLocked), std::string::npos) << second.out;
  ::close(fd);
  EXPECT_EQ(WaitTool(first), 0);
  // The first run's words alone: as a run on the same samples writes them.
  WriteFile(dir / "same.raw", speech);
  ASSERT_EQ(RunTool(dir, {"-c", "-ssame.raw", "-dsame.723"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "out.723"), ReadFile(dir / "same.723"));
}

}  // namespace
