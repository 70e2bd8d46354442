// The decoder's stream of codec/stream.h.
#include "codec/stream.h"

#include <cstring>

#include "codec/decoder.h"

namespace {

uint16_t MarkerOf(unsigned bits) { return bits == 2 ? SLMARK2 : (bits == 3 ? SLMARK3 : SLMARK4); }

// The groups of words before the first that holds the marker word.
size_t GroupsBeforeMarker(const uint16_t* words, size_t groups, uint16_t mark) {
  for (size_t w = 0; w < groups * kGroupWords; ++w) {
    if (words[w] == mark) return w / kGroupWords;
  }
  return groups;
}

}  // namespace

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
    if (d.pending == 0 && !d.state.SLPENDING) {
      // Whole groups straight from the words in one run, up to the first
      // group that holds a marker word when markers are recognised.
      size_t groups = left / kGroupWords;
      if (groups > (room - out) / d.group) groups = (room - out) / d.group;
      if (d.state.SLENABLE) groups = GroupsBeforeMarker(words + in, groups, MarkerOf(d.bits));
      if (groups != 0) {
        DecodeGroups(d.state, d.bits, words + in, groups, samples + out);
        in += groups * kGroupWords;
        out += groups * d.group;
        continue;
      }
    }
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
