// Recordings at 11025, 22050 or 44100 Hz lowered to 7200 or 11025 Hz.
#include "driver/frame.h"
#include "driver/operations.h"
#include "driver/settings.h"
#include "driver/streams.h"
#include "driver/transforms.h"
#include "resample/decimators.h"

namespace {

using DecimFn = uint16_t (*)(const int16_t*, int16_t*, uint16_t);

struct Mode {
  DecimFn decimate;
  uint16_t block;        // source samples that yield exactly 64 outputs
  uint16_t defaultRate;  // destination rate without -z
};

class DecimateOperation final : public Operation {
 public:
  explicit DecimateOperation(const Mode& mode) : mode_(mode) {}

  void Init() override { HLDECIMINIT(); }

  BlockResult Block() override {
    const int32_t a = ReadSampleBlock(DecomBuf, mode_.block);
    if (a < 0) return BlockResult::kReadFailed;
    if (a == 0) return BlockResult::kExhausted;
    const uint16_t k = mode_.decimate(DecomBuf, ComBuf, static_cast<uint16_t>(a));
    samples_ += k;
    if (DestinationByteRevFlag) ByteRev(ComBuf, k, ComBuf);
    return WriteOutputSamples(ComBuf, k) != 0 ? BlockResult::kWriteFailed : BlockResult::kWritten;
  }

  // The output count taken back to the source's play time.
  int64_t PlayTime() const override {
    const int64_t t = BasePlayTime(samples_);
    switch (CompressionOperation) {
      case kOpDecimate11025To7200: return t * 49 / 32;
      case kOpDecimate22050To7200: return t * 49 / 16;
      case kOpDecimate22050To11025: return t * 2;
      default: return t * 4;
    }
  }

 private:
  Mode mode_;
  uint64_t samples_ = 0;  // samples written
};

}  // namespace

int Decimate() {
  Mode mode;
  switch (CompressionOperation) {
    case kOpDecimate11025To7200: mode = {HLDECIMBUF_11025, 98, 7200}; break;
    case kOpDecimate22050To7200: mode = {HLDECIMBUF_22050, 196, 7200}; break;
    case kOpDecimate22050To11025: mode = {HLDECIMBUFHALF22050, 128, 11025}; break;
    case kOpDecimate44100To11025: mode = {HLDECIMBUFQRTR44100, 256, 11025}; break;
    default: return ReportError(1882, 0, "Error in Decim selection");
  }
  DecimateOperation op(mode);
  return RunOperationFrame(op, SBFlag ? 8 : 16, 1, SampleRate != 0 ? SampleRate : mode.defaultRate);
}
