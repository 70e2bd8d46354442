// Feeds arbitrary bytes to the whole program through standard input, a pipe
// that delivers them in pieces the fuzzer chooses, and compares the run
// with one over the same bytes in a single piece: what a pipe hands over at
// each read must change nothing, neither the look into the source that
// tells a RIFF file from raw samples nor the reads behind it.
//
// Input: byte 0 picks the run (decompress, decompress to REZ RIFF... see
// kRuns), byte 1 the number of split points (up to 15), then two bytes per
// split point (an offset into the stream, low byte first), then the stream.
//
// The standard input is a pipe of this process that nothing writes to; the
// file layer's operations serve its duplicate from memory and pass every
// other file to the system. Beyond the sanitizers, each run checks that the
// two runs give the same exit status, the same text on standard output and
// the same destination, and that no file is left open.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz/inprocess.h"
#include "platform/file.h"

namespace {

const std::vector<std::string> kRuns[] = {
    {"-s-", "-dout"},
    {"-s-", "-dout", "-r"},
    {"-c", "-s-", "-dout"},
    {"-c", "-s-", "-dout", "-r"},
    {"-v1", "-s-", "-dout"},
    {"-v", "-s-", "-dout", "-w"},
    {"--info", "-"},
};

struct stat gInput;  // the standard input pipe
const uint8_t* gData = nullptr;
size_t gSize = 0;
size_t gPos = 0;
std::vector<size_t> gSplits;  // sorted; a read never crosses one

bool IsInput(int handle) {
  struct stat st;
  return fstat(handle, &st) == 0 && st.st_dev == gInput.st_dev && st.st_ino == gInput.st_ino;
}

int PipeOpen(const char* path, unsigned flags) { return platform::PosixFileOps().open(path, flags); }

int64_t PipeRead(int handle, void* buffer, size_t count) {
  if (!IsInput(handle)) return platform::PosixFileOps().read(handle, buffer, count);
  size_t n = std::min(count, gSize - gPos);
  const auto next = std::upper_bound(gSplits.begin(), gSplits.end(), gPos);
  if (next != gSplits.end()) n = std::min(n, *next - gPos);
  std::memcpy(buffer, gData + gPos, n);
  gPos += n;
  return static_cast<int64_t>(n);
}

int64_t PipeWrite(int handle, const void* buffer, size_t count) {
  if (IsInput(handle)) {
    errno = EBADF;
    return -1;
  }
  return platform::PosixFileOps().write(handle, buffer, count);
}

int64_t PipeSeek(int handle, int64_t offset, platform::Whence whence) {
  if (IsInput(handle)) {
    errno = ESPIPE;
    return -1;
  }
  return platform::PosixFileOps().seek(handle, offset, whence);
}

int PipeClose(int handle) { return platform::PosixFileOps().close(handle); }
int PipeRemove(const char* path) { return platform::PosixFileOps().remove(path); }

const platform::FileOps kPipeOps = {PipeOpen, PipeRead, PipeWrite, PipeSeek, PipeClose, PipeRemove};

// The timing line's elapsed time and ratio depend on the clock; its play
// time does not.
std::string WithoutTiming(std::string text) {
  for (const char* field : {"Time delta:", "Ratio (x1000):"}) {
    for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + 1)) {
      size_t from = at + std::strlen(field);
      while (from < text.size() && text[from] == ' ') ++from;
      size_t to = from;
      while (to < text.size() && (std::isdigit(static_cast<unsigned char>(text[to])) || text[to] == '-')) ++to;
      text.replace(from, to - from, "#");
    }
  }
  return text;
}

struct Outcome {
  int status;
  std::string text;
  std::map<std::string, std::string> files;  // the destination, under the name the run gave it
};

Outcome Run(const std::vector<std::string>& options) {
  gPos = 0;
  fuzz_support::ClearScratch();
  char* text = nullptr;
  size_t length = 0;
  std::FILE* kept = stdout;
  stdout = open_memstream(&text, &length);
  if (stdout == nullptr) std::abort();
  std::vector<std::string> args = {"vctool"};
  for (const std::string& o : options) args.push_back(o == "-dout" ? "-d" + fuzz_support::Scratch("out") : o);
  Outcome outcome;
  outcome.status = fuzz_support::RunProgram(args);
  std::fclose(stdout);
  stdout = kept;
  outcome.text = WithoutTiming(std::string(text, length));
  std::free(text);
  outcome.files = fuzz_support::ScratchFiles();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::Begin();
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0 || dup2(ends[0], STDIN_FILENO) < 0) std::abort();
  close(ends[0]);
  close(ends[1]);
  if (fstat(STDIN_FILENO, &gInput) != 0) std::abort();
  platform::SetFileOps(&kPipeOps);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::vector<std::string>& run = kRuns[data[0] % (sizeof kRuns / sizeof kRuns[0])];
  const size_t splits = data[1] % 16;
  if (size < 2 + 2 * splits) return 0;
  gData = data + 2 + 2 * splits;
  gSize = size - 2 - 2 * splits;

  const int free = fuzz_support::LowestFreeDescriptor();
  gSplits.clear();
  const Outcome whole = Run(run);
  if (whole.status != 0 && whole.status != 1) __builtin_trap();
  for (size_t i = 0; i < splits; ++i) gSplits.push_back(data[2 + 2 * i] | data[3 + 2 * i] << 8);
  std::sort(gSplits.begin(), gSplits.end());
  const Outcome pieces = Run(run);
  // The look into a pipe fills its buffer whatever each read delivers, so
  // any difference is a fault.
  if (pieces.status != whole.status || pieces.text != whole.text || pieces.files != whole.files) {
    // Descriptor 2 is the fuzzer's own, beside the program's streams.
    dprintf(STDERR_FILENO, "in one piece: exit %d\n%s\nin pieces: exit %d\n%s\n", whole.status, whole.text.c_str(),
            pieces.status, pieces.text.c_str());
    for (const auto* o : {&whole, &pieces}) {
      for (const auto& [name, bytes] : o->files) {
        dprintf(STDERR_FILENO, "%s: %zu bytes:", name.c_str(), bytes.size());
        for (size_t i = 0; i < bytes.size() && i < 96; ++i) dprintf(STDERR_FILENO, " %02x", static_cast<unsigned char>(bytes[i]));
        dprintf(STDERR_FILENO, "\n");
      }
    }
    __builtin_trap();
  }
  fuzz_support::CheckNothingLeftOpen(free);
  return 0;
}
