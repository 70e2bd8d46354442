// Stop signals end a run at a block boundary, leave valid files and restore
// the terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <utmp.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/bufferedfile.h"
#include "riff/rifutil.h"
#include "tests/e2e_support.h"
#include "tests/support/signals.h"

namespace {

using namespace testing_support;

// What the kernel tells of a process: its state letter and which signals
// are pending for it and which it has handlers for.
struct ProcessStatus {
  char state = '?';
  uint64_t pending = 0;
  uint64_t caught = 0;
};

ProcessStatus StatusOf(pid_t pid) {
  ProcessStatus s;
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    const char* value = line.c_str() + colon + 1;
    while (*value == ' ' || *value == '\t') ++value;
    if (key == "State") s.state = *value;
    if (key == "SigPnd" || key == "ShdPnd") s.pending |= std::strtoull(value, nullptr, 16);
    if (key == "SigCgt") s.caught |= std::strtoull(value, nullptr, 16);
  }
  return s;
}

constexpr uint64_t Mask(int sig) { return uint64_t{1} << (sig - 1); }

// A child process and the wait for it. The waits have deadlines far beyond
// anything a working run needs; they only keep a broken one from hanging
// the suite, and a missed deadline fails the test.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  ~Child() {
    if (!reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
    }
  }
  pid_t pid() const { return pid_; }

  // Waits until the process is in a state that holds; false when it ended
  // first (its status is then kept) or the deadline passed.
  bool WaitUntil(const std::function<bool(const ProcessStatus&)>& holds) {
    for (int i = 0; i < 30000; ++i) {
      if (Ended()) return false;
      if (holds(StatusOf(pid_))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Whether the process has ended, without waiting for it.
  bool Ended() {
    if (!reaped_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return reaped_;
  }

  // Waits for the end: the wait status, or -1 after the deadline.
  int End() {
    for (int i = 0; i < 30000 && !Ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return reaped_ ? status_ : -1;
  }

 private:
  pid_t pid_;
  int status_ = 0;
  bool reaped_ = false;
};

// Runs the tool in dir with its standard output and error to /dev/null.
pid_t Spawn(const TempDir& dir, std::vector<std::string> args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(125);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv{const_cast<char*>(VCTOOL_BIN)};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(VCTOOL_BIN, argv.data());
    ::_exit(126);
  }
  return pid;
}

// The running tool on a pseudo-terminal, its source a fifo that the test
// keeps filling.
class FedRun {
 public:
  FedRun(const TempDir& dir, std::vector<std::string> args) : dir_(dir) {
    ::signal(SIGPIPE, SIG_IGN);
    fifo_ = dir / "in.raw";
    EXPECT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    // The terminal's settings are taken before the tool starts, which may
    // change them at any moment after.
    int slave = -1;
    EXPECT_EQ(::openpty(&master_, &slave, nullptr, nullptr, nullptr), 0);
    ::tcgetattr(slave, &before_);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(master_);
      if (::login_tty(slave) != 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(125);
      std::vector<char*> argv{const_cast<char*>(VCTOOL_BIN)};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(VCTOOL_BIN, argv.data());
      ::_exit(126);
    }
    ::close(slave);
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
      const Bytes b = SamplesToBytes(Noise(4096, 1));
      while (!stop_) {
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
  // The tool can be ahead of this reader by the fifo and its own buffer, no
  // more: when the signal goes, most of the tone is still to be written.
  const size_t signalAt = 50000;
  const int fifoBytes = ::fcntl(fd, F_GETPIPE_SZ);
  ASSERT_GT(fifoBytes, 0);
  ASSERT_LT(signalAt + static_cast<size_t>(fifoBytes) + platform::kFileBufferBytes, 864000u / 2);
  Bytes got;
  bool signalled = false;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) {
    got.insert(got.end(), buf, buf + n);
    if (!signalled && got.size() > signalAt) {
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
  EXPECT_TRUE(signalled);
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
  Child run(Spawn(dir, {"-c", "-sin.raw", "-dout.fifo"}));
  // The handlers are in place before the operation opens anything.
  ASSERT_TRUE(run.WaitUntil([](const ProcessStatus& s) { return (s.caught & Mask(SIGINT)) != 0; }));
  ::kill(run.pid(), SIGINT);
  // Taken in and handled, and the run is waiting in the open again.
  ASSERT_TRUE(run.WaitUntil([](const ProcessStatus& s) { return (s.pending & Mask(SIGINT)) == 0 && s.state == 'S'; }))
      << "the first interrupt ended the run";
  ASSERT_FALSE(run.Ended()) << "the first interrupt ended the run";
  ::kill(run.pid(), SIGINT);
  const int status = run.End();
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGINT);
}

TEST(Signals, OneTerminateEndsARunWhoseSourceSendsNothing) {
  TempDir dir;
  // A source that stays open and sends nothing: this test holds the fifo's
  // writing end for the whole run.
  const std::string fifo = dir / "in.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  // A full look-ahead that is no RIFF header lets the look into the stream
  // end, and 100 bytes more take the run into its operation, which waits
  // there for the rest of a block.
  ASSERT_GE(::fcntl(writer, F_SETPIPE_SZ, 256 * 1024), 256 * 1024);
  const std::vector<uint8_t> start(kRecogniseBytes + 100, 0);
  ASSERT_EQ(::write(writer, start.data(), start.size()), static_cast<ssize_t>(start.size()));
  Child run(Spawn(dir, {"-c", "-sin.fifo", "-dout.723"}));
  // Once the destination exists and the handlers are in place, the one
  // place the run can wait is the read of the first block.
  ASSERT_TRUE(run.WaitUntil([&](const ProcessStatus& s) {
    return FileExists(dir / "out.723") && (s.caught & Mask(SIGTERM)) != 0 && s.state == 'S';
  }));
  ::kill(run.pid(), SIGTERM);
  const int status = run.End();
  ::close(writer);
  ASSERT_NE(status, -1) << "one SIGTERM did not end the run";
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  // The samples that came make whole frames of 16, kept as the stop
  // flushes: 3 words each.
  EXPECT_EQ(ReadFile(dir / "out.723").size(), start.size() / 2 / 16 * 3 * 2);
}

}  // namespace
