#include "platform/bufferedfile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform {
namespace {

// The program keeps a source and a destination open at once and looks into
// a source before it opens it; the rest is room to spare.
constexpr int kStreams = 4;

// The buffered view of one handle: a window of the file held in memory and
// the caller's position, which may lie anywhere. Every byte of
// data[0 .. length) is what the file holds (or is to hold) at base + i; the
// bytes dirtyBegin .. dirtyEnd of it are not written out yet.
struct Stream {
  bool used;
  bool readable;
  bool writable;
  int handle;
  int64_t position;  // the caller's position
  int64_t base;
  size_t length;
  size_t dirtyBegin;
  size_t dirtyEnd;
  int64_t physical;  // the handle's own position in the file layer
  bool stream;       // a pipe or a terminal: no position of its own
  bool ended;        // a stream that has come to its end
};

// Zero-initialised, so the buffers take no room in the executable and no
// memory until a handle uses them.
Stream gStreams[kStreams];
bool gUnbuffered = false;
unsigned char gData[kStreams][kFileBufferBytes];

Stream* Find(int handle) {
  for (Stream& s : gStreams) {
    if (s.used && s.handle == handle) return &s;
  }
  return nullptr;
}

unsigned char* Data(const Stream& s) { return gData[&s - gStreams]; }

// Brings the handle's own position to at, unless it is there already: 0, or
// the error number.
int MoveTo(Stream& s, int64_t at) {
  if (s.physical == at) return 0;
  const SeekResult r = FileSeek(s.handle, at, Whence::kStart);
  if (r.position != at) return r.error != 0 ? r.error : EIO;
  s.physical = at;
  return 0;
}

// Starts an empty window at at; the old one must be written out.
void Rebase(Stream& s, int64_t at) {
  s.base = at;
  s.length = 0;
}

// Writes the dirty bytes out: 0, or the error number. After a failure they
// are dropped, and the caller's position moves back to the end of what
// reached the file.
int Flush(Stream& s) {
  if (s.dirtyBegin == s.dirtyEnd) return 0;
  const int64_t at = s.base + static_cast<int64_t>(s.dirtyBegin);
  const size_t want = s.dirtyEnd - s.dirtyBegin;
  IoResult written;
  written.error = MoveTo(s, at);
  if (written.error == 0) written = FileWrite(s.handle, Data(s) + s.dirtyBegin, want);
  s.dirtyBegin = s.dirtyEnd = 0;
  const auto kept = static_cast<int64_t>(written.count);
  if (written.error == 0) {
    s.physical = at + kept;
    return 0;
  }
  if (s.physical == at) s.physical = at + kept;
  s.position = at + kept;
  Rebase(s, s.position);
  return written.error;
}

// Where the caller's position falls in the window, or -1 outside it.
int64_t Offset(const Stream& s) {
  const int64_t off = s.position - s.base;
  return off >= 0 && off <= static_cast<int64_t>(s.length) ? off : -1;
}

// Reads more of the file into the window: behind its bytes when the
// caller's position lies within it and there is room, else into a new
// window starting at the position. The bytes read (0 at the end of the
// file), or the error of a failure.
IoResult Fill(Stream& s) {
  if (Offset(s) < 0 || s.length == kFileBufferBytes) {
    if (const int error = Flush(s); error != 0) return {0, error};
    Rebase(s, s.position);
  }
  if (const int error = MoveTo(s, s.base + static_cast<int64_t>(s.length)); error != 0) return {0, error};
  // A terminal gives its end once (Ctrl+D) and would then wait for more.
  if (s.ended) return {};
  const IoResult r = FileRead(s.handle, Data(s) + s.length, kFileBufferBytes - s.length);
  s.length += r.count;
  s.physical += static_cast<int64_t>(r.count);
  if (r.count == 0 && r.error == 0 && s.stream) s.ended = true;
  return r;
}

// Gives handle a buffer whose view starts at position at.
bool Claim(int handle, unsigned flags, int64_t at, bool stream) {
  // A handle number the system gave out again is a new file.
  if (Stream* stale = Find(handle)) stale->used = false;
  for (Stream& s : gStreams) {
    if (s.used) continue;
    const unsigned access = flags & kFileAccessMask;
    s = Stream{};
    s.used = true;
    s.readable = access != kFileWrite;
    s.writable = access != kFileRead;
    s.handle = handle;
    s.position = at;
    s.base = at;
    s.physical = at;
    s.stream = stream;
    return true;
  }
  return false;
}

}  // namespace

bool BufferedAttach(int handle, unsigned flags) {
  const int64_t at = FileSeek(handle, 0, Whence::kCurrent).position;
  // A pipe or a terminal: positions count from here.
  return at >= 0 ? Claim(handle, flags, at, false) : Claim(handle, flags, 0, true);
}

void SetFileBuffering(bool on) { gUnbuffered = !on; }

