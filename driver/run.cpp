#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "codec/state.h"
#include "driver/operations.h"
#include "driver/report.h"
#include "driver/settings.h"
#include "driver/streams.h"
#include "driver/voicestreams.h"
#include "platform/keyboard.h"
#include "platform/signals.h"

namespace {

int RunOperation(const Settings& settings, Source& source, Sink& sink) {
  switch (settings.CompressionOperation) {
    case kOpDecompress: return Decompress(settings, source, sink);
    case kOpCompress: return Compress(settings, source, sink);
    case kOpTestPattern0: return TestPattern(settings, source, sink, 40, 7200);
    case kOpTestPattern1: return TestPattern(settings, source, sink, 60, 7200);
    default: return Decimate(settings, source, sink);
  }
}

}  // namespace

int VctoolMain(int argc, char** argv) {
  ResetErrorReport();
  std::string self = argc > 0 ? argv[0] : "vctool";
  for (char& c : self) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::printf("\nRunning %s\n", self.c_str());
  const uint16_t v = HLVERADPCM();
  std::printf("VCTOOL Version Number: 1.10\n");
  std::printf("D Version Number: %x.%x%x\n", (v >> 8) & 15, (v >> 4) & 15, v & 15);

  CommandLine commandLine = ParseCommandLine(argc > 0 ? argc - 1 : 0, argv + (argc > 0 ? 1 : 0));
  if (commandLine.usage) {
    Usage();
    std::fflush(stdout);
    return 1;
  }
  Settings& settings = commandLine.settings;
  VoiceSource voiceSource;
  if (CheckRIFFSource(settings, voiceSource) != 0) {
    std::fflush(stdout);
    return 1;
  }
  PrintReport(settings);

  // The forms of the two streams, chosen once.
  RawSource rawSource(settings.SourceName);
  Source& source = (settings.RIFFFlag & kRiffSource) ? static_cast<Source&>(voiceSource) : rawSource;
  RawSink rawSink(settings.DestinationName);
  VoiceSink voiceSink(settings.DestinationName);
  Sink& sink = (settings.RIFFFlag & kRiffDestination) ? static_cast<Sink&>(voiceSink) : rawSink;

  static bool registered = false;
  if (!registered) {
    // An early exit (a failed trace write) must leave the terminal as found.
    std::atexit([] { platform::KeyboardEnd(); });
    registered = true;
  }
  platform::ClearStopSignal();
  platform::KeyboardBegin();
  platform::StopSignalsBegin();
  const int result = RunOperation(settings, source, sink);
  platform::KeyboardEnd();
  std::fflush(stdout);
  const int stopSignal = platform::StopSignal();
  platform::StopSignalsEnd();
  if (stopSignal != 0) return 128 + stopSignal;
  return (result != 0 || ErrorReported()) ? 1 : 0;
}
