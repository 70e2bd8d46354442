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
#include <random>
#include <filesystem>
#include <thread>

#include "platform/bufferedfile.h"
#include "riff/rifutil.h"
#include "tests/e2e_support.h"
#include "tests/support/signals.h"
#include "tests/support/wav.h"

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

std::string ReadText(const std::string& path) {
  const Bytes b = ReadFile(path);
  return std::string(b.begin(), b.end());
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

// Runs the tool in dir with its standard output to dir/stdout.txt and its
// standard error to dir/stderr.txt; with a prefix, through that command (a
// timeout, say); with ownGroup, in a process group of its own. With
// lateSignals, the signals may come while the tool exits: the leak check of
// a sanitizer build, which stops every thread, does not survive them and is
// left out.
pid_t Spawn(const TempDir& dir, std::vector<std::string> args, std::vector<std::string> prefix = {},
            bool ownGroup = false, bool lateSignals = false) {
  const std::string output = dir / "stdout.txt";
  const std::string errors = dir / "stderr.txt";
  const std::string folder = dir.path();
  // Everything the child needs is made before the fork: the tests run
  // several at once, and a child of a process with threads must not
  // allocate before its exec.
  std::vector<char*> argv;
  for (std::string& a : prefix) argv.push_back(a.data());
  argv.push_back(const_cast<char*>(VCTOOL_BIN));
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!lateSignals || std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) environment.push_back(*e);
  }
  if (lateSignals) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0");
  }
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (ownGroup) ::setpgid(0, 0);
    if (::chdir(folder.c_str()) != 0) ::_exit(125);
    const int null = ::open("/dev/null", O_RDWR);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(null, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(126);
  }
  if (ownGroup) ::setpgid(pid, pid);  // either side may come first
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

bool Waiting(const ProcessStatus& s, int sig) { return (s.caught & Mask(sig)) != 0 && s.state == 'S' && (s.pending & Mask(sig)) == 0; }

TEST(Signals, AStopEndsTheWaitForAFifoSourceOrDestination) {
  // Each run waits before it has written anything: to open a fifo source
  // that no one writes, to look into one that sends nothing, to open a
  // fifo destination that no one reads. The handlers are in place before
  // any of these, so one signal ends the wait with the stop line.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool holdSourceOpen;  // a writer that sends nothing
    int sig;
  };
  const Case cases[] = {
      {"source nobody writes", {"-c", "-sin.fifo", "-dout.723"}, false, SIGTERM},
      {"silent source", {"-c", "-sin.fifo", "-dout.723"}, true, SIGTERM},
      {"silent source, interrupted", {"-v1", "-sin.fifo", "-dout.raw"}, true, SIGINT},
      {"recording nobody writes", {"-c", "--any-source", "-sin.fifo", "-dout.723"}, false, SIGTERM},
      {"destination nobody reads", {"-c", "-sin.raw", "-dout.fifo"}, false, SIGINT},
      {"destination nobody reads, terminated", {"-c", "-sin.raw", "-dout.fifo"}, false, SIGTERM},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "in.fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "out.fifo").c_str(), 0600), 0);
    WriteFile(dir / "in.raw", Bytes(4000, 1));
    const int writer = c.holdSourceOpen ? ::open((dir / "in.fifo").c_str(), O_RDWR | O_CLOEXEC) : -1;
    Child run(Spawn(dir, c.args));
    ASSERT_TRUE(run.WaitUntil([&](const ProcessStatus& s) { return Waiting(s, c.sig); })) << c.name;
    ::kill(run.pid(), c.sig);
    const int status = run.End();
    if (writer >= 0) ::close(writer);
    ASSERT_NE(status, -1) << c.name << ": the signal did not end the wait";
    ASSERT_TRUE(WIFEXITED(status)) << c.name << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.sig) << c.name;
    const std::string cause = c.sig == SIGINT ? "SIGINT (Ctrl+C)" : "SIGTERM";
    const std::string destination = c.args.back().substr(2);
    EXPECT_EQ(ReadText(dir / "stderr.txt").substr(0, 1000).find("vctool: stopped by " + cause +
                                                                  " before anything was written; '" + destination +
                                                                  "' is left as it was\n"),
              0u)
        << c.name << ": " << ReadText(dir / "stderr.txt");
    EXPECT_FALSE(FileExists(dir / "out.723")) << c.name;
  }
}

