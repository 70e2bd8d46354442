#include "driver/riffio.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "driver/settings.h"
#include "driver/streams.h"
#include "platform/file.h"
#include "platform/signals.h"
#include "riff/rifutil.h"

VoiceFile SourceVoice{};
VoiceFile DestinationVoice{};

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

// Whether the operation can process what the source holds: compressed data
// of this codec for decompress, mono 8- or 16-bit PCM for the others.
bool FitsOperation(const VoiceFile& voice) {
  if (CompressionOperation == kOpDecompress) {
    return voice.FormatCategory == RIF_CATEGORY_ADPCM && voice.Channels == 1 && KnownCompression(voice);
  }
  return voice.FormatCategory == RIF_CATEGORY_PCM && voice.Channels == 1 &&
         (voice.BitsPerSample == 8 || voice.BitsPerSample == 16);
}

}  // namespace

int CheckRIFFSource() {
  // Only a regular file is tested: looking into a pipe or a device would
  // consume the bytes the operation is to read.
  struct stat st {};
  if (::stat(SourceName.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return 0;
  platform::SetLastFileError(0);
  if (IsRIFFile(SourceName.c_str()) == 0) {
    // A file that could not be looked into is not known to be raw: taking a
    // WAV for raw samples would turn its header into noise. A file that
    // cannot be opened at all is left to the operation's own open.
    const int error = platform::LastFileError();
    if (error == 0) return 0;
    const int probe = platform::FileOpen(SourceName.c_str(), platform::kFileRead);
    if (probe < 0) return 0;
    platform::FileClose(probe);
    return ReportError(640, error, "IsRIFFile");
  }
  const int16_t op = CompressionOperation;
  const bool judged = op != kOpTestPattern0 && op != kOpTestPattern1;
  uint16_t line = 708, closeLine = 710;
  const char* message = "Invalid RIFF Format for Compressiion";
  if (op == kOpDecompress) {
    line = 664, closeLine = 666, message = "Invalid RIFF Format for Decompression";
  } else if (op != kOpCompress) {
    line = 685, closeLine = 687, message = "Invalid RIFF Format for Decimation";
  }

  const uint16_t status = VF_OpenVoice(&SourceVoice, SourceName.c_str(), 0, RIF_OPEN_READ);
  // A WAVE file of a format category the library does not know (24-bit and
  // multi-channel files often use the extensible one) is a format that does
  // not fit, like any other; the library has closed it already.
  if (status == RIF_ERR_UNSUPPORTED && judged) return ReportError(line, 0, message);
  if (status != RIF_OK) return ReportError(642, status, "VF_OpenVoice");

  if (judged) {
    if (!FitsOperation(SourceVoice)) {
      ReportError(line, 0, message);
      const uint16_t closed = VF_CloseVoice(&SourceVoice);
      if (closed != RIF_OK) ReportError(closeLine, closed, "VF_CloseVoice");
      return 1;
    }
    if (op == kOpDecompress) {
      BitsPerSample = static_cast<int16_t>(SourceVoice.BitsPerSample);
    } else if (SourceVoice.BitsPerSample == 8) {
      UnSBFlag = 1;
    }
  }
  RIFFFlag |= kRiffSource;
  return 0;
}

int32_t ReadVoiceSource(uint16_t count, void* buffer) {
  platform::SetLastFileError(0);
  const uint16_t n = VF_ReadVoice(&SourceVoice, buffer, count);
  // The library answers a failed read like the end of the data; the file
  // layer's error number tells the two apart.
  if (n == 0 && count != 0 && platform::LastFileError() != 0) {
    if (platform::LastFileError() == EINTR && platform::StopSignal() != 0) return -1;
    ReportError(775, platform::LastFileError(), "VF_ReadVoice");
    return -1;
  }
  return n;
}

void CloseVoiceSource() {
  const uint16_t status = VF_CloseVoice(&SourceVoice);
  if (status != RIF_OK) ReportError(787, status, "VF_CloseVoice");
}

int OpenVoiceDestination(uint16_t bits, uint16_t category, uint16_t rate) {
  std::memset(DestinationVoice.Compression, 0, sizeof DestinationVoice.Compression);
  std::strcpy(DestinationVoice.Compression, CompressionIdStr[0]);
  DestinationVoice.BitsPerSample = bits;
  DestinationVoice.SilenceDeletion = 0;
  DestinationVoice.FormatCategory = category;
  DestinationVoice.Channels = 1;
  DestinationVoice.SampleRate = rate;
  const uint16_t status =
      VF_OpenVoice(&DestinationVoice, DestinationName.c_str(), 0, RIF_OPEN_CREATE | RIF_OPEN_READWRITE);
  if (status != RIF_OK) return ReportError(530, status, "VF_OpenVoice");
  return 0;
}

int WriteVoiceDestination(uint16_t count, const void* buffer) {
  if (VF_WriteVoice(&DestinationVoice, buffer, count) < count) {
    ReportError(568, 0, "VF_WriteVoice");
    const uint16_t status = VF_CloseVoice(&DestinationVoice);
    if (status != RIF_OK) ReportError(570, status, "VF_CloseVoice");
    return 1;
  }
  return 0;
}

void CloseVoiceDestination() {
  const uint16_t status = VF_CloseVoice(&DestinationVoice);
  if (status != RIF_OK) ReportError(607, status, "VF_CloseVoice");
}
