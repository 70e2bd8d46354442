#include "riff/rezheader.h"

#include <cstring>

#include "riff/rifbytes.h"
#include "riff/waveheader.h"

namespace rezheader {

namespace {

using rif::Fourcc;

using rif::kData;
using rif::kFmt;

static_assert(kHeaderBytes == rif::HeaderBytes(rif::kCategoryCompressed));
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

bool KnownCompression(const char* text) {
  // The field need not be terminated in a foreign file.
  size_t length = 0;
  while (length < rif::kCompressionTextBytes && text[length] != 0) ++length;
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
  rif::FormatFields fields = rif::NewFormatFields(rif::kCategoryCompressed, 1, rate, static_cast<uint16_t>(bits));
  std::memcpy(fields.compression, kCompressionIds[0], std::strlen(kCompressionIds[0]));  // no silence deletion
  rif::PutHeader(fields, static_cast<uint32_t>(words * 2), out);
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
  unsigned char payload[rif::kCompressedFormatBytes];
  if (w.Read(payload, rif::kCommonFormatBytes) != rif::kCommonFormatBytes) return Fault::kFormat;
  rif::FormatFields f;
  rif::GetCommonFormatFields(payload, &f);
  fields->rate = f.rate;
  const size_t payloadBytes = rif::FormatBytes(f.category);
  if (payloadBytes == 0) return Fault::kFormat;
  const size_t rest = payloadBytes - rif::kCommonFormatBytes;
  if (w.Read(payload + rif::kCommonFormatBytes, rest) != rest) return Fault::kFormat;
  rif::GetCategoryFormatFields(payload, &f);
  fields->bits = f.bits;
  // On past the format chunk by its declared size, then the first data
  // chunk whose header ends there or later.
  w.pos = format.data + format.size + (format.size & 1);
  Chunk data{};
  if (!Find(w, &riff, kData, &data)) return Fault::kFormat;
  if (f.category != rif::kCategoryCompressed || f.channels != 1 || !KnownCompression(f.compression)) {
    return Fault::kFormat;
  }

  fields->dataOffset = static_cast<uint64_t>(data.data);
  const uint64_t held = length > fields->dataOffset ? length - fields->dataOffset : 0;
  fields->dataBytes = data.size < held ? data.size : held;
  return fields->bits >= 2 && fields->bits <= 4 ? Fault::kNone : Fault::kBits;
}

}  // namespace rezheader
