/*
 * Files are built from the inside out: the Put functions append fields, the format functions make
 * payloads, Chunk and Form wrap them with a header, and MakeWav joins the pieces. Sizes are
 * computed from the finished contents, so any change to a payload must come before it is wrapped.
 */
#include "tests/support/wav.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace testing_support {

void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

// Exactly four characters are read, so short ids need their padding space, as in "fmt ".
void PutTag(Bytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Chunk(const char* id, const Bytes& data) {
  Bytes b;
  PutTag(b, id);
  Put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  // The pad byte is not counted in the size field: 3 data bytes give a size of 3 and a chunk of 12
  // bytes.
  if (data.size() & 1) b.push_back(0);
  return b;
}

Bytes ForgedChunk(const char* id, uint32_t size, const Bytes& data) {
  Bytes b;
  PutTag(b, id);
  Put32(b, size);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes Form(const char* id, const char* type, const Bytes& body, int64_t forgedSize) {
  Bytes b;
  PutTag(b, id);
  // The size covers the 4-byte type and the body but not the 8 bytes of id and size: a body of 24
  // bytes gives 28.
  Put32(b, forgedSize >= 0 ? static_cast<uint32_t>(forgedSize) : static_cast<uint32_t>(body.size() + 4));
  PutTag(b, type);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Bytes Wave(const Bytes& body, int64_t forgedSize) { return Form("RIFF", "WAVE", body, forgedSize); }

Bytes PcmFormat(uint16_t bits, uint32_t rate, uint16_t channels, uint16_t category) {
  Bytes b;
  Put16(b, category);
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, rate * bits * channels / 8);
  // The block size rounds a sample up to whole bytes, while the byte rate above uses the bare bit
  // count: 4-bit mono at 7200 Hz gives a block of 1 and 3600 bytes a second.
  Put16(b, static_cast<uint16_t>((bits + 7) / 8 * channels));
  Put16(b, bits);
  return b;
}

Bytes CompressedFormat(uint16_t bits, uint32_t rate, const char* id) {
  Bytes b = PcmFormat(bits, rate, 1, 2);
  Put16(b, 0);
  char text[41] = {};
  std::memcpy(text, id, std::min(std::strlen(id), sizeof text));
  b.insert(b.end(), text, text + sizeof text);
  return b;
}

Bytes ExtensibleFormat(uint16_t subCategory, uint16_t bits, uint32_t rate, uint16_t channels) {
  Bytes b = PcmFormat(bits, rate, channels, 0xFFFE);
  Put16(b, 22);    // extension size
  Put16(b, bits);  // valid bits
  // The speaker mask: front centre for mono, otherwise front left and right.
  Put32(b, channels == 1 ? 0x4 : 0x3);
  // The sub-format GUID: the category, then the fixed tail.
  Put16(b, subCategory);
  b.insert(b.end(), {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
  return b;
}

Bytes MakeWav(const WavShape& s, const Bytes& data, const Bytes& trailer) {
  Bytes fmt = s.extensible ? ExtensibleFormat(s.category, s.bits, s.rate, s.channels)
                           : PcmFormat(s.bits, s.rate, s.channels, s.category);
  if (s.compression) {
    Put16(fmt, 0);
    char text[41] = {};
    // At most 40 characters are copied, so this text always ends in a zero, unlike the one
    // CompressedFormat can fill completely.
    std::strncpy(text, s.compression, 40);
    fmt.insert(fmt.end(), text, text + 41);
  }
  fmt.insert(fmt.end(), s.fmtExtra, 0);
  // The cut follows the padding and is capped at the payload's length. Both come before Chunk, so
  // the size field states the altered length: 16 bytes with a cut of 2 are declared as 14.
  fmt.erase(fmt.end() - std::min<std::ptrdiff_t>(s.fmtCut, static_cast<std::ptrdiff_t>(fmt.size())), fmt.end());
  Bytes body = Chunk("fmt ", fmt);
  if (s.listBeforeData) body = Cat({body, Form("LIST", "INFO", {'I', 'C', 'M', 'T', 0, 0})});
  body = Cat({body, Chunk("data", data), trailer});
  return Wave(body, s.riffSize ? static_cast<int64_t>(s.riffSize) : -1);
}

// The first "data" in the bytes is taken for the chunk id, so the file must contain one and
// nothing before it may spell the same word.
Bytes WithStreamSizes(Bytes wav, uint32_t riffSize, uint32_t dataSize) {
  const std::string bytes(wav.begin(), wav.end());
  const size_t data = bytes.find("data");
  for (int i = 0; i < 4; ++i) {
    wav[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
    wav[data + 4 + i] = static_cast<uint8_t>(dataSize >> (8 * i));
  }
  return wav;
}

}  // namespace testing_support
