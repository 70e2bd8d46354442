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

// Replaces the clock ReadClock reads (nullptr restores the monotonic one),
// so that a test can give the readings it needs.
using ClockFn = ClockReading (*)();
void SetClock(ClockFn clock);

}  // namespace platform
