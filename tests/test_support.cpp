/*
 * Most of the code here is RunProgram, which forks, connects the child's standard streams to pipes
 * and starts the program, then moves input and output in a single poll loop and collects the exit
 * status last. The file helpers report no errors: a file that cannot be opened reads as empty, so
 * a test that cares must ask FileExists.
 */
#include "tests/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
  // mkdtemp overwrites the six X characters in place, so the path must sit in a writable string.
  std::string base = std::filesystem::temp_directory_path().string() + "/vctool-test-XXXXXX";
  if (::mkdtemp(base.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = base;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

Bytes SamplesToBytes(const std::vector<int16_t>& samples) {
  Bytes b;
  b.reserve(samples.size() * 2);
  for (int16_t s : samples) {
    b.push_back(static_cast<uint8_t>(s & 0xff));
    b.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xff));
  }
  return b;
}

std::vector<int16_t> BytesToSamples(const Bytes& bytes) {
  // An odd last byte is dropped: 5 bytes give 2 samples.
  std::vector<int16_t> s(bytes.size() / 2);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return s;
}

// at() throws when the field runs past the end, so a truncated file fails the test instead of
// reading stray memory.
uint32_t Le32(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(b.at(at)) | (static_cast<uint32_t>(b.at(at + 1)) << 8) |
         (static_cast<uint32_t>(b.at(at + 2)) << 16) | (static_cast<uint32_t>(b.at(at + 3)) << 24);
}

uint16_t Le16(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                     const RunOptions& options) {
  int outPipe[2], errPipe[2], inPipe[2] = {-1, -1};
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
  if (options.input && ::pipe(inPipe) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(outPipe[1], 1);
    ::dup2(options.joinErrors ? outPipe[1] : errPipe[1], 2);
    if (options.input) {
      ::dup2(inPipe[0], 0);
    } else {
      const int devnull = ::open("/dev/null", O_RDONLY);
      ::dup2(devnull, 0);
      ::close(devnull);
    }
    // The child must drop its spare pipe ends. If it kept the write end of its own input, it would
    // never see end of file there.
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], inPipe[0], inPipe[1]}) {
      if (fd > 2) ::close(fd);
    }
    // _exit skips the exit handlers and stdio buffers copied from the test program, which would
    // otherwise run or be flushed twice. A status of 125 means the folder could not be entered,
    // 126 that the program could not be started.
    if (::chdir(cwd.c_str()) != 0) ::_exit(125);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(126);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (inPipe[0] >= 0) ::close(inPipe[0]);
  // The child may stop reading its input early: a write to a closed pipe
  // must fail here, not end the test program.
  struct sigaction ignore {}, previous {};
  // This is set after the fork because an ignored signal stays ignored across execv, and the
  // program should run with the disposition it would otherwise have.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);

  RunResult r;
  size_t fed = 0;
  int inFd = inPipe[1];
  if (inFd >= 0 && options.input->empty()) {
    ::close(inFd);
    inFd = -1;
  }
  int outFd = outPipe[0], errFd = errPipe[0];
  // The loop runs until both outputs reach end of file, not until the child exits, so a process
  // that inherited the pipes from it prolongs the wait. When joined, the error pipe has no writer
  // left and ends at once.
  while (outFd >= 0 || errFd >= 0 || inFd >= 0) {
    pollfd fds[3];
    nfds_t n = 0;
    if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    if (::poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t i = 0; i < n; ++i) {
      // Any event counts, not just the one asked for: a hang-up or error also leads to the read or
      // write below, whose result then closes the descriptor.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inFd) {
        const std::string& input = *options.input;
        const ssize_t w = ::write(inFd, input.data() + fed, std::min<size_t>(input.size() - fed, 65536));
        if (w > 0) fed += static_cast<size_t>(w);
        // A failed write, as when the child has closed its input, ends the feeding quietly; the
        // output is still collected.
        if (w < 0 || fed == input.size()) {
          ::close(inFd);
          inFd = -1;
        }
        continue;
      }
      char buf[65536];
      const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        (fds[i].fd == outFd ? r.out : r.err).append(buf, static_cast<size_t>(got));
      } else {
        ::close(fds[i].fd);
        (fds[i].fd == outFd ? outFd : errFd) = -1;
      }
    }
  }
  ::sigaction(SIGPIPE, &previous, nullptr);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // An exit code of 3 gives 3, and death by signal 6 gives 134.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

}  // namespace testing_support
