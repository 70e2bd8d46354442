// Whole-block word transforms. Each may work in place.
#pragma once

#include <cstdint>

// Swaps the two bytes of each of count words.
void ByteRev(int16_t* destination, uint16_t count, const int16_t* source);
// 16-bit samples to unsigned 8-bit ones: byte i = high byte of word i + 0x80.
// Runs from the front, so destination may be the source block.
void SBConvert(uint8_t* destination, uint16_t count, const int16_t* source);
// Widens the first count bytes of buffer in place: signed byte b -> b * 256.
void BytetoWord(uint16_t count, int16_t* buffer);
// Widens the first count bytes of buffer in place: unsigned b -> (b - 0x80) * 256.
void UnSBConvert(uint16_t count, int16_t* buffer);

// Converts count words between file order (low byte first) and the host's
// order; nothing to do on a little-endian host.
void WordsFromFileOrder(int16_t* words, uint16_t count);
void WordsToFileOrder(int16_t* words, uint16_t count);
