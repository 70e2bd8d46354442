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

// The format fields of a RIFF voice file, read and closed again.
bool ReadHeader(const std::string& name, VoiceFile* voice) {
  if (IsRIFFile(name.c_str()) == 0) return false;
  if (VF_OpenVoice(voice, name.c_str(), 0, RIF_OPEN_READ) != RIF_OK) return false;
  VF_CloseVoice(voice);
  return true;
}

}  // namespace

int CheckSwappedNames(const Settings& settings, bool destinationBare, const VoiceSource* checked) {
  const int16_t op = settings.CompressionOperation;
  if (!destinationBare || settings.AnySource || IsTestPattern(op)) return 0;
  const std::string& destination = settings.DestinationName;
  const std::string& sourceName = settings.SourceName;
  struct stat st {};
  if (IsStandardOutput(destination) || ::stat(destination.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  // A source that cannot be opened fails before anything is written.
  struct stat ss {};
  if (checked == nullptr && (::stat(sourceName.c_str(), &ss) != 0 || !S_ISREG(ss.st_mode))) return 0;

  VoiceFile found{};
  if (!ReadHeader(destination, &found) || !FitsOperation(op, found)) return 0;

  // What the source is: the check's finding, or a look of its own.
  VoiceFile source{};
  bool riffSource = false;
  if (checked != nullptr) {
    riffSource = checked->Handle() >= 0;
    if (riffSource) source = checked->voice();
  } else {
    riffSource = IsRIFFile(sourceName.c_str()) != 0 && ReadHeader(sourceName, &source);
  }
  std::string sourceIs;
  if (!riffSource) {
    sourceIs = "holds no RIFF header";
  } else if (!FitsOperation(op, source)) {
    sourceIs = "is a WAVE file of another kind (" + DescribeVoice(source) + ")";
  } else {
    const uint32_t written = RateWritten(settings);
    if (written == 0 || !Near(source.SampleRate, written)) return 0;
    sourceIs = "is " + DescribeVoice(source) + ", the rate this run writes";
  }
  const std::string reason = Quoted(destination) + " is a WAVE file (" + DescribeVoice(found) + ") that " +
                             OperationName(op) + " reads, while the source " + Quoted(sourceName) + " " + sourceIs;
  return ReportError(site::kSwappedNames, 0, reason);
}
