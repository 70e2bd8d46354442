// The 1440 Hz test tone: a full-scale sine at a fifth of the sample rate.
#include <cstring>

#include "driver/blocks.h"
#include "driver/frame.h"
#include "driver/modetables.h"
#include "driver/operations.h"
#include "driver/report.h"
#include "resample/stream.h"
#include "riff/rifdefs.h"

namespace {

// One period, each value rounded to a multiple of 256 so that the 8-bit
// form is exact.
constexpr int16_t PatternTab[5] = {0, 31232, 19200, -19200, -31232};
static_assert(kPatternBlock % 5 == 0, "whole periods per block");

class TestPatternOperation final : public Operation {
 public:
  TestPatternOperation(const RateConversion* interpolation, FilterVariant filters, bool unsignedBytes,
                       uint32_t limit)
      : interpolation_(interpolation), filters_(filters), limit_(limit) {
    output_.unsignedBytes = unsignedBytes;
    for (uint16_t i = 0; i < kPatternBlock; ++i) ComBuf[i] = PatternTab[i % 5];
  }

  void Init() override {
    if (interpolation_ != nullptr) StartConverterStream(interpolator_, *interpolation_->conversion, filters_);
  }

  // The limit counts output samples and is tested after each whole block:
  // the first block is always written, and the last may overshoot it.
  BlockResult Block(Source&, Sink& sink) override {
    if (count_ != 0 && count_ >= limit_) return BlockResult::kExhausted;
    size_t k = kPatternBlock;
    if (interpolation_ != nullptr) {
      size_t used = 0;
      ConvertStream(interpolator_, ComBuf, kPatternBlock, &used, DecomBuf, kDecomBufWords, &k);
    } else {
      std::memcpy(DecomBuf, ComBuf, kPatternBlock * sizeof(int16_t));
    }
    count_ += static_cast<uint32_t>(k);
    return WriteSamples(sink, output_, DecomBuf, static_cast<uint16_t>(k)) != 0 ? BlockResult::kWriteFailed : BlockResult::kWritten;
  }

  int64_t PlayTime() const override {
    const int64_t t = BasePlayTime(count_);
    return interpolation_ != nullptr ? interpolation_->PlayTime(t) : t;
  }
  uint64_t Written() const override { return count_; }

 private:
  const RateConversion* interpolation_;  // nullptr: the tone at 7200 Hz
  FilterVariant filters_;
  ConverterStream interpolator_{};       // the run's interpolator, when there is one
  OutputForm output_;                    // no byte swap: -u does not apply
  uint32_t limit_;
  uint32_t count_ = 0;               // samples written
  int16_t ComBuf[kComBufWords];      // the pattern block, filled once
  int16_t DecomBuf[kDecomBufWords];  // the block as written
};

}  // namespace

int TestPattern(const Settings& settings, FilterVariant filters, Source& source, Sink& sink, uint16_t seconds,
                uint16_t rate) {
  if (settings.InterpFlag < 0 || settings.InterpFlag > 4) return ReportError(site::kTestPatternInterp);
  const RateConversion* interpolation = FindInterpolation(settings.InterpFlag);
  TestPatternOperation op(interpolation, filters, settings.SBFlag != 0, static_cast<uint32_t>(seconds) * rate);
  const uint16_t destinationRate = settings.SampleRate != 0 ? settings.SampleRate
                                   : interpolation != nullptr ? interpolation->OutputRate()
                                                              : InterpSampleRate[0];
  const DestinationFormat format = {static_cast<uint16_t>(settings.SBFlag ? 8 : 16), RIF_CATEGORY_PCM,
                                    destinationRate};
  // No source, no key test, no timing line; a RIFF source the check opened
  // is left alone.
  FrameRules rules;
  rules.readsSource = false;
  rules.keyStops = false;
  rules.timingLine = false;
  return RunOperationFrame(op, source, sink, format, settings.DestinationName, rules);
}
