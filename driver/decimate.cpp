// Recordings at 11025, 22050 or 44100 Hz lowered to 7200 or 11025 Hz.
#include "driver/blocks.h"
#include "driver/frame.h"
#include "driver/modetables.h"
#include "driver/operations.h"
#include "driver/report.h"
#include "resample/stream.h"
#include "riff/rifdefs.h"

namespace {

// Runs one decimation block by block. The converter stream carries its state from block to block,
// so the blocks join without a seam, and both buffers live in the object.
class DecimateOperation final : public Operation {
 public:
  DecimateOperation(const RateConversion& conversion, FilterVariant filters, const SampleForm& input,
                    const OutputForm& output)
      : conversion_(conversion), filters_(filters), input_(input), output_(output) {}

  // Has to run before the first Block, since until then the stream is only zeroed and has no
  // conversion or filters.
  void Init() override { StartConverterStream(decimator_, *conversion_.conversion, filters_); }

  // A whole block yields exactly one ComBuf.
  BlockResult Block(Source& source, Sink& sink) override {
    // The block size comes from the conversion's table entry, and must fit DecomBuf.
    const int32_t a = ReadSamples(source, input_, DecomBuf, conversion_.block);
    if (a < 0) return BlockResult::kReadFailed;
    if (a == 0) return BlockResult::kExhausted;
    size_t used = 0;
    size_t k = 0;
    // used is not looked at: ComBuf has room for all that a block yields, so no input is left to
    // carry over.
    ConvertStream(decimator_, DecomBuf, static_cast<size_t>(a), &used, ComBuf, kComBufWords, &k);
    samples_ += k;
    return WriteSamples(sink, output_, ComBuf, static_cast<uint16_t>(k)) != 0 ? BlockResult::kWriteFailed
                                                                              : BlockResult::kWritten;
  }

  // The output count taken back to the source's play time.
  int64_t PlayTime() const override { return conversion_.PlayTime(BasePlayTime(samples_)); }
  uint64_t Written() const override { return samples_; }

 private:
  // Held by reference, so the entry must outlive the operation.
  const RateConversion& conversion_;
  FilterVariant filters_;
  ConverterStream decimator_{};  // the run's decimator
  SampleForm input_;
  OutputForm output_;
  uint64_t samples_ = 0;             // samples written
  int16_t ComBuf[kComBufWords];      // the block's decimated samples
  int16_t DecomBuf[kDecomBufWords];  // the block's source samples
};

}  // namespace

int Decimate(const Settings& settings, const SourceFacts& facts, FilterVariant filters, Source& source,
             Sink& sink) {
  const RateConversion* conversion = FindDecimation(settings.CompressionOperation);
  if (conversion == nullptr) return ReportError(site::kDecimateSelection);
  DecimateOperation op(*conversion, filters, SourceSampleForm(settings, facts), DestinationOutputForm(settings));
  // A rate from the settings replaces only the rate declared in the destination's format; the
  // conversion itself stays the one selected.
  const uint16_t rate = settings.SampleRate != 0 ? settings.SampleRate : conversion->destinationRate;
  // SBFlag also sets unsignedBytes in the output form, so the declared depth matches the bytes
  // WriteSamples puts out.
  const DestinationFormat format = {static_cast<uint16_t>(settings.SBFlag ? 8 : 16), RIF_CATEGORY_PCM, rate};
  return RunOperationFrame(op, source, sink, format, settings.DestinationName, OperationRules(settings));
}
