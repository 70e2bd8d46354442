// The codec's bit depths: for each, the bits of one code and how many codes
// (and so samples) one group of three words carries. Everything that asks
// which depths exist or how large a frame is reads this table.
#pragma once

#include <cstddef>
#include <cstdint>

// The rate of the codec's samples, in Hz: the encoder's input and the
// decoder's output. A depth's bytes per second follow from it.
inline constexpr uint16_t kCodecRate = 7200;

// A code group: three 16-bit words of packed codes.
inline constexpr uint16_t kGroupWords = 3;

struct BitDepth {
  uint16_t bits;           // bits per code
  uint16_t codesPerGroup;  // codes in one group of three words
  uint16_t frame;          // samples one encoder call consumes: one per code of its group
};

constexpr BitDepth MakeBitDepth(uint16_t bits) {
  const uint16_t codes = static_cast<uint16_t>(kGroupWords * 16 / bits);
  return {bits, codes, codes};
}

inline constexpr BitDepth kBitDepths[] = {MakeBitDepth(2), MakeBitDepth(3), MakeBitDepth(4)};

// The depth of bits per sample, if the codec has it.
constexpr const BitDepth* FindBitDepth(int bits) {
  for (const BitDepth& d : kBitDepths) {
    if (d.bits == bits) return &d;
  }
  return nullptr;
}

// The most samples one code group decodes to.
constexpr uint16_t LargestGroup() {
  uint16_t most = 0;
  for (const BitDepth& d : kBitDepths) most = d.codesPerGroup > most ? d.codesPerGroup : most;
  return most;
}
