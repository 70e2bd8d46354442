#include "riff/rifbfio.h"

#include <cstdio>

#include "platform/bufferedfile.h"

int mmioOpen(const char* name, MMIOINFO* info, uint16_t flags, uint16_t /*reserved*/) {
  // The name goes to the file layer as it stands: no copy, so no length
  // limit but the system's, and no character of it is special here.
  if (name == nullptr) {
    if (info != nullptr) info->ErrorCode = RIF_ERR_UNSUPPORTED;
    return 0;
  }

  unsigned access;
  switch (flags & 0x000F) {
    case RIF_OPEN_READ: access = platform::kFileRead; break;
    case RIF_OPEN_WRITE: access = platform::kFileWrite; break;
    case RIF_OPEN_READWRITE: access = platform::kFileReadWrite; break;
    case RIF_OPEN_DELETE:
      // Removal opens nothing, so there is no handle to report either way.
      platform::FileRemove(name);
      return 0;
    default: return 0;
  }

  unsigned fileFlags = access;
  if (flags & RIF_OPEN_CREATE) {
    fileFlags |= platform::kFileCreate;
    if (flags & RIF_OPEN_EXCLUSIVE) fileFlags |= platform::kFileExclusive;
    if (access == platform::kFileRead) fileFlags |= platform::kFileReadOnlyPerm;
  }

  const int fd = platform::BufferedOpen(name, fileFlags);
  return fd > 0 ? fd : 0;
}

uint16_t mmioClose(int handle, uint16_t flags) {
  if (flags & 1) return RIF_ERR_UNSUPPORTED;
  // Handle 0 is "no file"; passing it on would close standard input.
  if (handle == 0) return RIF_ERR_WRITE;
  return platform::BufferedClose(handle) == 0 ? RIF_OK : RIF_ERR_WRITE;
}

int32_t mmioRead(int handle, void* buffer, uint16_t count) {
  if (handle == 0 || (buffer == nullptr && count != 0)) return -1;
  // A read may deliver less than asked without being at the end (a signal, a
  // pipe); only 0 or an error stops the transfer early.
  auto* p = static_cast<unsigned char*>(buffer);
  int32_t done = 0;
  while (done < count) {
    const int64_t n = platform::BufferedRead(handle, p + done, static_cast<size_t>(count - done));
    if (n < 0) return done > 0 ? done : -1;
    if (n == 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

int32_t mmioWrite(int handle, const void* buffer, uint16_t count) {
  if (handle == 0 || (buffer == nullptr && count != 0)) return -1;
  if (count == 0) return 0;
  const int64_t n = platform::BufferedWrite(handle, buffer, count);
  return n < 0 ? -1 : static_cast<int32_t>(n);
}

int64_t mmioSeek(int handle, int64_t offset, int whence) {
  if (handle == 0) return -1;
  platform::Whence w;
  switch (whence) {
    case SEEK_SET: w = platform::Whence::kStart; break;
    case SEEK_CUR: w = platform::Whence::kCurrent; break;
    case SEEK_END: w = platform::Whence::kEnd; break;
    default: return -1;
  }
  return platform::BufferedSeek(handle, offset, w);
}

uint16_t mmioFlush(int handle, uint16_t /*flags*/) {
  if (handle == 0) return RIF_ERR_BADPARAM;
  return platform::BufferedFlush(handle) == 0 ? RIF_OK : RIF_ERR_WRITE;
}
