// The encoder's stream of codec/stream.h.
#include "codec/stream.h"

#include <cstring>

#include "codec/encoder.h"

// bits must be 2, 3 or 4: FindBitDepth returns null for other depths, and its result is
// dereferenced here.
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
      // Whole frames straight from the caller's buffer, in one run.
      const size_t fit = (room - out) / kGroupWords;
      // At three bits, 40 samples with room for 9 words give the smaller of 2 and 3 frames. The 8
      // samples left over go to the carry on the next pass.
      const size_t frames = left / e.frame < fit ? left / e.frame : fit;
      if (frames == 0) break;
      out += EncodeFrames(e.state, e.bits, samples + in, frames, words + out);
      in += frames * e.frame;
      continue;
    }
    if (left == 0) break;
    const size_t short_of_frame = e.frame - e.pending;
    const size_t take = short_of_frame < left ? short_of_frame : left;
    const bool completes = take == short_of_frame;
    // The room is checked before anything is copied, so a full output leaves these samples unused
    // and the carry short of a whole frame. The caller can offer them again once it has space.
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
