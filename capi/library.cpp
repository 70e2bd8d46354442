// The C API: status texts, versions and the kernels in use, which every part
// of the library shares.
#include "vctool/vctool.h"

#include "codec/state.h"
#include "platform/cpu.h"
#include "vctool/version.h"

// Each text is a string literal, so the pointer stays valid for the life of the program and the
// caller must not free it. The switch has no default: a status added to the enumeration needs a
// case here, or callers get the last line's text.
const char* vctool_status_text(vctool_status status) {
  switch (status) {
    case VCTOOL_OK: return "no error";
    case VCTOOL_ERROR_NULL: return "a handle or a pointer the call needs is null";
    case VCTOOL_ERROR_BITS: return "bits per sample must be 2, 3 or 4";
    case VCTOOL_ERROR_CONVERSION: return "not a conversion of vctool_conversion";
    case VCTOOL_ERROR_FILTERS: return "not a filter variant of vctool_filters";
    case VCTOOL_ERROR_NO_MEMORY: return "out of memory";
    case VCTOOL_ERROR_RATE: return "the sample rate must be 1 to 65535 Hz";
    case VCTOOL_ERROR_TOO_LARGE: return "the size is too large for the result";
    case VCTOOL_ERROR_FORMAT: return "not an REZ RIFF file";
    case VCTOOL_ERROR_HANDLE: return "the handle is not an object of the kind the call takes";
  }
  // A C caller can pass any integer as a status, so a value without a case gets a text too, never
  // null.
  return "unknown status";
}

const char* vctool_version(void) { return VCTOOL_VERSION_STRING; }

long vctool_version_number(void) { return VCTOOL_VERSION_NUMBER; }

unsigned vctool_codec_version(vctool_filters filters) {
  switch (filters) {
    case VCTOOL_FILTERS_LONG: return kVersionWordLongFilters;
    case VCTOOL_FILTERS_SHORT: return kVersionWordShortFilters;
  }
  // Reached by a value that is neither variant, as the function has no status to refuse it with.
  return 0;
}

const char* vctool_simd_level(void) { return platform::SimdLevelName(platform::SimdLevelInUse()); }

const char* vctool_simd_note(void) { return platform::SimdLevelNote(); }
