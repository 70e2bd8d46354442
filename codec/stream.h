// Encoding and decoding a stream that arrives in pieces of any size. Each
// stream owns its codec state and holds what an incomplete piece leaves
// over (part of a frame, part of a code group) for the next call, so a
// stream cut anywhere codes as in one piece. The program's operations and
// the library's objects both run on these.
//
// Plain structs over caller-provided buffers: no allocation, no exceptions,
// nothing of the C++ runtime, so that the library can be built without it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/depths.h"
#include "codec/state.h"

// The outputs that count more inputs give when pending wait already and
// every whole `in` of them gives `out`; SIZE_MAX when more than a size_t
// holds. In two parts, so that no count overflows the sum. The encoder's
// stream and the decoder's share it (codec/encoderstream.cpp,
// codec/decoderstream.cpp).
inline size_t WholeGroupsRoom(size_t pending, size_t count, size_t in, size_t out) {
  const size_t groups = count / in + (pending + count % in) / in;
  return groups > SIZE_MAX / out ? SIZE_MAX : groups * out;
}

struct EncoderStream {
  CodecState state;
  unsigned bits;
  unsigned frame;    // samples per code group
  unsigned pending;  // samples of the next frame held in carry
  int16_t carry[LargestGroup()];
};

// Starts a new stream at a depth of kBitDepths: a fresh state, coefficients
// included.
void StartEncoderStream(EncoderStream& e, unsigned bits);
// Takes up to count samples (*used says how many) and writes whole code
// groups, three words each, to words while word_room lasts (*written says
// how many words). Samples short of a frame wait in the stream.
void EncodeStream(EncoderStream& e, const int16_t* samples, size_t count, size_t* used, uint16_t* words,
                  size_t room, size_t* written);
// The words that count more samples would give; SIZE_MAX when more than a
// size_t holds.
size_t EncoderStreamOutputRoom(const EncoderStream& e, size_t count);

struct DecoderStream {
  CodecState state;
  unsigned bits;
  unsigned group;    // samples of a whole code group
  unsigned pending;  // words of the next group held in carry
  uint16_t carry[kGroupWords - 1];
};

// Starts a new stream at a depth of kBitDepths: a fresh state, coefficients
// included, silence recognition off.
void StartDecoderStream(DecoderStream& d, unsigned bits);
// Takes up to count words (*used says how many) and writes the samples of
// whole code groups while room lasts for another group (*written says how
// many). Fewer words than a group wait in the stream.
void DecodeStream(DecoderStream& d, const uint16_t* words, size_t count, size_t* used, int16_t* samples,
                  size_t room, size_t* written);
// The samples that count more words give at most; SIZE_MAX when more than
// a size_t holds.
size_t DecoderStreamOutputRoom(const DecoderStream& d, size_t count);
