// Feeds arbitrary bytes to the reading side of the voice-file library and
// to the buffered file layer beneath it, the way the driver meets a source:
//
// - as a file: the RIFF test, the open, reads until the end, the close;
// - as a pipe that cannot seek and delivers its bytes in small pieces: a
//   look into its start through the buffer, the format test's read and step
//   back, reads of every size until the end, and the library's open, which
//   must refuse such a source cleanly;
// - as a file again, with one physical call failing: the test support
//   library's fault table over the memory, the kind and number of the call
//   taken from the input's second last byte.
//
// The bytes live in memory behind the file layer's operations table, so
// every run is a few function calls and no system call. Beyond the
// sanitizers, each run checks what the layers promise about any input: no
// file left open, no byte handed out that is not the data chunk's own, and
// through the pipe every byte exactly once, in order.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/bufferedfile.h"
#include "platform/file.h"
#include "riff/rifbfio.h"
#include "riff/rifrpcm.h"
#include "riff/rifutil.h"
#include "tests/support/faulty_files.h"

namespace {

constexpr int kFirstHandle = 3;
constexpr int kSlots = 4;

const uint8_t* gData = nullptr;
int64_t gSize = 0;
int64_t gPos[kSlots];
bool gOpen[kSlots];
bool gPipe = false;  // the input cannot seek and comes in pieces
size_t gPiece = 1;

int Slot(int handle) {
  const int s = handle - kFirstHandle;
  return s >= 0 && s < kSlots && gOpen[s] ? s : -1;
}

int MemOpen(const char*, unsigned flags) {
  // The input is a source: anything that would change it fails as a
  // read-only file would.
  if ((flags & platform::kFileAccessMask) != platform::kFileRead || (flags & platform::kFileCreate)) return -1;
  for (int s = 0; s < kSlots; ++s) {
    if (!gOpen[s]) {
      gOpen[s] = true;
      gPos[s] = 0;
      return kFirstHandle + s;
    }
  }
  return -1;
}

int64_t MemRead(int handle, void* buffer, size_t count) {
  const int s = Slot(handle);
  if (s < 0) return -1;
  if (gPos[s] >= gSize) return 0;
  const int64_t left = gSize - gPos[s];
  size_t n = static_cast<size_t>(left) < count ? static_cast<size_t>(left) : count;
  if (gPipe && n > gPiece) n = gPiece;
  std::memcpy(buffer, gData + gPos[s], n);
  gPos[s] += static_cast<int64_t>(n);
  return static_cast<int64_t>(n);
}

int64_t MemWrite(int, const void*, size_t) { return -1; }

int64_t MemSeek(int handle, int64_t offset, platform::Whence whence) {
  const int s = Slot(handle);
  if (s < 0) return -1;
  if (gPipe) {
    errno = ESPIPE;
    return -1;
  }
  const int64_t base = whence == platform::Whence::kStart ? 0 : whence == platform::Whence::kCurrent ? gPos[s] : gSize;
  // Overflow-free form of "base + offset < 0 or too far".
  if (offset < -base || offset > INT64_MAX / 2 - base) return -1;
  gPos[s] = base + offset;
  return gPos[s];
}

int MemClose(int handle) {
  const int s = Slot(handle);
  if (s < 0) return -1;
  gOpen[s] = false;
  return 0;
}

int MemRemove(const char*) { return -1; }

const platform::FileOps kMemOps = {MemOpen, MemRead, MemWrite, MemSeek, MemClose, MemRemove};

bool AnyOpen() {
  for (bool o : gOpen) {
    if (o) return true;
  }
  return false;
}

// Read counts cycle through small, odd and the largest ones.
constexpr uint16_t kCounts[] = {1, 7, 64, 4096, 32767, 65535};

uint8_t gBuffer[65535];

// With faulted set, a physical call may have failed: then the reads may
// stop short of the end, but still hand out nothing but the data chunk's own
// bytes, in place.
void ReadAsFile(const uint8_t* data, size_t size, const testing_support::FaultyFiles* faulted = nullptr) {
  gPipe = false;
  IsRIFFile("input.wav");
  if (AnyOpen()) __builtin_trap();

  VoiceFile voice{};
  if (VF_OpenVoice(&voice, "input.wav", 0, RIF_OPEN_READ) != RIF_OK) {
    if (AnyOpen()) __builtin_trap();
    return;
  }

  const int64_t start = voice.Data.OffsetToData;
  const int64_t length = static_cast<int64_t>(size);
  int64_t got = 0;
  for (size_t i = 0;; ++i) {
    const uint16_t count = kCounts[i % (sizeof kCounts / sizeof kCounts[0])];
    const int64_t n = static_cast<int64_t>(VF_ReadVoice(&voice, gBuffer, count));
    if (n == 0) break;
    if (n > count) __builtin_trap();
    // Every byte must be the file's own, from inside the data chunk.
    if (got + n > voice.Data.Size || start + got + n > length) __builtin_trap();
    if (std::memcmp(gBuffer, data + start + got, n) != 0) __builtin_trap();
    got += n;
  }
  // Nothing short of the data chunk's end or the file's may stop the reads,
  // but a failed call.
  const bool failed = faulted != nullptr && faulted->fired();
  if (!failed && got != voice.Data.Size && start + got != length) __builtin_trap();

  VF_CloseVoice(&voice);
  if (AnyOpen()) __builtin_trap();
}

void ReadAsFileWithAFault(const uint8_t* data, size_t size) {
  using testing_support::FileCall;
  if (size < 2) return;
  const uint8_t pick = data[size - 2];
  const FileCall kinds[] = {FileCall::kOpen, FileCall::kRead, FileCall::kSeek, FileCall::kClose};
  const testing_support::Fault fault{kinds[pick % 4], 1 + pick / 4 % 16, EIO};
  const testing_support::FaultyFiles files(fault, kMemOps);
  ReadAsFile(data, size, &files);
}

void ReadAsPipe(const uint8_t* data, size_t size) {
  gPipe = true;
  gPiece = size > 0 ? 1 + data[size - 1] % 97 : 1;
  const int h = platform::BufferedOpen("input.wav", platform::kFileRead).handle;
  if (h < 0) __builtin_trap();
  // A look as far as the first byte says, which never moves the position.
  const size_t look = size > 0 ? 1 + static_cast<size_t>(data[0]) * 300 : 12;
  const unsigned char* seen = nullptr;
  const platform::IoResult have = platform::BufferedPeek(h, look, &seen);
  const size_t wanted = look < platform::kFileBufferBytes ? look : platform::kFileBufferBytes;
  const size_t expected = wanted < size ? wanted : size;
  if (have.error != 0 || have.count != expected) __builtin_trap();
  if (have.count > 0 && std::memcmp(seen, data, have.count) != 0) __builtin_trap();
  if (platform::BufferedSeek(h, 0, platform::Whence::kCurrent).position != 0) __builtin_trap();
  // The format test's read of a header and its step back to the start.
  unsigned char head[12];
  const platform::IoResult n = platform::BufferedRead(h, head, sizeof head);
  if (n.error != 0 || n.count != (size < sizeof head ? size : sizeof head)) __builtin_trap();
  if (std::memcmp(head, data, n.count) != 0) __builtin_trap();
  if (platform::BufferedSeek(h, 0, platform::Whence::kStart).position != 0) __builtin_trap();
  // Then every byte once, in order, whatever the sizes asked for.
  size_t got = 0;
  for (size_t i = 0;; ++i) {
    const uint16_t count = kCounts[i % (sizeof kCounts / sizeof kCounts[0])];
    const platform::IoResult r = platform::BufferedRead(h, gBuffer, count);
    if (r.error != 0 || r.count > count) __builtin_trap();
    if (r.count == 0) break;
    if (got + r.count > size || std::memcmp(gBuffer, data + got, r.count) != 0) __builtin_trap();
    got += r.count;
  }
  if (got != size) __builtin_trap();
  if (platform::BufferedClose(h) != 0 || AnyOpen()) __builtin_trap();

  // The library cannot take a WAVE file from a pipe yet; it must say so and
  // leave nothing open.
  IsRIFFile("input.wav");
  VoiceFile voice{};
  if (VF_OpenVoice(&voice, "input.wav", 0, RIF_OPEN_READ) == RIF_OK) VF_CloseVoice(&voice);
  if (AnyOpen()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gData = data;
  gSize = static_cast<int64_t>(size);
  platform::SetFileOps(&kMemOps);
  ReadAsFile(data, size);
  ReadAsPipe(data, size);
  ReadAsFileWithAFault(data, size);
  platform::SetFileOps(nullptr);
  return 0;
}
