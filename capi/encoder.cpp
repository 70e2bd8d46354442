// The C API's encoder: one codec stream (codec/stream.h) of its own, the
// same carry-over code the program's operations run on.
#include "vctool/vctool.h"

#include "capi/handles.h"
#include "capi/objects.h"
#include "codec/depths.h"
#include "codec/stream.h"

using namespace capi;

namespace {

// The depth must already be one that FindBitDepth knows, as both init and create ensure; the cast
// relies on it.
void StartEncoder(vctool_encoder& e, int bits) {
  e.kind = kEncoderKind;
  StartEncoderStream(e.stream, static_cast<unsigned>(bits));
}

}  // namespace

size_t vctool_encoder_get_size(void) { return sizeof(vctool_encoder); }

vctool_status vctool_encoder_init(void* memory, size_t size, int bits_per_sample, vctool_encoder** encoder) {
  if (const vctool_status s = CallersMemory(memory, size, encoder); s != VCTOOL_OK) return s;
  if (FindBitDepth(bits_per_sample) == nullptr) return VCTOOL_ERROR_BITS;
  return InitIn(memory, encoder, [=](vctool_encoder& e) { StartEncoder(e, bits_per_sample); });
}

// Clears the caller's pointer first, so it is null if the depth is then refused.
vctool_status vctool_encoder_create(int bits_per_sample, vctool_encoder** encoder) {
  if (encoder == nullptr) return VCTOOL_ERROR_NULL;
  *encoder = nullptr;
  if (FindBitDepth(bits_per_sample) == nullptr) return VCTOOL_ERROR_BITS;
  return CreateIn(encoder, [=](vctool_encoder& e) { StartEncoder(e, bits_per_sample); });
}

void vctool_encoder_destroy(vctool_encoder* encoder) {
  if (Is(encoder, kEncoderKind)) FreeObject(encoder);
}

// The depth is taken from the running stream, so the caller need not give it again. Samples held
// for an unfinished frame do not go into any output.
vctool_status vctool_encoder_reset(vctool_encoder* encoder) {
  if (!Is(encoder, kEncoderKind)) return HandleStatus(encoder);
  // A new state, coefficients included: a reset starts a new stream.
  StartEncoderStream(encoder->stream, encoder->stream.bits);
  return VCTOOL_OK;
}

// Samples that do not fill a frame are held in the stream for the next call, so at the end of the
// input vctool_encoder_finish must deal with the rest.
vctool_status vctool_encoder_process(vctool_encoder* encoder, const int16_t* samples, size_t sample_count,
                                     size_t* samples_used, uint16_t* words, size_t word_room,
                                     size_t* words_written) {
  if (!Is(encoder, kEncoderKind)) return HandleStatus(encoder);
  if (!BlockPointersGiven(samples, sample_count, samples_used, words, word_room, words_written)) {
    return VCTOOL_ERROR_NULL;
  }
  EncodeStream(encoder->stream, samples, sample_count, samples_used, words, word_room, words_written);
  return VCTOOL_OK;
}

// Ends the input by padding the held samples to a whole frame or dropping them. samples_dropped
// may be null; words_written may not. The codec state is not restarted here, so a new, independent
// stream needs vctool_encoder_reset. With padding and too little room for a group, the result is
// VCTOOL_OK with *words_written 0, and the samples stay held for another call.
vctool_status vctool_encoder_finish(vctool_encoder* encoder, int pad, uint16_t* words, size_t word_room,
                                    size_t* words_written, size_t* samples_dropped) {
  if (!Is(encoder, kEncoderKind)) return HandleStatus(encoder);
  if (words_written == nullptr || (words == nullptr && word_room != 0)) return VCTOOL_ERROR_NULL;
  *words_written = 0;
  if (samples_dropped != nullptr) *samples_dropped = 0;
  EncoderStream& e = encoder->stream;
  // At a frame boundary there is nothing to complete, so padding never adds a group of pure
  // silence.
  if (e.pending == 0) return VCTOOL_OK;
  if (pad == 0) {
    if (samples_dropped != nullptr) *samples_dropped = e.pending;
    // Forgetting the count is enough to drop the samples: the next ones fill the frame from its
    // start.
    e.pending = 0;
    return VCTOOL_OK;
  }
  // The rest of the frame as silence, through the same carry-over as any
  // samples: it completes the frame and so writes its group.
  if (word_room < kGroupWords) return VCTOOL_OK;
  // Sized for the largest frame of any depth. As at least one sample is held here, at most frame -
  // 1 zeros are used.
  int16_t silence[LargestGroup()] = {};
  size_t used = 0;
  // At 3 bits a frame is 16 samples, so with 10 held, 6 zeros complete it and one group is
  // written.
  EncodeStream(e, silence, e.frame - e.pending, &used, words, word_room, words_written);
  return VCTOOL_OK;
}

// Gives 0 for a refused handle too; a nonzero result after finish means that padding lacked the
// room.
size_t vctool_encoder_pending(const vctool_encoder* encoder) {
  return Is(encoder, kEncoderKind) ? encoder->stream.pending : 0;
}

vctool_status vctool_encoder_output_room(const vctool_encoder* encoder, size_t sample_count, size_t* word_room) {
  if (word_room == nullptr) return VCTOOL_ERROR_NULL;
  *word_room = 0;
  if (!Is(encoder, kEncoderKind)) return HandleStatus(encoder);
  return Room(EncoderStreamOutputRoom(encoder->stream, sample_count), word_room);
}
