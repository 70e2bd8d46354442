// The 1440 Hz test tone: a full-scale sine at a fifth of the sample rate.
#include <cstring>

#include "driver/frame.h"
#include "driver/operations.h"
#include "driver/settings.h"
#include "driver/streams.h"
#include "driver/transforms.h"
#include "platform/signals.h"
#include "resample/converter.h"

namespace {

// One period, each value rounded to a multiple of 256 so that the 8-bit
// form is exact.
constexpr int16_t PatternTab[5] = {0, 31232, 19200, -19200, -31232};
constexpr uint16_t kPatternBlock = 60;

}  // namespace

int TestPattern(uint16_t seconds, uint16_t rate) {
  if (InterpFlag < 0 || InterpFlag > 4) return ReportError(1654, 0, "Error in Interp selection");
  const uint16_t destinationRate = SampleRate != 0 ? SampleRate : InterpSampleRate[InterpFlag];
  if (OpenDestination(SBFlag ? 8 : 16, 1, destinationRate) != 0) {
    CloseSource();
    return 1;
  }
  for (uint16_t i = 0; i < kPatternBlock; ++i) ComBuf[i] = PatternTab[i % 5];
  const uint32_t limit = static_cast<uint32_t>(seconds) * rate;
  uint32_t count = 0;
  const InterpolatorFn interpolate = InterpolatorFor(InterpFlag);
  if (interpolate) HLINTERPINIT();
  do {
    // No key test here, but a stop signal still ends the run cleanly.
    if (platform::StopSignal() != 0) {
      CloseDestination();
      CloseSource();
      return 1;
    }
    uint16_t k = kPatternBlock;
    if (interpolate) {
      k = interpolate(ComBuf, DecomBuf, kPatternBlock);
    } else {
      std::memcpy(DecomBuf, ComBuf, kPatternBlock * sizeof(int16_t));
    }
    count += k;
    if (WriteOutputSamples(DecomBuf, k) != 0) {
      CloseSource();
      return 1;
    }
  } while (count < limit);
  CloseDestination();
  return 0;
}
