// Linear samples at 7200 Hz to compressed words.
#include "codec/stream.h"
#include "driver/blocks.h"
#include "driver/frame.h"
#include "driver/modetables.h"
#include "driver/operations.h"
#include "driver/report.h"
#include "riff/rifdefs.h"

namespace {

class CompressOperation final : public Operation {
 public:
  CompressOperation(const BitDepth& depth, const SampleForm& input, bool swapOutput)
      : depth_(depth), input_(input), swapOutput_(swapOutput) {}

  void Init() override { StartEncoderStream(encoder_, depth_.bits); }

  // Each read asks for what fills ComBuf with codes together with the
  // samples the encoder holds from the last block.
  BlockResult Block(Source& source, Sink& sink) override {
    const size_t held = encoder_.pending;
    const int32_t n = ReadSamples(source, input_, DecomBuf, static_cast<uint16_t>(CompressBlock(depth_) - held));
    if (n < 0) return BlockResult::kReadFailed;
    if (held + static_cast<size_t>(n) < depth_.frame) return BlockResult::kExhausted;

    size_t used = 0;
    size_t w = 0;
    EncodeStream(encoder_, reinterpret_cast<const int16_t*>(DecomBuf), static_cast<size_t>(n), &used,
                 reinterpret_cast<uint16_t*>(ComBuf), kComBufWords, &w);
    samples_ += w / kGroupWords * depth_.frame;
    if (WriteWords(sink, swapOutput_, ComBuf, static_cast<uint16_t>(w)) != 0) return BlockResult::kWriteFailed;
    words_ += w;
    return BlockResult::kWritten;
  }

  int64_t PlayTime() const override { return BasePlayTime(samples_); }
  uint64_t Written() const override { return words_; }
  const char* WrittenUnit() const override { return "words"; }
  uint64_t SamplesWritten() const override { return words_ / kGroupWords * depth_.codesPerGroup; }

 private:
  const BitDepth& depth_;
  SampleForm input_;
  bool swapOutput_;
  EncoderStream encoder_{};  // the run's encoder, and the samples short of a frame it holds
  uint64_t samples_ = 0;  // samples the encoder consumed
  uint64_t words_ = 0;    // words written
  int16_t ComBuf[kComBufWords];      // the block's compressed words
  int16_t DecomBuf[kDecomBufWords];  // the block's samples
};

}  // namespace

int Compress(const Settings& settings, const SourceFacts& facts, Source& source, Sink& sink) {
  const BitDepth* depth = FindBitDepth(settings.BitsPerSample);
  if (depth == nullptr) return ReportError(site::kCompressBits);
  CompressOperation op(*depth, SourceSampleForm(settings, facts), DestinationOutputForm(settings).swapBytes);
  const uint16_t rate = settings.SampleRate != 0 ? settings.SampleRate : 7200;
  const DestinationFormat format = {depth->bits, RIF_CATEGORY_ADPCM, rate};
  return RunOperationFrame(op, source, sink, format, settings.DestinationName, OperationRules(settings));
}
