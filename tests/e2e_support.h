// Running the built executables in a temporary folder.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "vctool/version.h"

namespace testing_support {

inline std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The banner the long-filter (version 1.51) or short-filter (1.50) build prints.
inline std::string Banner(const std::string& binary, bool shortFilter = false) {
  std::string banner = "\nRunning ";
  banner += Lower(binary);
  banner += "\nVCTOOL Version Number: " VCTOOL_VERSION_STRING "\nD Version Number: ";
  banner += shortFilter ? "1.50\n" : "1.51\n";
  return banner;
}

// An option letter followed by a number, as in -4 or -i2.
inline std::string Flag(const char* option, int value) {
  std::string flag = option;
  flag += std::to_string(value);
  return flag;
}

// Standard error without the note a run gives when the processor lacks the
// kernel level VCTOOL_SIMD asks for: the suite runs once per level, and the
// note is the same whatever the run does.
inline std::string WithoutSimdNote(const std::string& err) {
  const std::string note = "vctool: VCTOOL_SIMD=";
  if (err.compare(0, note.size(), note) != 0) return err;
  const size_t end = err.find('\n');
  return end == std::string::npos ? std::string() : err.substr(end + 1);
}

inline RunResult RunTool(const TempDir& dir, const std::vector<std::string>& args, const RunOptions& options = {}) {
  RunResult r = RunProgram(VCTOOL_BIN, args, dir.path(), options);
  r.err = WithoutSimdNote(r.err);
  return r;
}

// The tool started in dir with its output in stdout.txt and stderr.txt and
// nothing on standard input, for a test that acts on it while it runs.
inline pid_t StartTool(const TempDir& dir, const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(125);
    const int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::dup2(in, 0);
    std::vector<char*> argv{const_cast<char*>(VCTOOL_BIN)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(VCTOOL_BIN, argv.data());
    ::_exit(126);
  }
  return pid;
}

// The exit status of a started tool, 128 + the signal that ended it.
inline int WaitTool(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The settings report of a run, between the banner and whatever follows.
inline std::string ReportOf(const std::string& out) {
  const std::string banner = Banner(VCTOOL_BIN);
  if (out.compare(0, banner.size(), banner) != 0) return "<no banner>";
  std::string rest = out.substr(banner.size());
  for (const char* tail : {"Error --", "\nTime delta:"}) {
    const size_t at = rest.find(tail);
    if (at != std::string::npos) rest.resize(at);
  }
  return rest;
}

}  // namespace testing_support