OpenResult BufferedOpen(const char* path, unsigned flags) {
  const OpenResult opened = FileOpen(path, flags);
  if (opened.handle < 0) return opened;
  const int handle = opened.handle;
  // A file just opened is at its start. Without a free buffer it works
  // unbuffered.
  if (gUnbuffered) {
    if (Stream* stale = Find(handle)) stale->used = false;
  } else {
    Claim(handle, flags, 0, false);
  }
  return opened;
}

IoResult BufferedRead(int handle, void* buffer, size_t count) {
  Stream* s = Find(handle);
  if (s == nullptr) return FileRead(handle, buffer, count);
  if (!s->readable) return {0, EBADF};
  auto* out = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < count) {
    int64_t off = Offset(*s);
    if (off < 0 || off == static_cast<int64_t>(s->length)) {
      const IoResult filled = Fill(*s);
      if (filled.error != 0) return {done, filled.error};
      if (filled.count == 0) break;
      off = s->position - s->base;
    }
    const size_t have = s->length - static_cast<size_t>(off);
    const size_t k = count - done < have ? count - done : have;
    std::memcpy(out + done, Data(*s) + off, k);
    s->position += static_cast<int64_t>(k);
    done += k;
  }
  return {done, 0};
}

IoResult BufferedWrite(int handle, const void* buffer, size_t count) {
  Stream* s = Find(handle);
  if (s == nullptr) return FileWrite(handle, buffer, count);
  if (!s->writable) return {0, EBADF};
  const auto* in = static_cast<const unsigned char*>(buffer);
  size_t done = 0;
  while (done < count) {
    int64_t off = Offset(*s);
    if (off < 0 || off == static_cast<int64_t>(kFileBufferBytes)) {
      // The bytes taken before are lost with the others of the buffer.
      if (const int error = Flush(*s); error != 0) return {0, error};
      Rebase(*s, s->position);
      off = 0;
    }
    const size_t at = static_cast<size_t>(off);
    const size_t k = count - done < kFileBufferBytes - at ? count - done : kFileBufferBytes - at;
    std::memcpy(Data(*s) + at, in + done, k);
    if (s->dirtyBegin == s->dirtyEnd) {
      s->dirtyBegin = at;
      s->dirtyEnd = at + k;
    } else {
      // Whatever lies between two dirty stretches is the file's own content.
      if (at < s->dirtyBegin) s->dirtyBegin = at;
      if (at + k > s->dirtyEnd) s->dirtyEnd = at + k;
    }
    if (at + k > s->length) s->length = at + k;
    s->position += static_cast<int64_t>(k);
    done += k;
  }
  return {done, 0};
}

SeekResult BufferedSeek(int handle, int64_t offset, Whence whence) {
  Stream* s = Find(handle);
  if (s == nullptr) return FileSeek(handle, offset, whence);
  if (whence == Whence::kEnd) {
    // Only the file knows its length, and only once it holds everything.
    if (const int error = Flush(*s); error != 0) return {-1, error};
    const SeekResult end = FileSeek(handle, offset, Whence::kEnd);
    if (end.position < 0) return end;
    s->physical = end.position;
    s->position = end.position;
    return end;
  }
  const int64_t from = whence == Whence::kStart ? 0 : s->position;
  if (offset < -from) return {-1, EINVAL};
  if (offset > INT64_MAX - from) return {-1, EOVERFLOW};
  const int64_t target = from + offset;
  // Outside the window the file itself is asked, so that a seek the file
  // cannot make (on a pipe, say) fails here and not at a later transfer.
  const int64_t before = s->position;
  s->position = target;
  if (Offset(*s) < 0) {
    if (const int error = MoveTo(*s, target); error != 0) {
      s->position = before;
      return {-1, error};
    }
  }
  return {target, 0};
}

IoResult BufferedPeek(int handle, size_t count, const unsigned char** bytes) {
  Stream* s = Find(handle);
  if (s == nullptr || !s->readable) return {0, EBADF};
  if (count > kFileBufferBytes) count = kFileBufferBytes;
  int64_t off = Offset(*s);
  if (off < 0 || static_cast<size_t>(off) + count > kFileBufferBytes) {
    // Make room: what lies before the position has been read already.
    if (const int error = Flush(*s); error != 0) return {0, error};
    if (off < 0) {
      Rebase(*s, s->position);
    } else {
      std::memmove(Data(*s), Data(*s) + off, s->length - static_cast<size_t>(off));
      s->base = s->position;
      s->length -= static_cast<size_t>(off);
    }
    off = 0;
  }
  int error = 0;
  while (s->length - static_cast<size_t>(off) < count) {
    const IoResult filled = Fill(*s);
    error = filled.error;
    if (filled.count == 0) break;
  }
  *bytes = Data(*s) + off;
  const size_t have = s->length - static_cast<size_t>(off);
  return {have < count ? have : count, error};
}

int BufferedFlush(int handle) {
  Stream* s = Find(handle);
  return s == nullptr ? 0 : Flush(*s);
}

int BufferedClose(int handle) {
  Stream* s = Find(handle);
  if (s == nullptr) return FileClose(handle);
  const int flushed = Flush(*s);
  s->used = false;
  const int closed = FileClose(handle);
  return flushed != 0 ? flushed : closed;
}

}  // namespace platform
