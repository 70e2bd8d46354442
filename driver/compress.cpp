// Linear samples at 7200 Hz to compressed words.
#include <cstring>

#include "codec/state.h"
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

  void Init() override { HLCOMINIT(static_cast<int16_t>(depth_.bits)); }

  BlockResult Block(Source& source, Sink& sink) override {
    const uint16_t e = carried_;
    const int32_t n = ReadSamples(source, input_, DecomBuf + e, static_cast<uint16_t>(depth_.sourceBlock - e));
    if (n < 0) return BlockResult::kReadFailed;
    const uint16_t a = static_cast<uint16_t>(e + n);
    if (a < depth_.frame) return BlockResult::kExhausted;

    uint16_t* words = reinterpret_cast<uint16_t*>(ComBuf);
    uint16_t b = 0;
    uint16_t w = 0;
    do {
      const uint32_t r = depth_.encode(DecomBuf + b, words + w);
      b = static_cast<uint16_t>(b + (r & 0xffff));
      w = static_cast<uint16_t>(w + (r >> 16));
      samples_ += r & 0xffff;
    } while (b + depth_.frame <= a);

    if (WriteWords(sink, swapOutput_, ComBuf, w) != 0) return BlockResult::kWriteFailed;
    words_ += w;

    carried_ = static_cast<uint16_t>(a - b);
    if (b < a) std::memmove(DecomBuf, DecomBuf + b, carried_ * sizeof(int16_t));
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
  uint16_t carried_ = 0;  // unconsumed samples at the front of DecomBuf
  uint64_t samples_ = 0;  // samples the encoder consumed
  uint64_t words_ = 0;    // words written
  int16_t ComBuf[kComBufWords];      // the block's compressed words
  int16_t DecomBuf[kDecomBufWords];  // the block's samples, the unconsumed ones carried at the front
};

}  // namespace

int Compress(const Settings& settings, Source& source, Sink& sink) {
  const BitDepth* depth = FindBitDepth(settings.BitsPerSample);
  if (depth == nullptr) return ReportError(site::kCompressBits);
  CompressOperation op(*depth, SourceSampleForm(settings), DestinationOutputForm(settings).swapBytes);
  const uint16_t rate = settings.SampleRate != 0 ? settings.SampleRate : 7200;
  const DestinationFormat format = {depth->bits, RIF_CATEGORY_ADPCM, rate};
  return RunOperationFrame(op, source, sink, format, settings.DestinationName, OperationRules(settings));
}