TEST(Signals, ASecondStopGivesUpOnlyASecondAfterTheFirst) {
  TempDir dir;
  // The tone goes into a fifo that this test opens but never reads: once it
  // is full the run waits in a write, which a stop cannot end.
  ASSERT_EQ(::mkfifo((dir / "tone.fifo").c_str(), 0600), 0);
  const int reader = ::open((dir / "tone.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Child run(Spawn(dir, {"-t1", "-dtone.fifo"}));
  ASSERT_TRUE(run.WaitUntil([](const ProcessStatus& s) { return Waiting(s, SIGINT); }));
  const auto first = std::chrono::steady_clock::now();
  ::kill(run.pid(), SIGINT);
  ASSERT_TRUE(run.WaitUntil([](const ProcessStatus& s) { return Waiting(s, SIGINT); })) << "the interrupt ended the run";
  // The same request again at once, as a timeout and a kill of the process
  // group deliver it, is the same stop.
  ::kill(run.pid(), SIGINT);
  ASSERT_TRUE(run.WaitUntil([](const ProcessStatus& s) { return Waiting(s, SIGINT); })) << "a repeated interrupt ended the run";
  ::kill(run.pid(), SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(run.WaitUntil([](const ProcessStatus& s) { return Waiting(s, SIGTERM); })) << "a stop within a second ended the run";
  ASSERT_LT(std::chrono::steady_clock::now() - first, std::chrono::milliseconds(900)) << "the machine is too slow for this test";
  // A second later, a stop gives up on the stop.
  std::this_thread::sleep_until(first + std::chrono::milliseconds(1050));
  ::kill(run.pid(), SIGINT);
  const int status = run.End();
  ::close(reader);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGINT);
}

// One run stopped at a random moment by an interrupt that reaches it twice:
// from timeout -s INT, which signals the tool and then its own process
// group, or from two kills of the tool's process group, the second once the
// first is taken in. Whatever the moment, the run ends by the stop (130) or
// at its end (0), or by the signal before its handlers are in place or
// after its files are complete; a destination holds complete sizes and
// whole code groups.
void StopAtRandomMoment(const std::vector<std::string>& args, bool throughTimeout, int delayUs, std::string* failure) {
  TempDir dir;
  std::filesystem::copy_file(args.at(0), dir / "in");
  std::vector<std::string> run(args.begin() + 1, args.end());
  run.push_back("-sin");
  run.push_back("-dout");
  run.push_back("-r");
  int status = 0;
  if (throughTimeout) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", delayUs / 1e6);
    Child child(Spawn(dir, run, {"timeout", "--preserve-status", "-s", "INT", seconds}, false, true));
    status = child.End();
    // The timeout leads a process group of its own, the tool in it.
    if (status == -1) ::kill(-child.pid(), SIGKILL);
  } else {
    Child child(Spawn(dir, run, {}, true, true));
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    ::kill(-child.pid(), SIGINT);
    // Taken in once before it comes again, as a shell's timeout passes on
    // what its group got.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    ::kill(-child.pid(), SIGINT);
    status = child.End();
    if (status == -1) ::kill(-child.pid(), SIGKILL);
  }
  const std::string where = std::string(throughTimeout ? "timeout" : "kill") + " after " + std::to_string(delayUs) + " us: ";
  if (status == -1) {
    *failure = where + "no end";
    return;
  }
  // Through timeout, 130 is also a death by the signal.
  const bool died = WIFSIGNALED(status);
  const int code = died ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  const std::string how = (died ? "killed by signal " + std::to_string(WTERMSIG(status)) : "exit " + std::to_string(code));
  const std::string errors = ReadText(dir / "stderr.txt");
  if (code != 0 && code != 130) {
    *failure = where + how + ": " + errors;
    return;
  }
  if (!FileExists(dir / "out.dat")) {
    if (code == 0) *failure = where + "exit 0 without a destination";
    // Stopped before the destination was created, or killed before the
    // handlers were in place.
    return;
  }
  const Bytes f = ReadFile(dir / "out.dat");
  const uint32_t data = f.size() >= 88 ? Le32(f, 84) : 0;
  if (f.size() < 88 || Le32(f, 4) != f.size() - 8 || 88 + data != f.size() || data % 6 != 0) {
    *failure = where + how + ", a destination of " + std::to_string(f.size()) + " bytes with RIFF size " +
               std::to_string(f.size() >= 8 ? Le32(f, 4) : 0) + " and data size " + std::to_string(data) + "; " +
               errors + ReadText(dir / "stdout.txt");
    return;
  }
}

TEST(Signals, ADoubledInterruptAtAnyMomentLeavesACompleteFile) {
  TempDir dir;
  // Short sources, a few tens of milliseconds of work each: a recording
  // read through --any-source and a raw source.
  WavShape stereo;
  stereo.channels = 2;
  stereo.rate = 44100;
  WriteFile(dir / "rec.wav", MakeWav(stereo, SamplesToBytes(Noise(44100 * 2 * 12, 5, 12000))));
  WriteFile(dir / "in.raw", SamplesToBytes(Noise(7200 * 120, 6, 12000)));
  const std::vector<std::string> kinds[] = {{dir / "rec.wav", "-c", "--any-source"}, {dir / "in.raw", "-c"}};
  // How long each takes here, unstopped; the moments spread over that and a
  // little more, from before the program starts its work.
  int spanUs[2];
  for (int k = 0; k < 2; ++k) {
    TempDir once;
    std::filesystem::copy_file(kinds[k][0], once / "in");
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> args(kinds[k].begin() + 1, kinds[k].end());
    for (const char* a : {"-sin", "-dout", "-r"}) args.push_back(a);
    Child child(Spawn(once, args));
    ASSERT_EQ(child.End(), 0) << ReadText(once / "stderr.txt");
    spanUs[k] = static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - start).count() * 5 / 4);
  }
  std::mt19937 random(22);
  constexpr int kMoments = 50;
  std::vector<std::string> failures(kMoments);
  // A few at once: each run is short, and they share nothing.
  for (int first = 0; first < kMoments; first += 10) {
    std::vector<std::thread> runs;
    for (int i = first; i < first + 10; ++i) {
      const int kind = i % 2;
      const int delay = std::uniform_int_distribution<int>(0, spanUs[kind])(random);
      runs.emplace_back(StopAtRandomMoment, kinds[kind], (i / 2) % 2 == 0, delay, &failures[i]);
    }
    for (std::thread& t : runs) t.join();
  }
  for (const std::string& f : failures) EXPECT_EQ(f, "");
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

