/*
 * Walks the chunks of a WAVE file by their declared sizes and words the first conflict with the
 * file's length. The one-argument form gets the length from the system and hands over to the
 * other, which reads the 12-byte header, follows the chunks until one overruns, then picks one
 * text. A file without the RIFF and WAVE marks yields an empty result.
 */
#include "driver/riffsizes.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "riff/rifbfio.h"

namespace {

uint32_t Le32(const unsigned char* b) {
  return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

bool ReadAt(int handle, int64_t at, unsigned char* buffer, uint16_t count) {
  return mmioSeek(handle, at, SEEK_SET) == at && mmioRead(handle, buffer, count) == count;
}

// Bytes outside printable ASCII become '?', so a damaged id cannot break up the message.
std::string Id(const unsigned char* b) {
  std::string id;
  for (int i = 0; i < 4; ++i) id += (b[i] >= 32 && b[i] < 127) ? static_cast<char>(b[i]) : '?';
  return id;
}

constexpr uint32_t kPlaceholder = 0xFFFFFFFFu;
// Bounds the walk: empty chunks advance it by only 8 bytes each.
constexpr int kMostChunks = 256;

}  // namespace

SizeTrouble FindSizeTrouble(int handle, int64_t length) {
  SizeTrouble trouble;
  unsigned char head[12];
  if (!ReadAt(handle, 0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
    return trouble;
  }
  const uint32_t riffSize = Le32(head + 4);
  const std::string file = "the " + std::to_string(length) + "-byte file";
  // The chunks inside, up to the first one that the file cannot hold.
  std::string chunkText;
  bool chunkPlaceholder = false;
  int64_t at = 12;
  for (int n = 0; n < kMostChunks && at + 8 <= length; ++n) {
    unsigned char chunk[8];
    if (!ReadAt(handle, at, chunk, 8)) break;
    const uint32_t size = Le32(chunk + 4);
    // Looked at before the overrun test, so compressed is set even when this chunk itself runs
    // past the end.
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 2 && at + 10 <= length) {
      unsigned char category[2];
      if (ReadAt(handle, at + 8, category, 2)) trouble.compressed = (category[0] | (category[1] << 8)) == 2;
    }
    if (at + 8 + static_cast<int64_t>(size) > length) {
      chunkPlaceholder = size == kPlaceholder;
      chunkText = "its '" + Id(chunk) + "' chunk declares " + std::to_string(size) + " bytes at offset " +
                  std::to_string(at + 8) + ", which run past the end of " + file;
      break;
    }
    // Chunks start on even offsets: a size of 5 moves on by 8 + 5 + 1 = 14.
    at += 8 + static_cast<int64_t>(size) + (size & 1);
  }
  const char* placeholder = ", as a writer that could not seek back to fill them in leaves them";
  if (riffSize == kPlaceholder && chunkPlaceholder) {
    trouble.text = std::string("its sizes are 0xFFFFFFFF") + placeholder;
  } else if (riffSize == kPlaceholder && chunkText.empty()) {
    // Reached only when no chunk overran; an overrun with an ordinary size is reported by the next
    // branch instead.
    trouble.text = std::string("its RIFF size is 0xFFFFFFFF") + placeholder;
  } else if (!chunkText.empty()) {
    trouble.text = chunkText;
  } else if (riffSize == 0 || static_cast<int64_t>(riffSize) >= length) {
    trouble.text = "its RIFF size says " + std::to_string(riffSize) + " bytes, more than " + file + " holds";
  }
  return trouble;
}

SizeTrouble FindSizeTrouble(int handle) {
  struct stat st {};
  if (::fstat(handle, &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return FindSizeTrouble(handle, st.st_size);
}
