// The two RIFF WAVE forms the front ends write and read, byte for byte as
// the classic program makes them:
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

namespace rez {

inline constexpr size_t kRezHeaderBytes = 88;
inline constexpr size_t kWavHeaderBytes = 44;
inline constexpr int kCodecRate = 7200;

// The header of an REZ RIFF file holding dataBytes of words.
std::vector<uint8_t> RezRiffHeader(int bits, uint32_t dataBytes);
// The header of a mono 16-bit PCM WAV file at rate holding dataBytes.
std::vector<uint8_t> PcmWavHeader(uint32_t rate, uint32_t dataBytes);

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
