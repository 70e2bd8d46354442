// The programs print, once at start-up, the note the processor probe records
// when VCTOOL_SIMD asks for a level that cannot be followed. The probe itself
// never prints, as it also serves the library.
#include <cstdio>
#include <string>

#include "platform/cpu.h"

namespace {

const bool kNotePrinted = [] {
  const std::string& note = platform::SimdLevelNote();
  if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
  return true;
}();

}  // namespace
