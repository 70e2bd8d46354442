#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "codec/state.h"
#include "driver/anysource.h"
#include "driver/info.h"
#include "driver/operations.h"
#include "driver/report.h"
#include "driver/settings.h"
#include "driver/streams.h"
#include "driver/swappednames.h"
#include "driver/voicestreams.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "vctool/version.h"

namespace {

int RunOperation(const Settings& settings, const SourceFacts& facts, FilterVariant filters, Source& source,
                 Sink& sink) {
  switch (settings.CompressionOperation) {
    case kOpDecompress: return Decompress(settings, facts, filters, source, sink);
    case kOpCompress: return Compress(settings, facts, source, sink);
    case kOpTestPattern0: return TestPattern(settings, filters, source, sink, 40, 7200);
    case kOpTestPattern1: return TestPattern(settings, filters, source, sink, 60, 7200);
    default: return Decimate(settings, facts, filters, source, sink);
  }
}

void PrintBanner(std::FILE* stream, const char* program, FilterVariant filters) {
  std::string self = program != nullptr ? program : "vctool";
  for (char& c : self) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::fprintf(stream, "\nRunning %s\n", self.c_str());
  const uint16_t v = filters == FilterVariant::kLong ? kVersionWordLongFilters : kVersionWordShortFilters;
  std::fprintf(stream, "VCTOOL Version Number: %s\n", VCTOOL_VERSION_STRING);
  std::fprintf(stream, "D Version Number: %x.%x%x\n", (v >> 8) & 15, (v >> 4) & 15, v & 15);
}

// What a run that is no compression would do, for the refusal of
// --any-source.
const char* OperationVerb(int16_t operation) {
  if (operation == kOpDecompress) return "decompress";
  if (IsTestPattern(operation)) return "write a test pattern";
  return "decimate";
}

// The end of a run: everything written reaches its stream.
int Finish(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  return status;
}

// The end of a run whose one product is what it printed (--help,
// --version, --info): text that did not reach standard output fails it.
int FinishPrinted(int status) {
  if (const int error = FlushStandardOutput(); error != 0) {
    std::fprintf(stderr, "vctool: write error%s%s\n", error > 0 ? ": " : "", error > 0 ? std::strerror(error) : "");
    status = 1;
  }
  return Finish(status);
}

}  // namespace

int VctoolMain(int argc, char** argv, FilterVariant filters) {
  ResetErrorReport();
  const char* program = argc > 0 ? argv[0] : nullptr;
  CommandLine commandLine = ParseCommandLine(argc > 0 ? argc - 1 : 0, argv + (argc > 0 ? 1 : 0));
  if (commandLine.help) {
    Usage(stdout);
    PrintLongOptions(stdout);
    return FinishPrinted(0);
  }
  if (commandLine.version) {
    PrintBanner(stdout, program, filters);
    return FinishPrinted(0);
  }
  if (commandLine.info) {
    for (const std::string& warning : commandLine.warnings) Warn(warning);
    return FinishPrinted(DescribeFiles(commandLine.infoFiles));
  }

  Settings& settings = commandLine.settings;
  // Only data goes to standard output when it is the destination.
  if (!commandLine.usage && IsStandardOutput(settings.DestinationName)) SetConsole(stderr);
  SetQuietNotes(settings.Quiet);
  if (!settings.Quiet) PrintBanner(Console(), program, filters);
  for (const std::string& warning : commandLine.warnings) Warn(warning);
  if (commandLine.usage) {
    Usage(Console());
    return Finish(1);
  }
  SetReportFiles(settings.SourceName, settings.DestinationName);

  // The source is opened and understood before anything is created.
  RawSource rawSource(settings.SourceName);
  VoiceSource voiceSource;
  std::unique_ptr<AnySource> anySource;
  SourceFacts facts;
  if (settings.AnySource) {
    if (settings.CompressionOperation != kOpCompress) {
      ReportError(site::kAnySourceOperation, 0, OperationVerb(settings.CompressionOperation));
      return Finish(1);
    }
    anySource = AnySource::Open(settings.SourceName);
    if (!anySource) return Finish(1);
  } else {
    // Bare names typed source first are refused before the source is
    // judged; a stream can only be looked into by the check.
    const bool stream = rawSource.IsStream();
    if (!stream && CheckSwappedNames(settings, commandLine.destinationBare, nullptr) != 0) return Finish(1);
    const std::optional<SourceFacts> found = CheckRIFFSource(settings, voiceSource, rawSource);
    if (!found) return Finish(1);
    facts = *found;
    if (stream && CheckSwappedNames(settings, commandLine.destinationBare, &voiceSource) != 0) return Finish(1);
  }
  if (settings.RIFFFlag & kRiffDestination) {
    if (const std::optional<std::string> why = WhyNotSeekable(settings.DestinationName)) {
      ReportError(site::kDestinationNotSeekable, 0, *why);
      return Finish(1);
    }
  }
  if (!settings.Quiet) PrintReport(settings, facts);

  // The forms of the two streams, chosen once.
  Source& source = anySource                               ? static_cast<Source&>(*anySource)
                   : facts.riff ? static_cast<Source&>(voiceSource)
                                : rawSource;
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
  // Standard input that is the source is no keyboard to watch.
  if (!source.UsesStandardInput()) platform::KeyboardBegin();
  platform::StopSignalsBegin();
  const int result = RunOperation(settings, facts, filters, source, sink);
  platform::KeyboardEnd();
  if (anySource) anySource->ReportClipping();
  const int stopSignal = platform::StopSignal();
  platform::StopSignalsEnd();
  if (stopSignal != 0) return Finish(128 + stopSignal);
  return Finish((result != 0 || ErrorReported()) ? 1 : 0);
}
