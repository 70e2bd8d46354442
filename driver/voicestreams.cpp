#include "driver/voicestreams.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "driver/explain.h"
#include "driver/report.h"
#include "driver/riffsizes.h"
#include "platform/bufferedfile.h"
#include "platform/file.h"
#include "platform/signals.h"
#include "riff/rifbfio.h"
#include "riff/rifutil.h"

const char* const CompressionIdStr[3] = {"HALVERON;ADPCM;8", "Halveron ADPCM 1991;8", ""};

namespace {

bool KnownCompression(const VoiceFile& voice) {
  // The field is 41 bytes and need not be terminated in a foreign file.
  const size_t length = strnlen(voice.Compression, sizeof voice.Compression);
  for (const char* id : CompressionIdStr) {
    if (*id != '\0' && std::strlen(id) == length && std::memcmp(id, voice.Compression, length) == 0) return true;
  }
  return false;
}

}  // namespace

bool FitsOperation(int16_t operation, const VoiceFile& voice) {
  if (operation == kOpDecompress) {
    return voice.FormatCategory == RIF_CATEGORY_ADPCM && voice.Channels == 1 && KnownCompression(voice);
  }
  return voice.FormatCategory == RIF_CATEGORY_PCM && voice.Channels == 1 &&
         (voice.BitsPerSample == 8 || voice.BitsPerSample == 16);
}

VoiceSource::~VoiceSource() {
  // A source the test pattern never read stays open until the run ends.
  if (open_) VF_CloseVoice(&voice_);
}

uint16_t VoiceSource::AttachFile(int handle, bool standardInput, std::string name, int* error) {
  const uint16_t status = VF_AttachVoice(&voice_, handle, RIF_OPEN_READ, error);
  open_ = status == RIF_OK;
  standardInput_ = standardInput;
  name_ = std::move(name);
  return status;
}

ReadResult VoiceSource::ReadSource(void* buffer, size_t count) {
  int error = 0;
  const size_t n = VF_ReadVoice(&voice_, buffer, count, &error);
  // The library answers a failed read like the end of the data; the error
  // number tells the two apart.
  if (n == 0 && count != 0 && error != 0) {
    if (!InterruptedByStop(error)) ReportError(site::kSourceVoiceRead, error);
    return {0, true};
  }
  if (n == 0 && count != 0) WarnIfCutShort();
  return {n, false};
}

// A file whose data ends before the size its header declares was cut short,
// or shrank while it was read: the run has what there was.
void VoiceSource::WarnIfCutShort() {
  if (warnedShort_ || standardInput_ || voice_.Data.Size == 0xFFFFFFFFu) return;
  struct stat st {};
  if (::fstat(voice_.Handle, &st) != 0 || !S_ISREG(st.st_mode)) return;
  const int64_t at = mmioSeek(voice_.Handle, 0, SEEK_CUR);
  const int64_t end = static_cast<int64_t>(voice_.Data.OffsetToData) + voice_.Data.Size;
  if (at < 0 || at >= end) return;
  warnedShort_ = true;
  Warn("'" + name_ + "' ends " + std::to_string(end - at) + " bytes before the end of the " +
       std::to_string(voice_.Data.Size) + "-byte data chunk its header declares: the file is cut short, and " +
       "the run has only what it holds");
}

int VoiceSource::CloseSource() {
  if (!open_) return 0;
  open_ = false;
  int error = 0;
  const uint16_t status = VF_CloseVoice(&voice_, &error);
  if (status == RIF_OK) return 0;
  return ReportError(site::kSourceVoiceClose, status, VoiceReason(status, error));
}

uint16_t VoiceSource::Refuse(int* error) {
  open_ = false;
  return VF_CloseVoice(&voice_, error);
}

VoiceSink::~VoiceSink() {
  if (open_) VF_CloseVoice(&voice_);
}

int VoiceSink::OpenDestination(uint16_t bits, uint16_t category, uint16_t rate) {
  std::memset(voice_.Compression, 0, sizeof voice_.Compression);
  std::strcpy(voice_.Compression, CompressionIdStr[0]);
  voice_.BitsPerSample = bits;
  voice_.SilenceDeletion = 0;
  voice_.FormatCategory = category;
  voice_.Channels = 1;
  voice_.SampleRate = rate;
  constexpr uint16_t kCreate = RIF_OPEN_CREATE | RIF_OPEN_READWRITE;
  uint16_t status = RIF_ERR_OPEN;
  int error = 0;
  if (!standardOutput_) {
    status = VF_OpenVoice(&voice_, name_.c_str(), 0, kCreate, &error);
  } else if (const platform::OpenResult opened = OpenStandardStream(1, platform::kFileReadWrite); opened.handle > 0) {
    status = VF_AttachVoice(&voice_, opened.handle, kCreate, &error);
    if (status != RIF_OK) mmioClose(opened.handle, 0);
  } else {
    error = opened.error;
  }
  if (status != RIF_OK) return ReportError(site::kDestinationVoiceOpen, status, VoiceReason(status, error));
  open_ = true;
  return 0;
}

// A failed write, whether found at once or when the buffer went out, is
// reported as the write's, with its error number (0: the write was refused
// for the size); the file is closed with the sizes of what reached it.
int VoiceSink::WriteFailed(int error) {
  ReportError(site::kDestinationVoiceWrite, 0,
              {error != 0 ? std::strerror(error) : "the file would grow past the 4 GiB a RIFF file can hold"});
  open_ = false;
  int closeError = 0;
  const uint16_t status = VF_CloseVoice(&voice_, &closeError);
  if (status != RIF_OK) ReportError(site::kDestinationVoiceWriteClose, status, VoiceReason(status, closeError));
  return 1;
}

