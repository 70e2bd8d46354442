// Feeds arbitrary bytes as a recording to the whole program's compression of
// any recording (-c --any-source): libsndfile's reading of whatever format
// the bytes claim, the mix to mono, the rate conversion, the checks of the
// samples and of the declared rate and length, and the REZ or REZ RIFF
// destination.
//
// Beyond the sanitizers, each run checks what the program promises about
// any input: it exits 0 or 1, leaves no file open, and a REZ RIFF
// destination of a run that succeeded carries sizes that describe it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/inprocess.h"

namespace {

uint32_t Le32(const std::string& b, size_t at) {
  const auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])); };
  return u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::Begin();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source = fuzz_support::WriteScratch("in", data, size);
  // The last byte picks the destination's form.
  const bool riff = size > 0 && (data[size - 1] & 1) != 0;
  const std::string destination = fuzz_support::Scratch("out");
  const int free = fuzz_support::LowestFreeDescriptor();
  std::vector<std::string> args = {"vctool", "-c", "--any-source", "-s" + source, "-d" + destination};
  if (riff) args.push_back("-r");
  const int status = fuzz_support::RunProgram(args);
  if (status != 0 && status != 1) __builtin_trap();
  fuzz_support::CheckNothingLeftOpen(free);
  if (status == 0 && riff) {
    // The destination takes the extension of a REZ RIFF file.
    const std::string out = fuzz_support::ScratchFiles()["out.dat"];
    if (out.size() < 88) __builtin_trap();
    if (Le32(out, 4) != out.size() - 8) __builtin_trap();
    const uint32_t dataSize = Le32(out, 84);
    if (88 + dataSize + (dataSize & 1) != out.size()) __builtin_trap();
  }
  fuzz_support::ClearScratch();
  return 0;
}
