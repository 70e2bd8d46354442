#include <cstdio>
#include <string>

#include "driver/operations.h"
#include "platform/cpu.h"

// Each program is built with the converter's filters of its variant: 1 long
// (vctool), 0 short (vctool-short).
int main(int argc, char** argv) {
  // The note the processor probe records when VCTOOL_SIMD asks for a level
  // that cannot be followed, printed first; the probe itself never prints,
  // as it also serves the library.
  const std::string& note = platform::SimdLevelNote();
  if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
  return VctoolMain(argc, argv, VCTOOL_LONG_FILTER ? FilterVariant::kLong : FilterVariant::kShort);
}
