// Decoder of the compressed word stream.
//
// A code group is three 16-bit words w0, w1, w2 read as one 48-bit string,
// least significant bit first; code j occupies bits b*j .. b*j+b-1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/state.h"

// Silence-marker words by bits per sample. A recognised marker and its count
// word make a silence record. This program's encoder never writes records and
// its decompress operation keeps recognition off; their decoding stays as
// part of the codec's full interface, for streams made elsewhere, kept and
// tested.
inline constexpr uint16_t SLMARK2 = 0x13ec;
inline constexpr uint16_t SLMARK3 = 0x23de;
inline constexpr uint16_t SLMARK4 = 0xc11c;

// Decodes one code given by its step multiplier M and level L on s; returns
// the output sample.
int16_t DecodeOne(CodecState& s, int16_t M, int16_t L);

// Decodes at most one code group of bitsPerSample (2, 3 or 4) bits per code
// on s. The caller always passes the next three unconsumed words. Result:
// samples written to out in the high half, words consumed (1..3) in the low
// half. out has room for 24, 16 or 12 samples.
uint32_t DecodeGroup(CodecState& s, unsigned bitsPerSample, uint16_t word0, uint16_t word1, uint16_t word2,
                     int16_t* out);

// Decodes groups whole code groups, three words each, on s as DecodeGroup
// would one after another, but none of them is read as a silence record:
// for a state that does not recognise markers (or runs the caller has found
// free of marker words) with no count word pending. out has room for groups
// times 24, 16 or 12 samples.
void DecodeGroups(CodecState& s, unsigned bitsPerSample, const uint16_t* words, size_t groups, int16_t* out);
