#include "riff/rifbfio.h"

#include <cstdio>

#include "platform/bufferedfile.h"

namespace {

// Hands the error number to a caller that asked for it.
void Tell(int* error, int value) {
  if (error != nullptr) *error = value;
}

}  // namespace

int mmioOpen(const char* name, MMIOINFO* info, uint16_t flags, uint16_t /*reserved*/, int* error) {
  Tell(error, 0);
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

  const platform::OpenResult opened = platform::BufferedOpen(name, fileFlags);
  Tell(error, opened.error);
  return opened.handle > 0 ? opened.handle : 0;
}

uint16_t mmioClose(int handle, uint16_t flags, int* error) {
  Tell(error, 0);
  if (flags & 1) return RIF_ERR_UNSUPPORTED;
  // Handle 0 is "no file"; passing it on would close standard input.
  if (handle == 0) return RIF_ERR_WRITE;
  const int closed = platform::BufferedClose(handle);
  Tell(error, closed);
  return closed == 0 ? RIF_OK : RIF_ERR_WRITE;
}

int64_t mmioRead(int handle, void* buffer, size_t count, int* error) {
  Tell(error, 0);
  if (handle == 0 || (buffer == nullptr && count != 0)) return -1;
  // A read may deliver less than asked without being at the end (a signal, a
  // pipe, a failure after some bytes, which the next read meets again); only
  // nothing at all stops the transfer early.
  auto* p = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const platform::IoResult r = platform::BufferedRead(handle, p + done, count - done);
    Tell(error, r.error);
    if (r.count == 0 && r.error != 0) return done > 0 ? static_cast<int64_t>(done) : -1;
    if (r.count == 0) break;
    done += r.count;
  }
  return static_cast<int64_t>(done);
}

int64_t mmioWrite(int handle, const void* buffer, size_t count, int* error) {
  Tell(error, 0);
  if (handle == 0 || (buffer == nullptr && count != 0)) return -1;
  if (count == 0) return 0;
  const platform::IoResult r = platform::BufferedWrite(handle, buffer, count);
  Tell(error, r.error);
  // Bytes that went out before a failure count as written.
  if (r.count == 0 && r.error != 0) return -1;
  return static_cast<int64_t>(r.count);
}

int64_t mmioSeek(int handle, int64_t offset, int whence, int* error) {
  Tell(error, 0);
  if (handle == 0) return -1;
  platform::Whence w;
  switch (whence) {
    case SEEK_SET: w = platform::Whence::kStart; break;
    case SEEK_CUR: w = platform::Whence::kCurrent; break;
    case SEEK_END: w = platform::Whence::kEnd; break;
    default: return -1;
  }
  const platform::SeekResult r = platform::BufferedSeek(handle, offset, w);
  Tell(error, r.error);
  return r.position;
}

uint16_t mmioFlush(int handle, uint16_t /*flags*/, int* error) {
  Tell(error, 0);
  if (handle == 0) return RIF_ERR_BADPARAM;
  const int flushed = platform::BufferedFlush(handle);
  Tell(error, flushed);
  return flushed == 0 ? RIF_OK : RIF_ERR_WRITE;
}
