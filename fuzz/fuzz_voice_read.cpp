// Feeds arbitrary bytes to the reading side of the voice-file library, the
// way the driver meets a source file: the RIFF test, the open, reads until
// the end, the close. The file lives in memory behind the file layer's
// operations table, so every run is a few function calls and no system call.
//
// Beyond the sanitizers, each run checks what the library promises about any
// input: no file left open, and no byte handed out that is not the data
// chunk's own.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/file.h"
#include "riff/rifbfio.h"
#include "riff/rifrpcm.h"
#include "riff/rifutil.h"

namespace {

constexpr int kFirstHandle = 3;
constexpr int kSlots = 4;

const uint8_t* gData = nullptr;
int64_t gSize = 0;
int64_t gPos[kSlots];
bool gOpen[kSlots];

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
  const size_t n = static_cast<size_t>(left) < count ? static_cast<size_t>(left) : count;
  std::memcpy(buffer, gData + gPos[s], n);
  gPos[s] += static_cast<int64_t>(n);
  return static_cast<int64_t>(n);
}

int64_t MemWrite(int, const void*, size_t) { return -1; }

int64_t MemSeek(int handle, int64_t offset, platform::Whence whence) {
  const int s = Slot(handle);
  if (s < 0) return -1;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gData = data;
  gSize = static_cast<int64_t>(size);
  platform::SetFileOps(&kMemOps);

  IsRIFFile("input.wav");
  if (AnyOpen()) __builtin_trap();

  VoiceFile voice{};
  if (VF_OpenVoice(&voice, "input.wav", 0, RIF_OPEN_READ) != RIF_OK) {
    if (AnyOpen()) __builtin_trap();
    return 0;
  }

  const int64_t start = voice.Data.OffsetToData;
  int64_t got = 0;
  for (size_t i = 0;; ++i) {
    const uint16_t count = kCounts[i % (sizeof kCounts / sizeof kCounts[0])];
    const uint16_t n = VF_ReadVoice(&voice, gBuffer, count);
    if (n == 0) break;
    if (n > count) __builtin_trap();
    // Every byte must be the file's own, from inside the data chunk.
    if (got + n > voice.Data.Size || start + got + n > gSize) __builtin_trap();
    if (std::memcmp(gBuffer, data + start + got, n) != 0) __builtin_trap();
    got += n;
  }
  // Nothing short of the data chunk's end or the file's may stop the reads.
  if (got != voice.Data.Size && start + got != gSize) __builtin_trap();

  VF_CloseVoice(&voice);
  if (AnyOpen()) __builtin_trap();
  platform::SetFileOps(nullptr);
  return 0;
}
