/*
 * Checks the sample format conversions on blocks small enough to work out by hand: words narrowed
 * to bytes, bytes widened to words, and words with their bytes swapped. Nearly all the calls use
 * one buffer as both source and destination, so the results also depend on a routine reading each
 * element before it overwrites it.
 */
#include "driver/transforms.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct SbCase {
  uint16_t word;
  uint8_t byte;
};

TEST(Transforms, SBConvertTakesHighBytePlus0x80InPlace) {
  // The sum keeps 8 bits: 0x12 + 0x80 = 0x92, while 0x80 + 0x80 wraps to 0x00. The low byte is
  // dropped without rounding, so 0x00FF gives the same 0x80 as 0x0000.
  const SbCase cases[] = {{0x7FFF, 0xFF}, {0x8000, 0x00}, {0x0000, 0x80}, {0x00FF, 0x80}, {0xFF00, 0x7F}, {0x1234, 0x92}};
  int16_t block[6];
  for (int i = 0; i < 6; ++i) block[i] = static_cast<int16_t>(cases[i].word);
  SBConvert(reinterpret_cast<uint8_t*>(block), 6, block);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(block);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bytes[i], cases[i].byte) << i;
}

TEST(Transforms, WideningsRunInPlaceFromTheBack) {
  // The five bytes fill the first half of the buffer. Word 0 covers bytes 0 and 1, so widening
  // from the front would destroy byte 1 before it was read.
  const uint8_t raw[] = {0x80, 0x00, 0xFF, 0x7F, 0x01};
  const int16_t unsignedWords[] = {0x0000, -32768, 0x7F00, -256, -32512};
  const int16_t signedWords[] = {-32768, 0x0000, -256, 0x7F00, 0x0100};
  int16_t buffer[5];
  std::memcpy(buffer, raw, sizeof raw);
  UnSBConvert(5, buffer);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(buffer[i], unsignedWords[i]) << i;
  // The first widening overwrote the raw bytes, so they are loaded again.
  std::memcpy(buffer, raw, sizeof raw);
  BytetoWord(5, buffer);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(buffer[i], signedWords[i]) << i;
}

TEST(Transforms, ByteRevSwapsEachWordInPlaceOrCopying) {
  int16_t words[] = {0x1234, -2, 0x00FF};
  int16_t copy[3];
  // The copying call has to come first, while words still holds the original values.
  ByteRev(copy, 3, words);
  ByteRev(words, 3, words);
  const int16_t expected[] = {0x3412, static_cast<int16_t>(0xFEFF), static_cast<int16_t>(0xFF00)};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(words[i], expected[i]);
    EXPECT_EQ(copy[i], expected[i]);
  }
}

TEST(Transforms, SwapThenSbTakesTheFormerLowByte) {
  // The swap gives 0xF012, whose high byte is the former low byte; 0xF0 + 0x80 then wraps to 0x70.
  int16_t block[] = {0x12F0};
  ByteRev(block, 1, block);
  SBConvert(reinterpret_cast<uint8_t*>(block), 1, block);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(block)[0], static_cast<uint8_t>(0xF0 + 0x80));
}

}  // namespace