TEST(Signals, AStopWhoseLastWriteFailsReportsTheWrite) {
  TempDir dir;
  // The source sends a few blocks and then nothing; the destination takes
  // nothing (a full disk), which shows only when the stop writes out the
  // blocks held back: the failure is the write's (583), before the close.
  const std::string fifo = dir / "in.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const Bytes start = SamplesToBytes(Noise(2000, 3, 9000));
  ASSERT_EQ(::write(writer, start.data(), start.size()), static_cast<ssize_t>(start.size()));
  Child run(Spawn(dir, {"-c", "-sin.fifo", "-d/dev/full"}));
  ASSERT_TRUE(run.WaitUntil([](const ProcessStatus& s) { return Waiting(s, SIGTERM); }));
  // Waiting for more of the source, with the first blocks in the buffer.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(run.WaitUntil([](const ProcessStatus& s) { return Waiting(s, SIGTERM); }));
  ::kill(run.pid(), SIGTERM);
  const int status = run.End();
  ::close(writer);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  const std::string output = ReadText(dir / "stdout.txt");
  EXPECT_NE(output.find("Error -- Write, Module: vctool, Line: 583, Code: 28\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("Line: 598"), std::string::npos) << output;
  const std::string errors = ReadText(dir / "stderr.txt");
  EXPECT_NE(errors.find("vctool: cannot write to '/dev/full': No space left on device"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("cannot close"), std::string::npos) << errors;
}

}  // namespace
