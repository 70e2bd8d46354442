#include "driver/frame.h"

#include <csignal>
#include <cstdio>

#include "driver/debugtrace.h"
#include "driver/keptdestination.h"
#include "driver/report.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/signals.h"

namespace {

std::string StopCause() {
  switch (platform::StopSignal()) {
    case 0: return "a key";
    case SIGINT: return "SIGINT (Ctrl+C)";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(platform::StopSignal());
  }
}

// What the destination holds, in seconds at the rate it declares, after a
// stop (cause is what stopped the run) or a failed read (cause empty).
void ReportKept(const Operation& op, const KeepingSink& sink, const DestinationFormat& format,
                const std::string& destinationName, const std::string& cause) {
  const std::string name = "'" + destinationName + "'";
  if (sink.Untouched()) {
    Warn(cause.empty() ? name + " is left as it was: nothing was written to it"
                       : "stopped by " + cause + " before anything was written; " + name + " is left as it was");
    return;
  }
  const uint64_t rate = format.rate != 0 ? format.rate : 7200;
  const uint64_t ms = op.SamplesWritten() * 1000 / rate;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%llu.%03llu", static_cast<unsigned long long>(ms / 1000),
                static_cast<unsigned long long>(ms % 1000));
  const std::string kept = name + " keeps the " + std::to_string(op.Written()) + " " + op.WrittenUnit() +
                           " written so far (" + seconds + " s of audio at " + std::to_string(rate) + " Hz)";
  Warn(cause.empty() ? kept : "stopped by " + cause + "; " + kept);
}

}  // namespace

FrameRules OperationRules(const Settings& settings) {
  FrameRules rules;
  rules.timingLine = !settings.Quiet;
  return rules;
}

bool StopRequested(bool keyStops) { return platform::StopSignal() != 0 || (keyStops && platform::KeyWaiting()); }

int64_t BasePlayTime(uint64_t samples) { return static_cast<int64_t>(samples * 1000 / 7200); }

void PrintTimingLine(int64_t deltaMs, int64_t playTimeMs) {
  // An operation that ends within the clock's resolution counts as 1 ms.
  const int64_t divisor = deltaMs > 0 ? deltaMs : 1;
  const int64_t ratio = playTimeMs * 1000 / divisor;
  std::fprintf(Console(), "\nTime delta:  %lld  Play Time:  %lld  Ratio (x1000):  %lld\n\n", static_cast<long long>(deltaMs),
              static_cast<long long>(playTimeMs), static_cast<long long>(ratio));
}

int RunOperationFrame(Operation& op, Source& source, Sink& destination, const DestinationFormat& format,
                      const std::string& destinationName, const FrameRules& rules) {
  if (rules.readsSource) {
    if (source.OpenSource() != 0) return 1;
    if (CheckNotSourceFile(source, destinationName) != 0) {
      source.CloseSource();
      return 1;
    }
  }
  // A destination that exists is created anew only once there is audio to
  // write, and no other run writes it meanwhile.
  DestinationClaim claim;
  if (claim.Take(destinationName) != 0) {
    if (rules.readsSource) source.CloseSource();
    return 1;
  }
  KeepingSink sink(destination, claim.Existed());
  if (sink.OpenDestination(format.bits, format.category, format.rate) != 0) {
    source.CloseSource();
    return 1;
  }
  const platform::ClockReading StartTime = platform::ReadClock();
  op.Init();
  // Standard input is the source, not a keyboard.
  const bool keyStops = rules.keyStops && !source.UsesStandardInput();
  BlockResult result = BlockResult::kWritten;
  while (result == BlockResult::kWritten && !StopRequested(keyStops)) result = op.Block(source, sink);
  // A read that a stop signal cut short is no end of the source.
  if (result == BlockResult::kExhausted && platform::StopSignal() != 0) result = BlockResult::kWritten;

  // The last blocks reach the file before the end is measured, and a failure
  // to write them is a failed write like any other.
  if (result == BlockResult::kExhausted && sink.FlushDestination() != 0) result = BlockResult::kWriteFailed;
  switch (result) {
    case BlockResult::kExhausted:
      if (rules.timingLine) {
        const platform::ClockReading EndTime = platform::ReadClock();
        const int64_t delta = (static_cast<int64_t>(EndTime.seconds) - StartTime.seconds) * 1000 -
                              StartTime.milliseconds + EndTime.milliseconds;
        PrintTimingLine(delta, source.PlayTimeMs().value_or(op.PlayTime()));
      }
      // A source the operation does not read stays as the check left it.
      if (rules.readsSource) source.CloseSource();
      sink.CloseDestination();
      // The trace files go with the streams, for a build that opens them through debugtrace.h; this one never does.
      CloseDebugFiles();
      return 0;
    case BlockResult::kWriteFailed:
      source.CloseSource();
      CloseDebugFiles();
      return 1;
    case BlockResult::kWritten:  // stopped by a key or a signal
    case BlockResult::kReadFailed:
      break;
  }
  // Keep what was written: the close writes out the blocks processed so far.
  source.CloseSource();
  sink.CloseDestination();
  CloseDebugFiles();
  // A stop signal may also have cut a read short.
  const bool stopped = result == BlockResult::kWritten || platform::StopSignal() != 0;
  ReportKept(op, sink, format, destinationName, stopped ? StopCause() : std::string());
  return 1;
}
