#include "driver/streams.h"

#include <sys/stat.h>

#include <cerrno>

#include "driver/report.h"
#include "platform/bufferedfile.h"
#include "platform/signals.h"

RawSource::~RawSource() {
  if (handle_ >= 0) platform::BufferedClose(handle_);
}

int RawSource::OpenSource() {
  handle_ = platform::BufferedOpen(name_.c_str(), platform::kFileRead);
  if (handle_ < 0) return ReportError(site::kSourceOpen, platform::LastFileError());
  return 0;
}

int32_t RawSource::ReadSource(void* buffer, uint16_t count) {
  const int64_t n = platform::BufferedRead(handle_, buffer, count);
  if (n < 0) {
    // A read cut short by a stop signal is the stop, not a failure.
    if (!(platform::LastFileError() == EINTR && platform::StopSignal() != 0)) {
      ReportError(site::kSourceRead, platform::LastFileError());
    }
    return -1;
  }
  return static_cast<int32_t>(n);
}

int RawSource::CloseSource() {
  if (handle_ < 0) return 0;
  const int closed = platform::BufferedClose(handle_);
  handle_ = -1;
  return closed != 0 ? ReportError(site::kSourceClose, platform::LastFileError()) : 0;
}

RawSink::~RawSink() {
  if (handle_ >= 0) platform::BufferedClose(handle_);
}

int RawSink::OpenDestination(uint16_t, uint16_t, uint16_t) {
  handle_ = platform::BufferedOpen(name_.c_str(), platform::kFileWrite | platform::kFileCreate);
  if (handle_ < 0) return ReportError(site::kDestinationOpen, platform::LastFileError());
  return 0;
}

// A failed write, whether found at once or when the buffer went out, is
// reported as the write's; the destination keeps what reached it.
int RawSink::WriteFailed() {
  ReportError(site::kDestinationWrite, platform::LastFileError());
  platform::BufferedClose(handle_);
  handle_ = -1;
  return 1;
}

int RawSink::WriteDestination(const void* buffer, uint16_t count) {
  platform::SetLastFileError(0);
  if (platform::BufferedWrite(handle_, buffer, count) != count) return WriteFailed();
  return 0;
}

int RawSink::FlushDestination() {
  if (handle_ < 0) return 0;
  platform::SetLastFileError(0);
  return platform::BufferedFlush(handle_) != 0 ? WriteFailed() : 0;
}

int RawSink::CloseDestination() {
  if (handle_ < 0) return 0;
  if (FlushDestination() != 0) return 1;
  const int closed = platform::BufferedClose(handle_);
  handle_ = -1;
  return closed != 0 ? ReportError(site::kDestinationClose, platform::LastFileError()) : 0;
}

int CheckNotSourceFile(const Source& source, const std::string& destinationName) {
  struct stat s {};
  struct stat d {};
  const int handle = source.Handle();
  if (handle <= 0 || ::fstat(handle, &s) != 0) return 0;
  if (::stat(destinationName.c_str(), &d) != 0) return 0;
  if (s.st_dev == d.st_dev && s.st_ino == d.st_ino) return ReportError(site::kSameFile);
  return 0;
}
