#include "platform/file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/signals.h"

namespace platform {
namespace {

int PosixOpen(const char* path, unsigned flags) {
  int oflags = O_CLOEXEC;
  switch (flags & kFileAccessMask) {
    case kFileWrite: oflags |= O_WRONLY; break;
    case kFileReadWrite: oflags |= O_RDWR; break;
    default: oflags |= O_RDONLY; break;
  }
  if (flags & kFileCreate) {
    oflags |= O_CREAT | O_TRUNC;
    if (flags & kFileExclusive) oflags |= O_EXCL;
  }
  const mode_t mode = (flags & kFileReadOnlyPerm) ? 0444 : 0666;
  // Opening a fifo waits for its other end; a stop signal ends the wait.
  int fd;
  do {
    fd = ::open(path, oflags, mode);
  } while (fd < 0 && errno == EINTR && StopSignal() == 0);
  if (fd >= 0) {
    // A folder is no file to read samples from.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      errno = EISDIR;
      return -1;
    }
  }
  if (fd >= 0 && fd <= 2) {
    // Keep the standard stream numbers free, so output never lands in a file.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    fd = moved;
  }
  return fd;
}

// A read interrupted by a stop signal gives up, so that a stop is not held
// back by a source that delivers nothing (a pipe, a stalled network share).
int64_t PosixRead(int handle, void* buffer, size_t count) {
  ssize_t n;
  do {
    n = ::read(handle, buffer, count);
  } while (n < 0 && errno == EINTR && StopSignal() == 0);
  return n;
}

int64_t PosixWrite(int handle, const void* buffer, size_t count) {
  ssize_t n;
  do {
    n = ::write(handle, buffer, count);
  } while (n < 0 && errno == EINTR);
  return n;
}

int64_t PosixSeek(int handle, int64_t offset, Whence whence) {
  const int w = whence == Whence::kStart ? SEEK_SET : (whence == Whence::kCurrent ? SEEK_CUR : SEEK_END);
  return ::lseek(handle, static_cast<off_t>(offset), w);
}

int PosixClose(int handle) {
  // A close interrupted by a signal has still released the descriptor.
  const int r = ::close(handle);
  return (r < 0 && errno != EINTR) ? -1 : 0;
}

int PosixRemove(const char* path) { return ::unlink(path); }

const FileOps kPosixOps = {PosixOpen, PosixRead, PosixWrite, PosixSeek, PosixClose, PosixRemove};
const FileOps* gOps = &kPosixOps;

// The error of a failed call; a failure that set none counts as EIO.
int Failure() { return errno != 0 ? errno : EIO; }

}  // namespace

const FileOps& CurrentFileOps() { return *gOps; }
const FileOps& PosixFileOps() { return kPosixOps; }
void SetFileOps(const FileOps* ops) { gOps = ops ? ops : &kPosixOps; }

OpenResult FileOpen(const char* path, unsigned flags) {
  errno = 0;
  const int h = gOps->open(path, flags);
  if (h < 0) return {-1, Failure()};
  return {h, 0};
}

IoResult FileRead(int handle, void* buffer, size_t count) {
  errno = 0;
  const int64_t n = gOps->read(handle, buffer, count);
  if (n < 0) return {0, Failure()};
  return {static_cast<size_t>(n), 0};
}

IoResult FileWrite(int handle, const void* buffer, size_t count) {
  const char* p = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    errno = 0;
    const int64_t n = gOps->write(handle, p + done, count - done);
    if (n < 0) return {done, Failure()};
    // No progress and no error: the device is full.
    if (n == 0) return {done, ENOSPC};
    done += static_cast<size_t>(n);
  }
  return {done, 0};
}

SeekResult FileSeek(int handle, int64_t offset, Whence whence) {
  errno = 0;
  const int64_t p = gOps->seek(handle, offset, whence);
  if (p < 0) return {-1, Failure()};
  return {p, 0};
}

int FileClose(int handle) {
  errno = 0;
  return gOps->close(handle) < 0 ? Failure() : 0;
}

int FileRemove(const char* path) {
  errno = 0;
  return gOps->remove(path) < 0 ? Failure() : 0;
}

OpenResult FileDuplicate(int fd) {
  errno = 0;
  const int h = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (h < 0) return {-1, Failure()};
  return {h, 0};
}

}  // namespace platform
