// The one part of the codec that differs between the filter variants of
// module D. It is built once per variant; everything else of the codec once.
#include "codec/state.h"

#ifndef VCTOOL_LONG_FILTER
#error "VCTOOL_LONG_FILTER must be defined to 1 or 0 for the codec's version word"
#endif

uint16_t HLVERADPCM() { return VCTOOL_LONG_FILTER ? kVersionWordLongFilters : kVersionWordShortFilters; }
