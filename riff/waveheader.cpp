/*
 * Converts a voice file's format fields to header bytes and back, at fixed offsets in
 * caller-supplied buffers. Writing goes through PutHeader, which places PutFormatFields's payload
 * between the RIFF and data chunk headers. Reading takes two calls, common fields first, because
 * the category they yield decides what else the payload holds.
 */
#include "riff/waveheader.h"

#include <cstring>

#include "riff/rifbytes.h"

namespace rif {

namespace {

constexpr size_t kRiffHeaderBytes = 12;   // "RIFF", its size, "WAVE"
constexpr size_t kChunkHeaderBytes = 8;   // id and size
// Ties these constants to the literal 12 and 8 in HeaderBytes; PCM's even payload adds no pad.
static_assert(HeaderBytes(kCategoryPcm) == kRiffHeaderBytes + 2 * kChunkHeaderBytes + kPcmFormatBytes);

}  // namespace

FormatFields NewFormatFields(uint16_t category, uint16_t channels, uint32_t rate, uint16_t bits) {
  FormatFields f;
  f.category = category;
  f.channels = channels;
  f.rate = rate;
  // 7200 Hz at 3 bits gives 21600 / 8 = 2700.
  f.averageBytesPerSecond = rate * bits / 8u;
  f.blockAlignment = static_cast<uint16_t>((bits + 7u) / 8u * channels);
  f.bits = bits;
  return f;
}

size_t PutFormatFields(const FormatFields& f, unsigned char* out) {
  const size_t length = FormatBytes(f.category);
  if (length == 0) return 0;
  // Built at full length, then cut to the category's, so PCM touches only 16 bytes of out.
  unsigned char payload[kCompressedFormatBytes];
  Put16(payload, f.category);
  Put16(payload + 2, f.channels);
  Put32(payload + 4, f.rate);
  Put32(payload + 8, f.averageBytesPerSecond);
  Put16(payload + 12, f.blockAlignment);
  Put16(payload + 14, f.bits);
  Put16(payload + 16, f.silenceDeletion);
  std::memcpy(payload + 18, f.compression, kCompressionTextBytes);
  std::memcpy(out, payload, length);
  return length;
}

void GetCommonFormatFields(const unsigned char* in, FormatFields* f) {
  f->category = Get16(in);
  f->channels = Get16(in + 2);
  f->rate = Get32(in + 4);
  f->averageBytesPerSecond = Get32(in + 8);
  f->blockAlignment = Get16(in + 12);
}

// For PCM, silenceDeletion and compression keep their previous values.
void GetCategoryFormatFields(const unsigned char* in, FormatFields* f) {
  f->bits = Get16(in + 14);
  if (f->category != kCategoryCompressed) return;
  f->silenceDeletion = Get16(in + 16);
  // Copied raw, so the text may lack its terminating zero.
  std::memcpy(f->compression, in + 18, kCompressionTextBytes);
}

bool FitsRiffSize(uint16_t category, uint64_t dataBytes) {
  const size_t header = HeaderBytes(category);
  // Summed in 64 bits, so a total just past 32 bits doesn't wrap.
  return header != 0 && header - kChunkHeaderBytes + dataBytes + (dataBytes & 1) <= static_cast<uint64_t>(kMaxField);
}

size_t PutHeader(const FormatFields& fields, uint32_t dataBytes, unsigned char* out) {
  const size_t length = HeaderBytes(fields.category);
  if (length == 0) return 0;
  const size_t format = FormatBytes(fields.category);
  Put32(out, kRiff);
  // Five bytes of PCM data give 36 + 5 + 1 = 42.
  Put32(out + 4, static_cast<uint32_t>(length - kChunkHeaderBytes) + dataBytes + (dataBytes & 1));
  Put32(out + 8, kWave);
  unsigned char* chunk = out + kRiffHeaderBytes;
  Put32(chunk, kFmt);
  Put32(chunk + 4, static_cast<uint32_t>(format));
  PutFormatFields(fields, chunk + kChunkHeaderBytes);
  chunk += kChunkHeaderBytes + format;
  // The 59-byte payload ends at offset 79; the pad moves the data chunk to 80, while the format
  // chunk's size stays 59.
  if (format & 1) *chunk++ = 0;
  Put32(chunk, kData);
  Put32(chunk + 4, dataBytes);
  return length;
}

}  // namespace rif
