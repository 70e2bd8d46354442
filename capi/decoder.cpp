// The C API's decoder: one codec stream (codec/stream.h) of its own and the
// caller's silence settings.
#include "vctool/vctool.h"

#include "capi/handles.h"
#include "capi/objects.h"
#include "codec/depths.h"
#include "codec/state.h"
#include "codec/stream.h"

using namespace capi;

namespace {

// Passes a silence record from the codec on to the caller's function. The context is the decoder
// itself, as set in ApplySilenceSettings, and the callback is looked up at each record; without
// one the record is dropped.
void ToCaller(void* context, uint16_t count) {
  const auto* d = static_cast<const vctool_decoder*>(context);
  if (d->silenceCallback != nullptr) d->silenceCallback(d->silenceUserData, count);
}

// Copies the settings kept in the decoder into the codec state. The state then holds the decoder's
// own address, so a decoder must stay where it was started: a bytewise copy would still report
// through the original object.
void ApplySilenceSettings(vctool_decoder& d) {
  d.stream.state.SLENABLE = d.silenceEnabled ? 1 : 0;
  d.stream.state.silenceHandler = &ToCaller;
  d.stream.state.silenceContext = &d;
}

void FreshDecoder(vctool_decoder& d, unsigned bits) {
  // A new state, coefficients included: a reset starts a new stream.
  StartDecoderStream(d.stream, bits);
  // Has to follow the start of the stream, which makes a new state; the caller's settings survive
  // because they are kept outside the stream.
  ApplySilenceSettings(d);
}

}  // namespace

namespace {

// The silence fields are set before FreshDecoder, which reads them. Recognition starts switched
// off and without a callback. The depth must already have been found by FindBitDepth.
void StartDecoder(vctool_decoder& d, int bits) {
  d.kind = kDecoderKind;
  d.silenceEnabled = false;
  d.silenceCallback = nullptr;
  d.silenceUserData = nullptr;
  FreshDecoder(d, static_cast<unsigned>(bits));
}

}  // namespace

size_t vctool_decoder_get_size(void) { return sizeof(vctool_decoder); }

// The memory is checked before the depth, so a call with both wrong reports the memory's error.
vctool_status vctool_decoder_init(void* memory, size_t size, int bits_per_sample, vctool_decoder** decoder) {
  if (const vctool_status s = CallersMemory(memory, size, decoder); s != VCTOOL_OK) return s;
  if (FindBitDepth(bits_per_sample) == nullptr) return VCTOOL_ERROR_BITS;
  return InitIn(memory, decoder, [=](vctool_decoder& d) { StartDecoder(d, bits_per_sample); });
}

// As the pointer is cleared before the depth is checked, an unsupported depth leaves the caller
// with null.
vctool_status vctool_decoder_create(int bits_per_sample, vctool_decoder** decoder) {
  if (decoder == nullptr) return VCTOOL_ERROR_NULL;
  *decoder = nullptr;
  if (FindBitDepth(bits_per_sample) == nullptr) return VCTOOL_ERROR_BITS;
  return CreateIn(decoder, [=](vctool_decoder& d) { StartDecoder(d, bits_per_sample); });
}

void vctool_decoder_destroy(vctool_decoder* decoder) {
  if (Is(decoder, kDecoderKind)) FreeObject(decoder);
}

// May be called in the middle of a stream: the settings go straight into the current state and
// decoding is not restarted. Any nonzero enable counts as on, and a null callback is accepted.
vctool_status vctool_decoder_recognise_silence(vctool_decoder* decoder, int enable, vctool_silence_fn callback,
                                               void* user_data) {
  if (!Is(decoder, kDecoderKind)) return HandleStatus(decoder);
  decoder->silenceEnabled = enable != 0;
  decoder->silenceCallback = callback;
  decoder->silenceUserData = user_data;
  ApplySilenceSettings(*decoder);
  return VCTOOL_OK;
}

vctool_status vctool_decoder_reset(vctool_decoder* decoder) {
  if (!Is(decoder, kDecoderKind)) return HandleStatus(decoder);
  // The depth is passed by value, so it is read before the stream holding it is started afresh.
  // The silence settings carry over.
  FreshDecoder(*decoder, decoder->stream.bits);
  return VCTOOL_OK;
}

vctool_status vctool_decoder_process(vctool_decoder* decoder, const uint16_t* words, size_t word_count,
                                     size_t* words_used, int16_t* samples, size_t sample_room,
                                     size_t* samples_written) {
  if (!Is(decoder, kDecoderKind)) return HandleStatus(decoder);
  if (!BlockPointersGiven(words, word_count, words_used, samples, sample_room, samples_written)) {
    return VCTOOL_ERROR_NULL;
  }
  // The words taken may be fewer than those offered, so a caller goes on from words + *words_used,
  // as the loop in bench/scaling.cpp does.
  DecodeStream(decoder->stream, words, word_count, words_used, samples, sample_room, samples_written);
  return VCTOOL_OK;
}

// A refused handle also gives 0, so this result alone cannot tell it from a decoder that holds
// nothing.
size_t vctool_decoder_pending(const vctool_decoder* decoder) {
  return Is(decoder, kDecoderKind) ? decoder->stream.pending : 0;
}

vctool_status vctool_decoder_output_room(const vctool_decoder* decoder, size_t word_count, size_t* sample_room) {
  if (sample_room == nullptr) return VCTOOL_ERROR_NULL;
  *sample_room = 0;
  if (!Is(decoder, kDecoderKind)) return HandleStatus(decoder);
  return Room(DecoderStreamOutputRoom(decoder->stream, word_count), sample_room);
}
