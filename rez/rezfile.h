// The two RIFF WAVE forms the front ends write and read, byte for byte as
// the classic program makes them, from the headers the RIFF library writes
// in memory:
//   REZ RIFF  format category 2, an 88-byte header, then the compressed
//             words; written and read by the library's own header calls, so
//             that the front ends take exactly the files the program takes;
//   PCM WAV   mono 16-bit samples, a 44-byte header.
// Sizes are those of a complete file; a writer fills them in once the data
// is known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/depths.h"
#include "riff/pcmheader.h"
#include "vctool/vctool.h"

namespace rez {

inline constexpr size_t kRezHeaderBytes = VCTOOL_REZ_HEADER_SIZE;
inline constexpr size_t kWavHeaderBytes = pcmheader::kHeaderBytes;

// The header of an REZ RIFF file holding dataBytes of words; false when a
// RIFF file cannot hold that many.
bool RezRiffHeader(int bits, uint64_t dataBytes, std::vector<uint8_t>* header);
// The header of a mono 16-bit PCM WAV file at rate holding dataBytes; false
// when a RIFF file cannot hold that many.
bool PcmWavHeader(uint32_t rate, uint64_t dataBytes, std::vector<uint8_t>* header);

// Where the words of an REZ RIFF file lie, as its header says.
struct RezRiffLayout {
  int bits = 0;              // 2, 3 or 4
  uint64_t dataOffset = 0;   // first byte of the data chunk's payload
  uint64_t dataBytes = 0;    // bytes of whole words, never past the end of the file
};

// Reads the header of an REZ RIFF file from all of its bytes (its sizes are
// checked against its length). False with *why saying what is wrong when it
// is not an REZ RIFF file the classic program decompresses.
bool ParseRezRiff(const uint8_t* bytes, size_t count, RezRiffLayout* layout, std::string* why);

}  // namespace rez
