#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "codec/state.h"
#include "driver/operations.h"
#include "driver/settings.h"
#include "driver/streams.h"
#include "platform/keyboard.h"
#include "platform/signals.h"

int VctoolMain(int argc, char** argv) {
  ResetStreams();
  std::string self = argc > 0 ? argv[0] : "vctool";
  for (char& c : self) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::printf("\nRunning %s\n", self.c_str());
  const uint16_t v = HLVERADPCM();
  std::printf("VCTOOL Version Number: 1.10\n");
  std::printf("D Version Number: %x.%x%x\n", (v >> 8) & 15, (v >> 4) & 15, v & 15);

  if (const int parsed = ParseCommandLine(argc > 0 ? argc - 1 : 0, argv + (argc > 0 ? 1 : 0)); parsed != 0) {
    std::fflush(stdout);
    return parsed;
  }

  static bool registered = false;
  if (!registered) {
    // An early exit (a failed trace write) must leave the terminal as found.
    std::atexit([] { platform::KeyboardEnd(); });
    registered = true;
  }
  platform::ClearStopSignal();
  platform::KeyboardBegin();
  platform::StopSignalsBegin();
  int result;
  switch (CompressionOperation) {
    case kOpDecompress: result = Decompress(); break;
    case kOpCompress: result = Compress(); break;
    case kOpTestPattern0: result = TestPattern(40, 7200); break;
    case kOpTestPattern1: result = TestPattern(60, 7200); break;
    default: result = Decimate(); break;
  }
  platform::KeyboardEnd();
  std::fflush(stdout);
  const int stopSignal = platform::StopSignal();
  platform::StopSignalsEnd();
  if (stopSignal != 0) return 128 + stopSignal;
  return (result != 0 || ErrorReported()) ? 1 : 0;
}
