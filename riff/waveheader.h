// A voice file's header in memory: the fields of its "fmt " chunk, and the
// whole header a new file begins with, byte for byte as the voice-file
// library lays it out. Every writer of a RIFF WAVE file here takes its
// format from this one place, and every reader its fields. No file, no
// allocation.
//
// The fields from the category to the compression text, little-endian and
// in this order, are the format chunk's payload: its first 16 bytes for PCM,
// all 59 for compressed words.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rif {

inline constexpr uint16_t kCategoryPcm = 1;
inline constexpr uint16_t kCategoryCompressed = 2;

inline constexpr size_t kCommonFormatBytes = 14;  // category up to block alignment
inline constexpr size_t kPcmFormatBytes = 16;     // the common fields and the bits
inline constexpr size_t kCompressedFormatBytes = 59;
inline constexpr size_t kCompressionTextBytes = 41;

// The payload's length for a category: 16, 59, or 0 for a category no voice
// file has.
constexpr size_t FormatBytes(uint16_t category) {
  return category == kCategoryPcm ? kPcmFormatBytes : category == kCategoryCompressed ? kCompressedFormatBytes : 0;
}

struct FormatFields {
  uint16_t category = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint32_t averageBytesPerSecond = 0;
  uint16_t blockAlignment = 0;
  uint16_t bits = 0;
  uint16_t silenceDeletion = 0;                  // compressed words only
  char compression[kCompressionTextBytes] = {};  // compressed words only: a NUL-terminated text
};

// The fields of a new file, the two derived ones computed as every writer
// computes them: bytes per second, rate x bits / 8 in unsigned 32-bit
// arithmetic, rounded down, whatever the channels; and the bytes of one
// frame, the bits rounded up to whole bytes, times the channels. Silence
// deletion and compression text start empty.
FormatFields NewFormatFields(uint16_t category, uint16_t channels, uint32_t rate, uint16_t bits);

// Writes the payload of fields' category into out (room for
// FormatBytes(category)); returns its length, 0 for an unknown category.
size_t PutFormatFields(const FormatFields& fields, unsigned char* out);

// Reads the common fields from in (kCommonFormatBytes of them).
void GetCommonFormatFields(const unsigned char* in, FormatFields* fields);
// Reads the rest of the payload of fields->category, which the common
// fields gave, from in (FormatBytes(category) bytes from the payload's
// start): the bits, and for compressed words the silence deletion and the
// compression text.
void GetCategoryFormatFields(const unsigned char* in, FormatFields* fields);

// The header of a new file of a category: RIFF header (12), format chunk
// header (8), the payload and its pad byte when odd, data chunk header (8):
// 44 bytes for PCM, 88 for compressed words; 0 for an unknown category.
constexpr size_t HeaderBytes(uint16_t category) {
  const size_t format = FormatBytes(category);
  return format == 0 ? 0 : 12 + 8 + format + (format & 1) + 8;
}

// Writes the header of a file holding dataBytes of data (HeaderBytes of the
// category) into out and returns its length, 0 for an unknown category. The
// RIFF size counts the pad byte that follows odd data; the caller checks
// that it fits in 32 bits (FitsRiffSize) and writes the pad byte.
size_t PutHeader(const FormatFields& fields, uint32_t dataBytes, unsigned char* out);

// Whether a file of the category with dataBytes of data keeps its RIFF size
// within 32 bits.
bool FitsRiffSize(uint16_t category, uint64_t dataBytes);

}  // namespace rif
