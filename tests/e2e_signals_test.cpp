// Stop signals end a run at a block boundary, leave valid files and restore
// the terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <chrono>
#include <thread>

#include "tests/e2e_support.h"

namespace {

using namespace testing_support;

// The running tool on a pseudo-terminal, its source a fifo that the test
// keeps filling.
class FedRun {
 public:
  FedRun(const TempDir& dir, std::vector<std::string> args) : dir_(dir) {
    ::signal(SIGPIPE, SIG_IGN);
    fifo_ = dir / "in.raw";
    EXPECT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (::chdir(dir.path().c_str()) != 0) ::_exit(125);
      std::vector<char*> argv{const_cast<char*>(VCTOOL_BIN)};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(VCTOOL_BIN, argv.data());
      ::_exit(126);
    }
    ::tcgetattr(master_, &before_);
    reader_ = std::thread([this] {
      char buf[4096];
      ssize_t n;
      while ((n = ::read(master_, buf, sizeof buf)) > 0) {
        std::lock_guard<std::mutex> lock(mu_);
        out_.append(buf, static_cast<size_t>(n));
      }
    });
    feeder_ = std::thread([this] {
      const int fd = ::open(fifo_.c_str(), O_WRONLY);
      if (fd < 0) return;
      std::vector<int16_t> block(4096);
      uint32_t x = 1;
      while (!stop_) {
        for (int16_t& s : block) s = static_cast<int16_t>((x = x * 1103515245u + 12345u) >> 17);
        const Bytes b = SamplesToBytes(block);
        if (::write(fd, b.data(), b.size()) < 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ::close(fd);
    });
  }

  ~FedRun() {
    stop_ = true;
    if (feeder_.joinable()) feeder_.join();
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) ::close(master_);
  }

  // Waits until the destination holds more than bytes.
  void WaitForOutput(const std::string& name, size_t bytes) {
    for (int i = 0; i < 10000; ++i) {
      struct stat st {};
      if (::stat((dir_ / name).c_str(), &st) == 0 && static_cast<size_t>(st.st_size) > bytes) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << "no output in " << name;
  }

  bool TerminalIsRaw() {
    termios now{};
    ::tcgetattr(master_, &now);
    return (now.c_lflag & (ICANON | ECHO)) == 0;
  }

  void TypeOnTerminal(const char* bytes) { EXPECT_GT(::write(master_, bytes, std::strlen(bytes)), 0); }
  pid_t pid() const { return pid_; }

  // Exit status (128 + n for a death by signal n, marked negative).
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    stop_ = true;
    feeder_.join();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -(128 + WTERMSIG(status));
  }

  bool TerminalRestored() {
    termios after{};
    ::tcgetattr(master_, &after);
    return after.c_lflag == before_.c_lflag;
  }

  std::string Output() {
    reader_.join();
    std::lock_guard<std::mutex> lock(mu_);
    return out_;
  }

 private:
  const TempDir& dir_;
  std::string fifo_;
  pid_t pid_ = -1;
  int master_ = -1;
  termios before_{};
  std::thread reader_, feeder_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::string out_;
};

// A RIFF file this tool wrote: header sizes agree with the bytes on disk.
uint32_t ValidDataSize(const Bytes& f, size_t header) {
  EXPECT_GE(f.size(), header);
  if (f.size() < header) return 0;
  EXPECT_EQ(Le32(f, 4), f.size() - 8);
  const uint32_t n = Le32(f, header - 4);
  EXPECT_EQ(header + n + (n & 1), f.size());
  return n;
}

TEST(Signals, InterruptFromTheTerminalStopsACompression) {
  TempDir dir;
  FedRun run(dir, {"-c", "-sin.raw", "-dout", "-r"});
  run.WaitForOutput("out.dat", 88 + 4000);
  EXPECT_TRUE(run.TerminalIsRaw());
  run.TypeOnTerminal("\x03");  // Ctrl+C
  EXPECT_EQ(run.Wait(), 130);
  EXPECT_TRUE(run.TerminalRestored());
  EXPECT_EQ(run.Output().find("Time delta"), std::string::npos);
  const uint32_t n = ValidDataSize(ReadFile(dir / "out.dat"), 88);
  EXPECT_GT(n, 4000u);
  EXPECT_EQ(n % 6, 0u);  // whole code groups
}

TEST(Signals, TerminateStopsADecimation) {
  TempDir dir;
  FedRun run(dir, {"-v1", "-sin.raw", "-dout", "-r"});
  run.WaitForOutput("out.wav", 44 + 2000);
  ::kill(run.pid(), SIGTERM);
  EXPECT_EQ(run.Wait(), 143);
  EXPECT_TRUE(run.TerminalRestored());
  const uint32_t n = ValidDataSize(ReadFile(dir / "out.wav"), 44);
  EXPECT_GT(n, 2000u);
  EXPECT_EQ(n % 2, 0u);
}

TEST(Signals, HangupStopsTheTestPatternAtABlock) {
  TempDir dir;
  // The tone needs no source; it is written into a fifo that the test
  // drains slowly, so that the run is still writing when the signal comes.
  ASSERT_EQ(::mkfifo((dir / "tone.raw").c_str(), 0600), 0);
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(125);
    ::execl(VCTOOL_BIN, VCTOOL_BIN, "-t1", "-dtone.raw", static_cast<char*>(nullptr));
    ::_exit(126);
  }
  std::thread drain([master] {
    char buf[4096];
    while (::read(master, buf, sizeof buf) > 0) {
    }
  });
  const int fd = ::open((dir / "tone.raw").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  Bytes got;
  bool signalled = false;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) {
    got.insert(got.end(), buf, buf + n);
    if (!signalled && got.size() > 50000) {
      ::kill(pid, SIGHUP);
      signalled = true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ::close(fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  drain.join();
  ::close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 129);
  // Whole blocks of 60 samples, the start of the tone, and not all of it.
  EXPECT_LT(got.size(), 864000u);
  EXPECT_EQ(got.size() % 120, 0u);
  const int16_t period[5] = {0, 31232, 19200, -19200, -31232};
  const std::vector<int16_t> tone = BytesToSamples(got);
  for (size_t i = 0; i < tone.size(); ++i) ASSERT_EQ(tone[i], period[i % 5]) << i;
}

TEST(Signals, SecondInterruptWhileStuckEndsAtOnce) {
  TempDir dir;
  WriteFile(dir / "in.raw", Bytes(4000, 1));
  ASSERT_EQ(::mkfifo((dir / "out.fifo").c_str(), 0600), 0);
  // Opening a fifo nobody reads blocks: the first signal cannot be acted on.
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(125);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execl(VCTOOL_BIN, VCTOOL_BIN, "-c", "-sin.raw", "-dout.fifo", static_cast<char*>(nullptr));
    ::_exit(126);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::kill(pid, SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);
}

}  // namespace
