// The stopwatch clock: a monotonic reading in whole seconds and milliseconds,
// so that a change of the wall clock never shows in a measured interval.
#pragma once

#include <cstdint>

namespace platform {

struct ClockReading {
  int32_t seconds;
  int16_t milliseconds;
};

ClockReading ReadClock();

}  // namespace platform
