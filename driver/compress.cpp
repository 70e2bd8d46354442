// Linear samples at 7200 Hz to compressed words.
#include <cstring>

#include "codec/encoder.h"
#include "codec/state.h"
#include "driver/frame.h"
#include "driver/operations.h"
#include "driver/settings.h"
#include "driver/streams.h"
#include "driver/transforms.h"

namespace {

using EncodeFn = uint32_t (*)(const int16_t*, uint16_t*);

struct Mode {
  uint16_t frame;  // samples one encoder call consumes
  uint16_t block;  // samples one read asks for at most: 21 frames and a remainder
  EncodeFn encode;
};

class CompressOperation final : public Operation {
 public:
  explicit CompressOperation(const Mode& mode) : mode_(mode) {}

  void Init() override { HLCOMINIT(BitsPerSample); }

  BlockResult Block() override {
    const uint16_t e = carried_;
    const int32_t n = ReadSampleBlock(DecomBuf + e, static_cast<uint16_t>(mode_.block - e));
    if (n < 0) return BlockResult::kReadFailed;
    const uint16_t a = static_cast<uint16_t>(e + n);
    if (a < mode_.frame) return BlockResult::kExhausted;

    uint16_t* words = reinterpret_cast<uint16_t*>(ComBuf);
    uint16_t b = 0;
    uint16_t w = 0;
    do {
      const uint32_t r = mode_.encode(DecomBuf + b, words + w);
      b = static_cast<uint16_t>(b + (r & 0xffff));
      w = static_cast<uint16_t>(w + (r >> 16));
      samples_ += r & 0xffff;
    } while (b + mode_.frame <= a);

    if (DestinationByteRevFlag) ByteRev(ComBuf, w, ComBuf);
    WordsToFileOrder(ComBuf, w);
    if (WriteDestination(static_cast<uint16_t>(w * 2), ComBuf) != 0) return BlockResult::kWriteFailed;

    carried_ = static_cast<uint16_t>(a - b);
    if (b < a) std::memmove(DecomBuf, DecomBuf + b, carried_ * sizeof(int16_t));
    return BlockResult::kWritten;
  }

  int64_t PlayTime() const override { return BasePlayTime(samples_); }

 private:
  Mode mode_;
  uint16_t carried_ = 0;  // unconsumed samples at the front of DecomBuf
  uint64_t samples_ = 0;  // samples the encoder consumed
};

}  // namespace

int Compress() {
  Mode mode;
  switch (BitsPerSample) {
    case 2: mode = {24, 512, HLCOM2BPS}; break;
    case 3: mode = {16, 341, HLCOM3BPS}; break;
    case 4: mode = {12, 256, HLCOM4BPS}; break;
    default: return ReportError(1420, 0, "Error in BPS selection");
  }
  CompressOperation op(mode);
  return RunOperationFrame(op, static_cast<uint16_t>(BitsPerSample), 2, SampleRate != 0 ? SampleRate : 7200);
}
