#include "platform/clock.h"

#include <time.h>

namespace platform {

ClockReading ReadClock() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return {static_cast<int32_t>(ts.tv_sec), static_cast<int16_t>(ts.tv_nsec / 1000000)};
}

}  // namespace platform
