#include "riff/rezheader.h"

#include <cstring>

#include "riff/rifbytes.h"

namespace rezheader {

namespace {

using rif::Fourcc;

constexpr uint32_t kFmt = Fourcc('f', 'm', 't', ' ');
constexpr uint32_t kData = Fourcc('d', 'a', 't', 'a');
constexpr uint16_t kCategoryPcm = 1;
constexpr uint16_t kCategoryRez = 2;
constexpr uint32_t kFormatBytes = 59;  // category up to the compression text
constexpr size_t kCommonFields = 14;   // category up to block alignment
constexpr size_t kPcmFields = 16;
constexpr size_t kCompressionField = 41;
// The text the program writes, and the older one it reads too.
constexpr const char* kCompressionIds[] = {"HALVERON;ADPCM;8", "Halveron ADPCM 1991;8"};

bool IsForm(uint32_t id) { return id == rif::kRiff || id == rif::kList; }

// The file as the voice-file library sees it through a read-only handle:
// reads stop at the end, seeks may go past it.
struct Walk {
  const unsigned char* file;
  int64_t length;
  int64_t pos;

  size_t Read(unsigned char* to, size_t n) {
    const int64_t left = pos < length ? length - pos : 0;
    const size_t got = static_cast<int64_t>(n) < left ? n : static_cast<size_t>(left);
    if (got != 0) std::memcpy(to, file + pos, got);
    pos += static_cast<int64_t>(got);
    return got;
  }
};

struct Chunk {
  uint32_t size;
  int64_t data;  // offset of the data (of the form type, for a RIFF chunk)
};

// The search of the library's descent for a RIFF chunk of form WAVE from
// the current position, or for a chunk id inside parent. A chunk matches
// only when its header ends at or past the position the search began at.
bool Find(Walk& w, const Chunk* parent, uint32_t wanted, Chunk* found) {
  const int64_t start = w.pos;
  int64_t pos = start;
  int64_t limit = 0x7FFFFFFF;
  if (parent != nullptr) {
    pos = parent->data + 4;
    w.pos = pos;
    limit = parent->data + parent->size;
  }
  const size_t headerBytes = parent == nullptr ? 12 : 8;
  const int64_t typeBytes = static_cast<int64_t>(headerBytes) - 8;
  for (;;) {
    unsigned char header[12];
    if (w.Read(header, headerBytes) != headerBytes) return false;
    const uint32_t id = rif::Get32(header);
    const uint32_t size = rif::Get32(header + 4);
    if ((size == 0 && IsForm(id)) || size >= w.length) return false;
    const int64_t end = pos + static_cast<int64_t>(headerBytes);
    const bool match = parent == nullptr ? id == rif::kRiff && rif::Get32(header + 8) == wanted : id == wanted;
    if (end >= start && match) {
      if (end - typeBytes > rif::kMaxField) return false;
      found->size = size;
      found->data = end - typeBytes;
      return true;
    }
    const int64_t next = end + size + (size & 1) - typeBytes;
    if (next >= limit || next + 8 > w.length) return false;
    pos = next;
    w.pos = next;
  }
}

bool KnownCompression(const unsigned char* text) {
  // The field need not be terminated in a foreign file.
  size_t length = 0;
  while (length < kCompressionField && text[length] != 0) ++length;
  for (const char* id : kCompressionIds) {
    if (std::strlen(id) == length && std::memcmp(id, text, length) == 0) return true;
  }
  return false;
}

}  // namespace

Fault Write(unsigned char* out, int bits, uint64_t words, uint32_t rate) {
  if (bits < 2 || bits > 4) return Fault::kBits;
  if (rate == 0 || rate > 0xFFFF) return Fault::kRate;
  if (words > kMostWords) return Fault::kTooLarge;
  const uint32_t dataBytes = static_cast<uint32_t>(words * 2);
  std::memset(out, 0, kHeaderBytes);
  rif::Put32(out, rif::kRiff);
  rif::Put32(out + 4, static_cast<uint32_t>(kHeaderBytes - 8) + dataBytes);
  rif::Put32(out + 8, rif::kWave);
  rif::Put32(out + 12, kFmt);
  rif::Put32(out + 16, kFormatBytes);
  unsigned char* f = out + 20;
  rif::Put16(f, kCategoryRez);
  rif::Put16(f + 2, 1);                                            // channels
  rif::Put32(f + 4, rate);
  rif::Put32(f + 8, rate * static_cast<uint32_t>(bits) / 8u);     // bytes per second, as the library computes them
  rif::Put16(f + 12, 1);                                           // block alignment: one byte per sample, rounded up
  rif::Put16(f + 14, static_cast<uint16_t>(bits));
  rif::Put16(f + 16, 0);                                           // no silence deletion
  std::memcpy(f + 18, kCompressionIds[0], std::strlen(kCompressionIds[0]));
  // f + 59 is the format chunk's pad byte, left 0.
  rif::Put32(out + 80, kData);
  rif::Put32(out + 84, dataBytes);
  return Fault::kNone;
}

Fault Parse(const unsigned char* file, size_t length, Fields* fields) {
  *fields = Fields{0, 0, 0, 0};
  if (file == nullptr || length == 0) return Fault::kFormat;
  Walk w{file, static_cast<int64_t>(length), 0};
  Chunk riff{};
  Chunk format{};
  if (!Find(w, nullptr, rif::kWave, &riff) || !Find(w, &riff, kFmt, &format)) return Fault::kFormat;

  // The fields take 16 or 59 bytes whatever the chunk's size says: those of
  // a shorter chunk come from the bytes behind it.
  unsigned char f[kFormatBytes];
  if (w.Read(f, kCommonFields) != kCommonFields) return Fault::kFormat;
  const uint16_t category = rif::Get16(f);
  const uint16_t channels = rif::Get16(f + 2);
  fields->rate = rif::Get32(f + 4);
  if (category != kCategoryPcm && category != kCategoryRez) return Fault::kFormat;
  const size_t rest = (category == kCategoryPcm ? kPcmFields : kFormatBytes) - kCommonFields;
  if (w.Read(f + kCommonFields, rest) != rest) return Fault::kFormat;
  fields->bits = rif::Get16(f + 14);
  // On past the format chunk by its declared size, then the first data
  // chunk whose header ends there or later.
  w.pos = format.data + format.size + (format.size & 1);
  Chunk data{};
  if (!Find(w, &riff, kData, &data)) return Fault::kFormat;
  if (category != kCategoryRez || channels != 1 || !KnownCompression(f + 18)) return Fault::kFormat;

  fields->dataOffset = static_cast<uint64_t>(data.data);
  const uint64_t held = length > fields->dataOffset ? length - fields->dataOffset : 0;
  fields->dataBytes = data.size < held ? data.size : held;
  return fields->bits >= 2 && fields->bits <= 4 ? Fault::kNone : Fault::kBits;
}

}  // namespace rezheader
