#include "driver/swappednames.h"

#include <sys/stat.h>

#include "driver/explain.h"
#include "driver/modetables.h"
#include "driver/report.h"
#include "riff/rifrpcm.h"
#include "riff/rifutil.h"

namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The rate the operation's samples are written at, when it writes PCM that
// a decimation could be given again.
uint32_t RateWritten(const Settings& settings) {
  const RateConversion* c = FindDecimation(settings.CompressionOperation);
  if (c == nullptr) return 0;
  return settings.SampleRate != 0 ? settings.SampleRate : c->destinationRate;
}

bool Near(uint32_t rate, uint32_t wanted) {
  const uint32_t off = rate > wanted ? rate - wanted : wanted - rate;
  return off * 100 <= wanted;
}

const char* OperationName(int16_t operation) {
  if (operation == kOpDecompress) return "decompression";
  if (operation == kOpCompress) return "compression";
  return "decimation";
}

}  // namespace

int CheckSwappedNames(const Settings& settings, bool destinationBare, const VoiceSource& source) {
  const int16_t op = settings.CompressionOperation;
  if (!destinationBare || settings.AnySource || IsTestPattern(op)) return 0;
  const std::string& destination = settings.DestinationName;
  struct stat st {};
  if (IsStandardOutput(destination) || ::stat(destination.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  // A source that cannot be opened fails before anything is written.
  struct stat ss {};
  const bool riffSource = (settings.RIFFFlag & kRiffSource) != 0;
  if (!riffSource && !IsStandardInput(settings.SourceName) && ::stat(settings.SourceName.c_str(), &ss) != 0) return 0;

  if (IsRIFFile(destination.c_str()) == 0) return 0;
  VoiceFile found{};
  if (VF_OpenVoice(&found, destination.c_str(), 0, RIF_OPEN_READ) != RIF_OK) return 0;
  VF_CloseVoice(&found);
  if (!FitsOperation(op, found)) return 0;

  std::string sourceIs;
  if (!riffSource) {
    sourceIs = "holds no RIFF header";
  } else {
    const uint32_t written = RateWritten(settings);
    if (written == 0 || !Near(source.voice().SampleRate, written)) return 0;
    sourceIs = "is " + DescribeVoice(source.voice()) + ", the rate this run writes";
  }
  const std::string reason = Quoted(destination) + " is a WAVE file (" + DescribeVoice(found) + ") that " +
                             OperationName(op) + " reads, while the source " + Quoted(settings.SourceName) + " " +
                             sourceIs;
  return ReportError(site::kSwappedNames, 0, reason);
}
