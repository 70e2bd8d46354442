#include "driver/transforms.h"

#include <bit>

namespace {

int16_t Swap(int16_t w) {
  const uint16_t u = static_cast<uint16_t>(w);
  return static_cast<int16_t>(static_cast<uint16_t>((u << 8) | (u >> 8)));
}

}  // namespace

void ByteRev(int16_t* destination, uint16_t count, const int16_t* source) {
  for (uint16_t i = 0; i < count; ++i) destination[i] = Swap(source[i]);
}

void SBConvert(uint8_t* destination, uint16_t count, const int16_t* source) {
  for (uint16_t i = 0; i < count; ++i) {
    const int16_t w = source[i];  // read before the byte store can touch it
    destination[i] = static_cast<uint8_t>((static_cast<uint16_t>(w) >> 8) + 0x80);
  }
}

// Both widenings run from the last element down, so the bytes at the start
// of the buffer are read before the wider words overwrite them.
void BytetoWord(uint16_t count, int16_t* buffer) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(buffer);
  for (uint16_t i = count; i-- > 0;) {
    const int8_t b = static_cast<int8_t>(bytes[i]);
    buffer[i] = static_cast<int16_t>(b * 256);
  }
}

void UnSBConvert(uint16_t count, int16_t* buffer) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(buffer);
  for (uint16_t i = count; i-- > 0;) {
    const int b = bytes[i];
    buffer[i] = static_cast<int16_t>((b - 0x80) * 256);
  }
}

void WordsFromFileOrder(int16_t* words, uint16_t count) {
  if constexpr (std::endian::native == std::endian::big) ByteRev(words, count, words);
  (void)words;
  (void)count;
}

void WordsToFileOrder(int16_t* words, uint16_t count) { WordsFromFileOrder(words, count); }