int VoiceSink::WriteDestination(const void* buffer, size_t count) {
  if (count == 0) return 0;
  int error = 0;
  return VF_WriteVoice(&voice_, buffer, count, &error) < count ? WriteFailed(error) : 0;
}

int VoiceSink::FlushDestination() {
  if (!open_) return 0;
  int error = 0;
  return mmioFlush(voice_.Handle, 0, &error) != RIF_OK ? WriteFailed(error) : 0;
}

int VoiceSink::CloseDestination() {
  if (!open_) return 0;
  if (FlushDestination() != 0) return 1;
  open_ = false;
  int error = 0;
  const uint16_t status = VF_CloseVoice(&voice_, &error);
  if (status == RIF_OK) return 0;
  return ReportError(site::kDestinationVoiceClose, status, VoiceReason(status, error));
}

namespace {

// The lines a refusal of the operation's RIFF source is reported with.
struct RefusalSites {
  const ErrorSite* refused;
  const ErrorSite* close;
};

RefusalSites RefusalSitesOf(int16_t op) {
  if (op == kOpDecompress) return {&site::kInvalidForDecompression, &site::kInvalidForDecompressionClose};
  if (op == kOpCompress) return {&site::kInvalidForCompression, &site::kInvalidForCompressionClose};
  return {&site::kInvalidForDecimation, &site::kInvalidForDecimationClose};
}

// What a RIFF source that the operation takes dictates; a rate other than
// the one the operation reads is warned of.
SourceFacts TakeRIFFSource(int16_t op, const VoiceFile& voice, const std::string& name) {
  SourceFacts facts;
  facts.riff = true;
  facts.rate = voice.SampleRate;
  facts.length = voice.Data.Size;
  if (IsTestPattern(op)) return facts;
  if (op == kOpDecompress) {
    facts.bitsPerSample = static_cast<int16_t>(voice.BitsPerSample);
  } else if (voice.BitsPerSample == 8) {
    facts.unsignedBytes = true;
  }
  const std::string rate = RateWarning(op, voice, name);
  if (!rate.empty()) Warn(rate);
  return facts;
}

// Why the voice-file reader refused the source open at handle, by its
// status and error number; chunks the file is too short for are not
// missing ones.
std::string OpenFailureReason(int handle, uint16_t status, int systemError) {
  std::string reason = VoiceReason(status, systemError);
  if (status == RIF_ERR_NOTFOUND && systemError == 0) {
    const SizeTrouble trouble = FindSizeTrouble(handle);
    if (!trouble.text.empty()) {
      reason = trouble.text;
      if (!trouble.compressed) reason += "; this program reads only whole RIFF files, but -c --any-source reads it as it is";
    }
  }
  return reason;
}

void WarnIfNamedWave(const Settings& settings) {
  if (IsTestPattern(settings.CompressionOperation)) return;
  const std::string warning = NotWaveWarning(settings.CompressionOperation, settings.SourceName);
  if (!warning.empty()) Warn(warning);
}

}  // namespace

std::optional<SourceFacts> CheckRIFFSource(const Settings& settings, VoiceSource& source, RawSource& raw) {
  const bool testPattern = IsTestPattern(settings.CompressionOperation);
  // The test pattern reads no source, so a stream is not looked into: that
  // would consume what it holds. Nor is a folder: the operation's open
  // refuses it.
  if (raw.IsFolder() || (testPattern && raw.IsStream())) return SourceFacts{};

  // The one open of the source. A source that cannot be opened is left to
  // the operation, which reports why.
  const int handle = raw.OpenEarly();
  if (handle < 0) return SourceFacts{};
  // The look-ahead takes what the recognition needs, whatever each read
  // delivers, and a pipe and a file are told apart from raw samples by the
  // same bytes.
  int lookError = 0;
  const int found = LookForRiffWave(handle, &lookError);
  if (found < 0) {
    // A wait for a silent stream that a stop signal ended is the stop.
    if (!InterruptedByStop(lookError)) ReportError(site::kSourceRiffTest, lookError);
    return std::nullopt;
  }
  if (found == 0) {
    WarnIfNamedWave(settings);
    // The test pattern leaves a raw source unopened, as it never reads it.
    if (testPattern) raw.CloseQuietly();
    return SourceFacts{};
  }
  int openError = 0;
  const uint16_t status = source.AttachFile(handle, raw.UsesStandardInput(), settings.SourceName, &openError);
  const int16_t op = settings.CompressionOperation;
  const RefusalSites sites = RefusalSitesOf(op);
  if (status == RIF_OK) {
    raw.Release();
    // The test pattern takes whatever it finds, as it reads nothing.
    if (testPattern || FitsOperation(op, source.voice())) return TakeRIFFSource(op, source.voice(), settings.SourceName);
  }
  // Refused: the file is closed, then the refusal is put in words and
  // reported, and a failed close after it. The library fills in the format
  // fields it read before it gave up on a format it does not read, so that
  // one is described as well.
  int closeError = 0;
  const uint16_t closed = status == RIF_OK ? source.Refuse(&closeError) : RIF_OK;
  const bool described = status == RIF_OK || status == RIF_ERR_UNSUPPORTED;
  const Refusal why = status == RIF_OK ? Refusal::kUnfit : Refusal::kUnreadable;
  const std::string reason = described ? RefusalText(IntakeOf(op), source.voice(), settings.SourceName, why)
                                       : OpenFailureReason(handle, status, openError);
  if (status != RIF_OK) {
    ReportError(site::kSourceVoiceOpen, status, reason);
    raw.CloseQuietly();
    return std::nullopt;
  }
  ReportError(*sites.refused, 0, reason);
  if (closed != RIF_OK) ReportError(*sites.close, closed, VoiceReason(closed, closeError));
  return std::nullopt;
}
