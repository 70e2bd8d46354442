#include "driver/frame.h"

#include <cstdio>

#include "driver/debugtrace.h"
#include "driver/settings.h"
#include "driver/streams.h"
#include "driver/transforms.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "resample/interpolators.h"

bool StopRequested() { return platform::StopSignal() != 0 || platform::KeyWaiting(); }

int64_t BasePlayTime(uint64_t samples) { return static_cast<int64_t>(samples * 1000 / 7200); }

void PrintTimingLine(int64_t deltaMs, int64_t playTimeMs) {
  // An operation that ends within the clock's resolution counts as 1 ms.
  const int64_t divisor = deltaMs > 0 ? deltaMs : 1;
  const int64_t ratio = playTimeMs * 1000 / divisor;
  std::printf("\nTime delta:  %lld  Play Time:  %lld  Ratio (x1000):  %lld\n\n", static_cast<long long>(deltaMs),
              static_cast<long long>(playTimeMs), static_cast<long long>(ratio));
}

int WriteOutputSamples(int16_t* samples, uint16_t count) {
  if (SBFlag) {
    SBConvert(reinterpret_cast<uint8_t*>(samples), count, samples);
    return WriteDestination(count, samples);
  }
  WordsToFileOrder(samples, count);
  return WriteDestination(static_cast<uint16_t>(count * 2), samples);
}

InterpolatorFn InterpolatorFor(int16_t interpFlag) {
  static const InterpolatorFn table[5] = {nullptr, HLINTERPBUF_144, HLINTERPBUF_211, HLINTERPBUF_11025,
                                          HLINTERPBUF_22050};
  return interpFlag >= 1 && interpFlag <= 4 ? table[interpFlag] : nullptr;
}

int32_t ReadSampleBlock(int16_t* buffer, uint16_t count) {
  if (BytetoWordFlag || UnSBFlag) {
    const int32_t n = ReadSource(count, buffer);
    if (n <= 0) return n;
    if (UnSBFlag) {
      UnSBConvert(static_cast<uint16_t>(n), buffer);
    } else {
      BytetoWord(static_cast<uint16_t>(n), buffer);
    }
    return n;
  }
  const int32_t bytes = ReadSource(static_cast<uint16_t>(count * 2), buffer);
  if (bytes <= 0) return bytes;
  const uint16_t n = static_cast<uint16_t>(bytes / 2);  // a trailing odd byte is dropped
  WordsFromFileOrder(buffer, n);
  if (SourceByteRevFlag) ByteRev(buffer, n, buffer);
  return n;
}

int RunOperationFrame(Operation& op, uint16_t bits, uint16_t category, uint16_t rate) {
  if (OpenSource() != 0) return 1;
  if (CheckNotSourceFile() != 0 || OpenDestination(bits, category, rate) != 0) {
    CloseSource();
    return 1;
  }
  const platform::ClockReading StartTime = platform::ReadClock();
  op.Init();
  for (;;) {
    if (StopRequested()) break;
    switch (op.Block()) {
      case BlockResult::kWritten:
        continue;
      case BlockResult::kExhausted: {
        const platform::ClockReading EndTime = platform::ReadClock();
        const int64_t delta = (static_cast<int64_t>(EndTime.seconds) - StartTime.seconds) * 1000 -
                              StartTime.milliseconds + EndTime.milliseconds;
        PrintTimingLine(delta, op.PlayTime());
        CloseSource();
        CloseDestination();
        CloseDebugFiles();
        return 0;
      }
      case BlockResult::kWriteFailed:
        CloseSource();
        CloseDebugFiles();
        return 1;
      case BlockResult::kReadFailed:
        break;
    }
    break;
  }
  // Stopped by a key or a signal, or the source failed: keep what was written.
  CloseSource();
  CloseDestination();
  CloseDebugFiles();
  return 1;
}
