// Feeds arbitrary bytes to the library's REZ RIFF header parse and to the
// program's own way of reading a file for decompression: the RIFF test, the
// voice-file library's open over the same bytes in memory, the operation's
// format check and its bit depths. The two must agree on every input: the
// parse takes a file exactly when the program decompresses it as an REZ RIFF
// file, and then points to the words the program reads. Each input is also
// turned into a header by the library's write, which the parse must read
// back as written.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/depths.h"
#include "driver/settings.h"
#include "driver/voicestreams.h"
#include "platform/file.h"
#include "riff/rifrpcm.h"
#include "riff/rifutil.h"
#include "vctool/vctool.h"

namespace {

constexpr int kHandle = 3;
const uint8_t* gData = nullptr;
int64_t gSize = 0;
int64_t gPos = 0;
bool gOpen = false;

int MemOpen(const char*, unsigned flags) {
  if ((flags & platform::kFileAccessMask) != platform::kFileRead || (flags & platform::kFileCreate) || gOpen) return -1;
  gOpen = true;
  gPos = 0;
  return kHandle;
}

int64_t MemRead(int handle, void* buffer, size_t count) {
  if (handle != kHandle || !gOpen) return -1;
  if (gPos >= gSize) return 0;
  const int64_t left = gSize - gPos;
  const size_t n = static_cast<size_t>(left) < count ? static_cast<size_t>(left) : count;
  std::memcpy(buffer, gData + gPos, n);
  gPos += static_cast<int64_t>(n);
  return static_cast<int64_t>(n);
}

int64_t MemWrite(int, const void*, size_t) { return -1; }

int64_t MemSeek(int handle, int64_t offset, platform::Whence whence) {
  if (handle != kHandle || !gOpen) return -1;
  const int64_t base = whence == platform::Whence::kStart ? 0 : whence == platform::Whence::kCurrent ? gPos : gSize;
  if (offset < -base || offset > INT64_MAX / 2 - base) {
    errno = EINVAL;
    return -1;
  }
  gPos = base + offset;
  return gPos;
}

int MemClose(int handle) {
  if (handle != kHandle || !gOpen) return -1;
  gOpen = false;
  return 0;
}

int MemRemove(const char*) { return -1; }

const platform::FileOps kMemOps = {MemOpen, MemRead, MemWrite, MemSeek, MemClose, MemRemove};

// What the program does with the bytes as the source of a decompression:
// true when it decodes them as an REZ RIFF file, with where its words lie.
bool ProgramTakes(size_t* offset, size_t* bytes, int* bits) {
  if (IsRIFFile("input.dat") == 0) return false;
  VoiceFile voice{};
  if (VF_OpenVoice(&voice, "input.dat", 0, RIF_OPEN_READ) != RIF_OK) return false;
  const bool fits = FitsOperation(kOpDecompress, voice) && FindBitDepth(voice.BitsPerSample) != nullptr;
  *offset = voice.Data.OffsetToData;
  const size_t held = static_cast<size_t>(gSize) > *offset ? static_cast<size_t>(gSize) - *offset : 0;
  *bytes = voice.Data.Size < held ? voice.Data.Size : held;
  *bits = voice.BitsPerSample;
  VF_CloseVoice(&voice);
  return fits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gData = data;
  gSize = static_cast<int64_t>(size);
  platform::SetFileOps(&kMemOps);
  size_t offset = 0;
  size_t bytes = 0;
  int bits = 0;
  const bool takes = ProgramTakes(&offset, &bytes, &bits);
  platform::SetFileOps(nullptr);
  if (gOpen) __builtin_trap();

  vctool_rez_info info;
  const vctool_status status = vctool_rez_header_parse(data, size, &info);
  if ((status == VCTOOL_OK) != takes) __builtin_trap();
  if (takes && (info.data_offset != offset || info.word_count != bytes / 2 || info.bits_per_sample != bits)) {
    __builtin_trap();
  }
  if (status == VCTOOL_OK && info.data_offset + 2 * info.word_count > size) __builtin_trap();

  // The input's first bytes as the arguments of a write, read back.
  if (size >= 8) {
    const int wantBits = data[0] % 6;
    uint32_t rate;
    std::memcpy(&rate, data + 1, 4);
    rate %= 70000;
    const size_t words = (static_cast<size_t>(data[5]) << 8 | data[6]) % 600;
    uint8_t file[VCTOOL_REZ_HEADER_SIZE + 1200];
    const vctool_status written = vctool_rez_header_write(file, wantBits, words, rate);
    const bool valid = wantBits >= 2 && wantBits <= 4 && rate >= 1 && rate <= 65535;
    if ((written == VCTOOL_OK) != valid) __builtin_trap();
    if (written == VCTOOL_OK) {
      std::memset(file + VCTOOL_REZ_HEADER_SIZE, data[7], 2 * words);
      vctool_rez_info back;
      if (vctool_rez_header_parse(file, VCTOOL_REZ_HEADER_SIZE + 2 * words, &back) != VCTOOL_OK) __builtin_trap();
      if (back.bits_per_sample != wantBits || back.rate != rate || back.data_offset != VCTOOL_REZ_HEADER_SIZE ||
          back.word_count != words) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
