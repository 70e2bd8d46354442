// Helpers shared by the test programs: temporary folders, whole-file I/O,
// little-endian fields and running the built executables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<uint8_t>;

// A fresh empty folder, removed with its contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);
bool FileExists(const std::string& path);

// 16-bit samples as little-endian bytes, and back.
Bytes SamplesToBytes(const std::vector<int16_t>& samples);
std::vector<int16_t> BytesToSamples(const Bytes& bytes);
uint32_t Le32(const Bytes& b, size_t at);
uint16_t Le16(const Bytes& b, size_t at);

struct RunResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error (empty when joined)
};

struct RunOptions {
  // Bytes fed to standard input through a pipe; without them standard input
  // is /dev/null.
  std::optional<std::string> input;
  // Standard error into the same pipe as standard output, in the order the
  // two were written.
  bool joinErrors = false;
};

// Runs a program with arguments in a folder. Standard output and standard
// error come back apart, each through a pipe of its own, unless joined.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                     const RunOptions& options = {});

}  // namespace testing_support
