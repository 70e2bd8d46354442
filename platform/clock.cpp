/*
 * Reads the time through one replaceable function pointer, by default a monotonic clock whose
 * nanoseconds are cut to whole milliseconds: 1999999 gives 1.
 */
#include "platform/clock.h"

#include <time.h>

namespace platform {
namespace {

ClockReading MonotonicClock() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return {static_cast<int32_t>(ts.tv_sec), static_cast<int16_t>(ts.tv_nsec / 1000000)};
}

ClockFn gClock = MonotonicClock;

}  // namespace

ClockReading ReadClock() { return gClock(); }

void SetClock(ClockFn clock) { gClock = clock ? clock : MonotonicClock; }

}  // namespace platform
