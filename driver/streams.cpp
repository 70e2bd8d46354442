#include "driver/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "driver/report.h"
#include "driver/settings.h"
#include "platform/bufferedfile.h"
#include "platform/signals.h"

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether name is the file that descriptor fd is open on.
bool IsFileOf(const std::string& name, int fd) {
  struct stat n {};
  struct stat f {};
  return ::stat(name.c_str(), &n) == 0 && ::fstat(fd, &f) == 0 && SameFile(n, f);
}

// Why a file of this kind cannot be rewound, or nullptr.
const char* StreamKind(const struct stat& st) {
  if (S_ISFIFO(st.st_mode)) return "it is a pipe";
  if (S_ISSOCK(st.st_mode)) return "it is a socket";
  return nullptr;
}

}  // namespace

bool IsStandardInput(const std::string& name) { return NamesStandardInput(name) || IsFileOf(name, STDIN_FILENO); }

bool IsStandardOutput(const std::string& name) { return NamesStandardOutput(name) || IsFileOf(name, STDOUT_FILENO); }

bool IsStreamSource(const std::string& name) {
  if (IsStandardInput(name)) return true;
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool InterruptedByStop(int error) { return error == EINTR && platform::StopSignal() != 0; }

platform::OpenResult OpenStandardStream(int fd, unsigned flags) {
  const platform::OpenResult opened = platform::FileDuplicate(fd);
  if (opened.handle >= 0) platform::BufferedAttach(opened.handle, flags);
  return opened;
}

std::optional<std::string> WhyNotSeekable(const std::string& name) {
  struct stat st {};
  const bool standardOutput = IsStandardOutput(name);
  if (standardOutput ? ::fstat(STDOUT_FILENO, &st) != 0 : ::stat(name.c_str(), &st) != 0) {
    return std::nullopt;  // a new file; its creation reports what goes wrong
  }
  if (const char* why = StreamKind(st)) return std::string(why);
  if (S_ISREG(st.st_mode)) {
    // Appended writes would add the sizes at the end instead.
    if (standardOutput && (::fcntl(STDOUT_FILENO, F_GETFL) & O_APPEND)) return std::string("it is opened for appending");
    return std::nullopt;
  }
  if (!S_ISCHR(st.st_mode)) return std::nullopt;
  // A terminal cannot seek. Other devices are left to fail, or not, as
  // they do. Opening one for the test writes nothing and does not wait.
  int fd = STDOUT_FILENO;
  if (!standardOutput) {
    fd = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
  }
  const bool terminal = ::isatty(fd) == 1;
  if (fd != STDOUT_FILENO) ::close(fd);
  if (terminal) return std::string("it is a terminal");
  return std::nullopt;
}

RawSource::RawSource(std::string name)
    : name_(std::move(name)), standardInput_(IsStandardInput(name_)), stream_(IsStreamSource(name_)) {
  struct stat st {};
  folder_ = !standardInput_ && ::stat(name_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

RawSource::~RawSource() {
  if (handle_ >= 0) platform::BufferedClose(handle_);
}

platform::OpenResult RawSource::Open() {
  if (standardInput_) return OpenStandardStream(STDIN_FILENO, platform::kFileRead);
  return platform::BufferedOpen(name_.c_str(), platform::kFileRead);
}

int RawSource::OpenEarly() {
  if (handle_ < 0) {
    const platform::OpenResult opened = Open();
    handle_ = opened.handle;
    openError_ = opened.error;
  }
  return handle_;
}

int RawSource::Release() {
  const int handle = handle_;
  handle_ = -1;
  return handle;
}

void RawSource::CloseQuietly() {
  if (handle_ >= 0) platform::BufferedClose(handle_);
  handle_ = -1;
}

int RawSource::OpenSource() {
  if (handle_ >= 0) return 0;  // opened early, to be looked into
  // A source is opened once: a failure ahead of the operation is its own.
  if (openError_ != 0) return InterruptedByStop(openError_) ? 1 : ReportError(site::kSourceOpen, openError_);
  const platform::OpenResult opened = Open();
  handle_ = opened.handle;
  if (handle_ < 0) return InterruptedByStop(opened.error) ? 1 : ReportError(site::kSourceOpen, opened.error);
  return 0;
}

ReadResult RawSource::ReadSource(void* buffer, size_t count) {
  const platform::IoResult r = platform::BufferedRead(handle_, buffer, count);
  // Bytes that came before a failure are the run's; the failure shows again
  // at the next read, which tries the file once more.
  if (r.count == 0 && r.error != 0) {
    // A read cut short by a stop signal is the stop, not a failure.
    if (!InterruptedByStop(r.error)) ReportError(site::kSourceRead, r.error);
    return {0, true};
  }
  return {r.count, false};
}

int RawSource::CloseSource() {
  if (handle_ < 0) return 0;
  const int error = platform::BufferedClose(handle_);
  handle_ = -1;
  return error != 0 ? ReportError(site::kSourceClose, error) : 0;
}

RawSink::~RawSink() {
  if (handle_ >= 0) platform::BufferedClose(handle_);
}

int RawSink::OpenDestination(uint16_t, uint16_t, uint16_t) {
  const platform::OpenResult opened =
      standardOutput_ ? OpenStandardStream(STDOUT_FILENO, platform::kFileWrite)
                      : platform::BufferedOpen(name_.c_str(), platform::kFileWrite | platform::kFileCreate);
  handle_ = opened.handle;
  if (handle_ < 0) return InterruptedByStop(opened.error) ? 1 : ReportError(site::kDestinationOpen, opened.error);
  return 0;
}

// A failed write, whether found at once or when the buffer went out, is
// reported as the write's; the destination keeps what reached it.
int RawSink::WriteFailed(int error) {
  ReportError(site::kDestinationWrite, error);
  platform::BufferedClose(handle_);
  handle_ = -1;
  return 1;
}

int RawSink::WriteDestination(const void* buffer, size_t count) {
  const platform::IoResult r = platform::BufferedWrite(handle_, buffer, count);
  if (r.error != 0 || r.count != count) return WriteFailed(r.error);
  return 0;
}

int RawSink::FlushDestination() {
  if (handle_ < 0) return 0;
  const int error = platform::BufferedFlush(handle_);
  return error != 0 ? WriteFailed(error) : 0;
}

int RawSink::CloseDestination() {
  if (handle_ < 0) return 0;
  if (FlushDestination() != 0) return 1;
  const int error = platform::BufferedClose(handle_);
  handle_ = -1;
  return error != 0 ? ReportError(site::kDestinationClose, error) : 0;
}

int CheckNotSourceFile(const Source& source, const std::string& destinationName) {
  struct stat s {};
  struct stat d {};
  const int handle = source.Handle();
  if (handle <= 0 || ::fstat(handle, &s) != 0) return 0;
  if (NamesStandardOutput(destinationName) ? ::fstat(STDOUT_FILENO, &d) != 0
                                           : ::stat(destinationName.c_str(), &d) != 0) {
    return 0;
  }
  if (SameFile(s, d)) return ReportError(site::kSameFile);
  return 0;
}
