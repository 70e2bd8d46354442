// Compressed words to linear samples, optionally interpolated.
#include <cstring>

#include "codec/state.h"
#include "driver/blocks.h"
#include "driver/frame.h"
#include "driver/modetables.h"
#include "driver/operations.h"
#include "driver/report.h"
#include "resample/converter.h"
#include "riff/rifdefs.h"

namespace {

// Handed to the decoder, which starts with silence recognition off and so
// never calls it.
void SilenceCallback(uint16_t) {}

// Room the step loop keeps free in DecomBuf before every decoding step.
constexpr uint16_t kStepReserve = 72;

class DecompressOperation final : public Operation {
 public:
  DecompressOperation(const BitDepth& depth, const RateConversion* interpolation, bool swapInput,
                      const OutputForm& output)
      : depth_(depth), interpolation_(interpolation), swapInput_(swapInput), output_(output) {}

  void Init() override {
    HLDECOMINIT(0, static_cast<int16_t>(depth_.bits), SilenceCallback);
    if (interpolation_ != nullptr) HLINTERPINIT();
  }

  BlockResult Block(Source& source, Sink& sink) override {
    const uint16_t e = carried_;
    uint16_t a = e;
    if (e < kComBufWords) {
      const int32_t n = ReadWords(source, swapInput_, ComBuf + e, static_cast<uint16_t>(kComBufWords - e));
      if (n < 0) return BlockResult::kReadFailed;
      a = static_cast<uint16_t>(e + n);
    }
    if (a < kGroupWords) return BlockResult::kExhausted;

    const uint16_t* words = reinterpret_cast<const uint16_t*>(ComBuf);
    const DecodeFn decode = depth_.decode;
    const ConvertFn interpolate = interpolation_ != nullptr ? interpolation_->routine : nullptr;
    uint16_t b = 0;
    uint16_t f = 0;
    do {
      const uint32_t r = decode(words[b], words[b + 1], words[b + 2], interpolate ? WorkBuf : DecomBuf + f);
      b = static_cast<uint16_t>(b + (r & 0xffff));
      uint16_t k = static_cast<uint16_t>(r >> 16);
      if (interpolate) k = interpolate(WorkBuf, DecomBuf + f, k);
      f = static_cast<uint16_t>(f + k);
      samples_ += k;
    } while (b + kGroupWords <= a && f + kStepReserve <= kDecomBufWords);

    if (WriteSamples(sink, output_, DecomBuf, f) != 0) return BlockResult::kWriteFailed;

    carried_ = static_cast<uint16_t>(a - b);
    if (b < a) std::memmove(ComBuf, ComBuf + b, carried_ * sizeof(int16_t));
    return BlockResult::kWritten;
  }

  // The output count taken back to the play time of the decoded 7200 Hz audio.
  int64_t PlayTime() const override {
    const int64_t t = BasePlayTime(samples_);
    return interpolation_ != nullptr ? interpolation_->PlayTime(t) : t;
  }
  uint64_t Written() const override { return samples_; }

 private:
  const BitDepth& depth_;
  const RateConversion* interpolation_;  // nullptr: none
  bool swapInput_;
  OutputForm output_;
  uint16_t carried_ = 0;             // unconsumed words at the front of ComBuf
  uint64_t samples_ = 0;             // samples written, after interpolation
  int16_t ComBuf[kComBufWords];      // compressed words, the unconsumed ones carried at the front
  int16_t DecomBuf[kDecomBufWords];  // the block's output samples
  int16_t WorkBuf[kWorkBufWords];    // one decoding step waiting for the interpolator
};

}  // namespace

int Decompress(const Settings& settings, Source& source, Sink& sink) {
  const BitDepth* depth = FindBitDepth(settings.BitsPerSample);
  if (depth == nullptr) return ReportError(site::kDecompressBits);
  if (settings.InterpFlag < 0 || settings.InterpFlag > 4) return ReportError(site::kDecompressInterp);
  const RateConversion* interpolation = FindInterpolation(settings.InterpFlag);
  DecompressOperation op(*depth, interpolation, settings.SourceByteRevFlag != 0, DestinationOutputForm(settings));
  // The header declares the rate the samples have, which for -i2 is not the
  // rate the report names.
  const uint16_t rate = settings.SampleRate != 0 ? settings.SampleRate
                        : interpolation != nullptr ? interpolation->OutputRate()
                                                   : InterpSampleRate[0];
  const DestinationFormat format = {static_cast<uint16_t>(settings.SBFlag ? 8 : 16), RIF_CATEGORY_PCM, rate};
  return RunOperationFrame(op, source, sink, format, settings.DestinationName, OperationRules(settings));
}
