// The REZ RIFF header in memory: written byte for byte as the voice-file
// library writes it when the program compresses into a RIFF destination,
// and read by the rules the program applies when it decompresses a RIFF
// source. No file, no allocation, no printing: the C API hands both to
// players that hold their prompts in memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rezheader {

// RIFF header (12), format chunk header (8), 59 bytes of format fields and
// their pad byte, data chunk header (8).
inline constexpr size_t kHeaderBytes = 88;
// The most words whose file keeps its RIFF size within 32 bits.
inline constexpr uint64_t kMostWords = (0xFFFFFFFFull - (kHeaderBytes - 8)) / 2;

enum class Fault {
  kNone,
  kBits,      // bits per sample other than 2, 3 or 4
  kRate,      // a rate the 16-bit setting cannot hold, or 0
  kTooLarge,  // more words than a RIFF file can hold
  kFormat,    // not an REZ RIFF file the program decompresses
};

// Writes the header of a file holding words compressed words at bits per
// sample, declaring rate; out holds kHeaderBytes.
Fault Write(unsigned char* out, int bits, uint64_t words, uint32_t rate);

struct Fields {
  int bits;              // as the file declares them; checked only by Parse's result
  uint32_t rate;         // as declared; the program takes any
  uint64_t dataOffset;   // first byte of the words
  uint64_t dataBytes;    // the data chunk's bytes that the file holds: its size, cut at the end
};

// Reads the header of the file whose bytes are file[0 .. length): kNone
// when the program decompresses it, kBits when it is an REZ RIFF file of a
// depth the decoder lacks, kFormat for anything else (the fields then hold
// what was read). The walk is the voice-file library's: a RIFF chunk of
// form WAVE, its first "fmt " chunk, and the first "data" chunk behind that,
// every size checked against the file; format 2, one channel, and one of the
// program's two compression texts.
Fault Parse(const unsigned char* file, size_t length, Fields* fields);

}  // namespace rezheader
