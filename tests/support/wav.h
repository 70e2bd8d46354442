// Building RIFF WAVE files byte by byte, as a writer would lay them out or
// forged the way a test needs them: little-endian fields, chunks and forms,
// format payloads, and whole files.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace testing_support {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint16_t v);
void Put32(Bytes& b, uint32_t v);
// Four characters of a chunk id or form type.
void PutTag(Bytes& b, const char* tag);
Bytes Cat(std::initializer_list<Bytes> parts);

// A chunk as a writer lays it out: id, size, data, a pad byte when odd.
Bytes Chunk(const char* id, const Bytes& data);
// A header whose size field says whatever the case needs, then data, unpadded.
Bytes ForgedChunk(const char* id, uint32_t size, const Bytes& data = {});
// A "RIFF" or "LIST" chunk with its type and sub-chunks; the size is the
// true one unless forged (forgedSize >= 0).
Bytes Form(const char* id, const char* type, const Bytes& body, int64_t forgedSize = -1);
Bytes Wave(const Bytes& body, int64_t forgedSize = -1);

// Format payloads: the 16 bytes of the common fields (category 1 is PCM, 3
// floating point), and the 59 bytes of a compressed file (category 2, a pad
// word and a 41-byte compression text, not terminated when it fills them).
Bytes PcmFormat(uint16_t bits, uint32_t rate, uint16_t channels = 1, uint16_t category = 1);
Bytes CompressedFormat(uint16_t bits, uint32_t rate, const char* id = "HALVERON;ADPCM;8");
// The 40-byte extensible form around the sub-format subCategory.
Bytes ExtensibleFormat(uint16_t subCategory, uint16_t bits, uint32_t rate, uint16_t channels = 1);

struct WavShape {
  uint16_t category = 1;               // 1 PCM, 2 compressed, 3 floating point, ...
  uint16_t channels = 1;
  uint32_t rate = 7200;
  uint16_t bits = 16;
  const char* compression = nullptr;   // the compression text that follows the common fields
  bool extensible = false;             // the 40-byte extensible format around category
  uint16_t fmtExtra = 0;               // zero bytes appended to the format payload
  uint16_t fmtCut = 0;                 // bytes cut off the end of the format payload
  bool listBeforeData = false;         // a LIST chunk between "fmt " and "data"
  uint32_t riffSize = 0;               // 0: the true size
};

// "RIFF" "WAVE" with a format chunk, the data chunk and then trailer.
Bytes MakeWav(const WavShape& shape, const Bytes& data, const Bytes& trailer = {});
// The sizes a writer that cannot seek back leaves in the header.
Bytes WithStreamSizes(Bytes wav, uint32_t riffSize, uint32_t dataSize);

}  // namespace testing_support
