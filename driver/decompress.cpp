// Compressed words to linear samples, optionally interpolated.
#include <cstdint>
#include <cstring>

#include "codec/stream.h"
#include "driver/blocks.h"
#include "driver/frame.h"
#include "driver/modetables.h"
#include "driver/operations.h"
#include "driver/report.h"
#include "resample/stream.h"
#include "riff/rifdefs.h"

namespace {

// The decompress block. ComBuf once held 64 words; the decoder now decodes
// a block's groups in one run whose first and last groups cost more than
// the others, and the interpolators take whole batches of their cycles at
// a time, so a block reads 680 groups at a time (4080 bytes, within the
// source's buffered reads), and its buffers hold what they decode to and,
// interpolated, what the largest ratio (49/16) makes of that: at most
// 49980 samples, within the 16-bit count of a write.
constexpr size_t kRunWords = 680 * kGroupWords;
constexpr size_t kRunSamples = kRunWords / kGroupWords * LargestGroup();
constexpr size_t kRunOutputs = kRunSamples * 49 / 16 + 1;
static_assert(kRunOutputs <= UINT16_MAX, "a block's samples are written in one call");

class DecompressOperation final : public Operation {
 public:
  DecompressOperation(const BitDepth& depth, const RateConversion* interpolation, FilterVariant filters,
                      bool swapInput, const OutputForm& output)
      : depth_(depth), interpolation_(interpolation), filters_(filters), swapInput_(swapInput), output_(output) {}

  void Init() override {
    StartDecoderStream(decoder_, depth_.bits);
    if (interpolation_ != nullptr) StartConverterStream(interpolator_, *interpolation_->conversion, filters_);
  }

  // Each read asks for what fills ComBuf together with the words held from
  // the last block: those the decoder holds short of a group, and those a
  // full DecomBuf left unread. With whole groups held, the blocks stay whole
  // groups and every run starts at a group.
  BlockResult Block(Source& source, Sink& sink) override {
    const size_t held = carried_ + decoder_.pending;
    size_t a = carried_;
    if (held < kRunWords) {
      const int32_t n = ReadWords(source, swapInput_, ComBuf + carried_, static_cast<uint16_t>(kRunWords - held));
      if (n < 0) return BlockResult::kReadFailed;
      a += static_cast<size_t>(n);
    }
    if (decoder_.pending + a < kGroupWords) return BlockResult::kExhausted;

    const uint16_t* words = reinterpret_cast<const uint16_t*>(ComBuf);
    size_t b = 0;
    size_t f = 0;
    // The block's code groups are decoded in one call. With an
    // interpolator, as many as its output room takes, interpolated in one
    // call while they are still in the first-level cache.
    if (interpolation_ != nullptr) {
      size_t room = kRunSamples;
      while (room > depth_.codesPerGroup && ConverterStreamOutputRoom(interpolator_, room) > kRunOutputs) {
        room -= depth_.codesPerGroup;
      }
      size_t k = 0;
      DecodeStream(decoder_, words, a, &b, WorkBuf, room, &k);
      size_t taken = 0;
      ConvertStream(interpolator_, WorkBuf, k, &taken, DecomBuf, kRunOutputs, &f);
      samples_ += f;
    } else {
      DecodeStream(decoder_, words, a, &b, DecomBuf, kRunSamples, &f);
      samples_ += f;
    }

    if (WriteSamples(sink, output_, DecomBuf, static_cast<uint16_t>(f)) != 0) return BlockResult::kWriteFailed;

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
  FilterVariant filters_;
  bool swapInput_;
  OutputForm output_;
  DecoderStream decoder_{};          // the run's decoder, and the words short of a group it holds
  ConverterStream interpolator_{};   // the run's interpolator, when there is one
  uint16_t carried_ = 0;             // words a full DecomBuf left at the front of ComBuf
  uint64_t samples_ = 0;             // samples written, after interpolation
  // Aligned for the kernels' vector loads and stores.
  alignas(64) int16_t ComBuf[kRunWords];      // compressed words, the unconsumed ones carried at the front
  alignas(64) int16_t DecomBuf[kRunOutputs];  // the block's output samples
  alignas(64) int16_t WorkBuf[kRunSamples];   // the block's decoded samples waiting for the interpolator
};

}  // namespace

int Decompress(const Settings& settings, const SourceFacts& facts, FilterVariant filters, Source& source,
               Sink& sink) {
  const BitDepth* depth = FindBitDepth(CodeBits(settings, facts));
  if (depth == nullptr) return ReportError(site::kDecompressBits);
  if (settings.InterpFlag < 0 || settings.InterpFlag > 4) return ReportError(site::kDecompressInterp);
  const RateConversion* interpolation = FindInterpolation(settings.InterpFlag);
  DecompressOperation op(*depth, interpolation, filters, settings.SourceByteRevFlag != 0,
                         DestinationOutputForm(settings));
  // The header declares the rate the samples have, which for -i2 is not the
  // rate the report names.
  const uint16_t rate = settings.SampleRate != 0 ? settings.SampleRate
                        : interpolation != nullptr ? interpolation->OutputRate()
                                                   : InterpSampleRate[0];
  const DestinationFormat format = {static_cast<uint16_t>(settings.SBFlag ? 8 : 16), RIF_CATEGORY_PCM, rate};
  return RunOperationFrame(op, source, sink, format, settings.DestinationName, OperationRules(settings));
}
