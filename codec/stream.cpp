#include "codec/stream.h"

#include <cstring>

#include "codec/decoder.h"
#include "codec/encoder.h"

namespace {

// The outputs that count more inputs give when pending wait already and
// every whole `in` of them gives `out`; SIZE_MAX when more than a size_t
// holds. In two parts, so that no count overflows the sum.
size_t WholeGroupsRoom(size_t pending, size_t count, size_t in, size_t out) {
  const size_t groups = count / in + (pending + count % in) / in;
  return groups > SIZE_MAX / out ? SIZE_MAX : groups * out;
}

}  // namespace

void StartEncoderStream(EncoderStream& e, unsigned bits) {
  e.state = CodecState{};
  PrepareEncoder(e.state, static_cast<int16_t>(bits));
  e.bits = bits;
  e.frame = FindBitDepth(static_cast<int>(bits))->frame;
  e.pending = 0;
}

void EncodeStream(EncoderStream& e, const int16_t* samples, size_t count, size_t* used, uint16_t* words,
                  size_t room, size_t* written) {
  size_t in = 0;
  size_t out = 0;
  for (;;) {
    const size_t left = count - in;
    if (e.pending == 0 && left >= e.frame) {
      // Whole frames straight from the caller's buffer.
      if (room - out < kGroupWords) break;
      EncodeFrame(e.state, e.bits, samples + in, words + out);
      in += e.frame;
      out += kGroupWords;
      continue;
    }
    if (left == 0) break;
    const size_t short_of_frame = e.frame - e.pending;
    const size_t take = short_of_frame < left ? short_of_frame : left;
    const bool completes = take == short_of_frame;
    if (completes && room - out < kGroupWords) break;
    std::memcpy(e.carry + e.pending, samples + in, take * sizeof(int16_t));
    e.pending += static_cast<unsigned>(take);
    in += take;
    if (completes) {
      EncodeFrame(e.state, e.bits, e.carry, words + out);
      out += kGroupWords;
      e.pending = 0;
    }
  }
  *used = in;
  *written = out;
}

size_t EncoderStreamOutputRoom(const EncoderStream& e, size_t count) {
  return WholeGroupsRoom(e.pending, count, e.frame, kGroupWords);
}

void StartDecoderStream(DecoderStream& d, unsigned bits) {
  d.state = CodecState{};
  PrepareDecoder(d.state, 0, static_cast<int16_t>(bits), SLDUMMY);
  d.bits = bits;
  d.group = FindBitDepth(static_cast<int>(bits))->codesPerGroup;
  d.pending = 0;
}

void DecodeStream(DecoderStream& d, const uint16_t* words, size_t count, size_t* used, int16_t* samples,
                  size_t room, size_t* written) {
  size_t in = 0;
  size_t out = 0;
  for (;;) {
    const size_t left = count - in;
    if (d.pending + left < kGroupWords) {
      // Too few for a group: they wait for the next call. (No words may
      // come with a null pointer, which memcpy must not see.)
      if (left != 0) std::memcpy(d.carry + d.pending, words + in, left * sizeof(uint16_t));
      d.pending += static_cast<unsigned>(left);
      in = count;
      break;
    }
    if (room - out < d.group) break;
    // The decoder always sees the next three words, though a silence record
    // may consume fewer.
    uint16_t w[kGroupWords];
    std::memcpy(w, d.carry, d.pending * sizeof(uint16_t));
    std::memcpy(w + d.pending, words + in, (kGroupWords - d.pending) * sizeof(uint16_t));
    const uint32_t r = DecodeGroup(d.state, d.bits, w[0], w[1], w[2], samples + out);
    out += r >> 16;
    const unsigned consumed = r & 0xffff;
    const unsigned fromCarry = consumed < d.pending ? consumed : d.pending;
    if (fromCarry < d.pending) std::memmove(d.carry, d.carry + fromCarry, (d.pending - fromCarry) * sizeof(uint16_t));
    d.pending -= fromCarry;
    in += consumed - fromCarry;
  }
  *used = in;
  *written = out;
}

size_t DecoderStreamOutputRoom(const DecoderStream& d, size_t count) {
  return WholeGroupsRoom(d.pending, count, kGroupWords, d.group);
}
