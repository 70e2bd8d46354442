// Feeds arbitrary bytes to --info, which describes any file without
// judging it: the RIFF test, every chunk, the format record and the play
// time. The bytes come once as a file and once through standard input as a
// pipe, whose length is unknown until its end.
//
// Beyond the sanitizers, each run checks that the program exits 0 or 1 and
// leaves no file open.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/inprocess.h"

namespace {

// Standard input as a pipe that holds the bytes and then ends; the bytes
// must fit the pipe's buffer, as the fuzzer's length limit makes sure.
bool PipeIntoStandardInput(const uint8_t* data, size_t size) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) std::abort();
  if (fcntl(ends[1], F_GETPIPE_SZ) < static_cast<int>(size)) fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(size));
  size_t done = 0;
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  while (done < size) {
    const ssize_t n = write(ends[1], data + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(ends[1]);
  if (dup2(ends[0], STDIN_FILENO) < 0) std::abort();
  close(ends[0]);
  return done == size;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::Begin();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = fuzz_support::WriteScratch("in.wav", data, size);
  const int free = fuzz_support::LowestFreeDescriptor();
  int status = fuzz_support::RunProgram({"vctool", "--info", file});
  if (status != 0 && status != 1) __builtin_trap();
  fuzz_support::CheckNothingLeftOpen(free);

  const int saved = dup(STDIN_FILENO);
  if (PipeIntoStandardInput(data, size)) {
    status = fuzz_support::RunProgram({"vctool", "--info", "-"});
    if (status != 0 && status != 1) __builtin_trap();
  }
  dup2(saved, STDIN_FILENO);
  close(saved);
  fuzz_support::CheckNothingLeftOpen(free);
  fuzz_support::ClearScratch();
  return 0;
}
