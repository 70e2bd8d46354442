#include "driver/streams.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "driver/riffio.h"
#include "driver/settings.h"
#include "platform/file.h"
#include "platform/signals.h"

int16_t ComBuf[kComBufWords];
int16_t DecomBuf[kDecomBufWords];
int16_t WorkBuf[kWorkBufWords];

namespace {

int sf = -1;  // raw source
int df = -1;  // raw destination
bool gErrorReported = false;

int SourceHandle() { return (RIFFFlag & kRiffSource) ? SourceVoice.Handle : sf; }

}  // namespace

int ReportError(uint16_t line, int code, const char* message) {
  const int16_t shown = static_cast<int16_t>(code);
  if (shown != 0) {
    std::printf("Error -- %s, Module: %s, Line: %u, Code: %d\n", message, "vctool", line, shown);
  } else {
    std::printf("Error -- %s, Module: %s, Line: %u\n", message, "vctool", line);
  }
  gErrorReported = true;
  return 1;
}

bool ErrorReported() { return gErrorReported; }

int OpenSource() {
  if (RIFFFlag & kRiffSource) return 0;  // opened by the source check
  sf = platform::FileOpen(SourceName.c_str(), platform::kFileRead);
  if (sf < 0) return ReportError(745, platform::LastFileError(), "Open");
  return 0;
}

int32_t ReadSource(uint16_t count, void* buffer) {
  if (RIFFFlag & kRiffSource) return ReadVoiceSource(count, buffer);
  const int64_t n = platform::FileRead(sf, buffer, count);
  if (n < 0) {
    // A read cut short by a stop signal is the stop, not a failure.
    if (!(platform::LastFileError() == EINTR && platform::StopSignal() != 0)) {
      ReportError(758, platform::LastFileError(), "Read");
    }
    return -1;
  }
  return static_cast<int32_t>(n);
}

void CloseSource() {
  if (RIFFFlag & kRiffSource) {
    CloseVoiceSource();
    return;
  }
  if (sf < 0) return;
  if (platform::FileClose(sf) != 0) ReportError(796, platform::LastFileError(), "Close");
  sf = -1;
}

int CheckNotSourceFile() {
  struct stat source {};
  struct stat destination {};
  const int handle = SourceHandle();
  if (handle <= 0 || ::fstat(handle, &source) != 0) return 0;
  if (::stat(DestinationName.c_str(), &destination) != 0) return 0;
  if (source.st_dev == destination.st_dev && source.st_ino == destination.st_ino) {
    return ReportError(750, 0, "Source and destination are the same file");
  }
  return 0;
}

int OpenDestination(uint16_t bits, uint16_t category, uint16_t rate) {
  if (RIFFFlag & kRiffDestination) return OpenVoiceDestination(bits, category, rate);
  df = platform::FileOpen(DestinationName.c_str(), platform::kFileWrite | platform::kFileCreate);
  if (df < 0) return ReportError(539, platform::LastFileError(), "Open");
  return 0;
}

int WriteDestination(uint16_t count, const void* buffer) {
  if (RIFFFlag & kRiffDestination) return WriteVoiceDestination(count, buffer);
  platform::SetLastFileError(0);
  const int64_t n = platform::FileWrite(df, buffer, count);
  if (n != count) {
    ReportError(583, platform::LastFileError(), "Write");
    platform::FileClose(df);
    df = -1;
    return 1;
  }
  return 0;
}

void CloseDestination() {
  if (RIFFFlag & kRiffDestination) {
    CloseVoiceDestination();
    return;
  }
  if (df < 0) return;
  if (platform::FileClose(df) != 0) ReportError(598, platform::LastFileError(), "Close");
  df = -1;
}

void ResetStreams() {
  sf = -1;
  df = -1;
  gErrorReported = false;
  SourceVoice = VoiceFile{};
  DestinationVoice = VoiceFile{};
}
