// Compressed words to linear samples, optionally interpolated.
#include <cstring>

#include "codec/decoder.h"
#include "codec/state.h"
#include "driver/frame.h"
#include "driver/operations.h"
#include "driver/settings.h"
#include "driver/streams.h"
#include "driver/transforms.h"
#include "resample/converter.h"

namespace {

using DecodeFn = uint32_t (*)(uint16_t, uint16_t, uint16_t, int16_t*);

// Decoder entry points by bits per sample.
const DecodeFn DecomFunc[5] = {nullptr, nullptr, HLDECOM2BPS, HLDECOM3BPS, HLDECOM4BPS};

// Handed to the decoder, which starts with silence recognition off and so
// never calls it.
void SilenceCallback(uint16_t) {}

class DecompressOperation final : public Operation {
 public:
  void Init() override {
    HLDECOMINIT(0, BitsPerSample, SilenceCallback);
    if (InterpFlag != 0) HLINTERPINIT();
  }

  BlockResult Block() override {
    uint16_t* words = reinterpret_cast<uint16_t*>(ComBuf);
    const uint16_t e = carried_;
    uint16_t a = e;
    if (e < kComBufWords) {
      const int32_t bytes = ReadSource(static_cast<uint16_t>((kComBufWords - e) * 2), ComBuf + e);
      if (bytes < 0) return BlockResult::kReadFailed;
      const uint16_t n = static_cast<uint16_t>(bytes / 2);
      WordsFromFileOrder(ComBuf + e, n);
      if (SourceByteRevFlag) ByteRev(ComBuf + e, n, ComBuf + e);
      a = static_cast<uint16_t>(e + n);
    }
    if (a < 3) return BlockResult::kExhausted;

    const DecodeFn decode = DecomFunc[BitsPerSample];
    const InterpolatorFn interpolate = InterpolatorFor(InterpFlag);
    uint16_t b = 0;
    uint16_t f = 0;
    do {
      const uint32_t r = decode(words[b], words[b + 1], words[b + 2], interpolate ? WorkBuf : DecomBuf + f);
      b = static_cast<uint16_t>(b + (r & 0xffff));
      uint16_t k = static_cast<uint16_t>(r >> 16);
      if (interpolate) k = interpolate(WorkBuf, DecomBuf + f, k);
      f = static_cast<uint16_t>(f + k);
      samples_ += k;
    } while (b + 3 <= a && f + 72 <= kDecomBufWords);

    if (DestinationByteRevFlag) ByteRev(DecomBuf, f, DecomBuf);
    if (WriteOutputSamples(DecomBuf, f) != 0) return BlockResult::kWriteFailed;

    carried_ = static_cast<uint16_t>(a - b);
    if (b < a) std::memmove(ComBuf, ComBuf + b, carried_ * sizeof(int16_t));
    return BlockResult::kWritten;
  }

  int64_t PlayTime() const override {
    const int64_t t = BasePlayTime(samples_);
    switch (InterpFlag) {
      case 1: return t / 2;
      case 2: return t / 3;  // 21100 Hz is in truth three samples per input
      case 3: return t * 32 / 49;
      case 4: return t * 16 / 49;
      default: return t;
    }
  }

 private:
  uint16_t carried_ = 0;   // unconsumed words at the front of ComBuf
  uint64_t samples_ = 0;   // samples written, after interpolation
};

}  // namespace

int Decompress() {
  if (BitsPerSample < 2 || BitsPerSample > 4) return ReportError(982, 0, "Error in BPS selection");
  if (InterpFlag < 0 || InterpFlag > 4) return ReportError(995, 0, "Error in Interp selection");
  const uint16_t rate = SampleRate != 0 ? SampleRate : InterpSampleRate[InterpFlag];
  DecompressOperation op;
  return RunOperationFrame(op, SBFlag ? 8 : 16, 1, rate);
}
