// The C API of include/vctool/vctool.h over the codec and the converter.
//
// Each object owns one codec or converter stream (codec/stream.h,
// resample/stream.h), the same carry-over code the program's operations run
// on: a state of its own and what an incomplete block leaves over.
#include "vctool/vctool.h"

#include <cstdlib>
#include <new>
#include <type_traits>

#include "capi/objects.h"
#include "codec/depths.h"
#include "codec/state.h"
#include "codec/stream.h"
#include "platform/cpu.h"
#include "resample/conversions.h"
#include "resample/stream.h"
#include "riff/rezheader.h"
#include "vctool/version.h"

// ---- Status, versions, kernels ------------------------------------------------

const char* vctool_status_text(vctool_status status) {
  // The texts are string literals: they live as long as the program and are not the caller's to
  // free. There is no default, so a new status needs a case of its own here.
  switch (status) {
    case VCTOOL_OK: return "no error";
    case VCTOOL_ERROR_NULL: return "a handle or a pointer the call needs is null";
    case VCTOOL_ERROR_BITS: return "bits per sample must be 2, 3 or 4";
    case VCTOOL_ERROR_CONVERSION: return "not a conversion of vctool_conversion";
    case VCTOOL_ERROR_FILTERS: return "not a filter variant of vctool_filters";
    case VCTOOL_ERROR_NO_MEMORY: return "out of memory";
    case VCTOOL_ERROR_RATE: return "the sample rate must be 1 to 65535 Hz";
    case VCTOOL_ERROR_TOO_LARGE: return "the size is too large for the result";
    case VCTOOL_ERROR_FORMAT: return "not an REZ RIFF file";
    case VCTOOL_ERROR_HANDLE: return "the handle is not an object of the kind the call takes";
  }
  // Any integer can arrive from C as a status, so a value without a case ends here and the result
  // is never null.
  return "unknown status";
}

const char* vctool_version(void) { return VCTOOL_VERSION_STRING; }

long vctool_version_number(void) { return VCTOOL_VERSION_NUMBER; }

unsigned vctool_codec_version(vctool_filters filters) {
  switch (filters) {
    case VCTOOL_FILTERS_LONG: return kVersionWordLongFilters;
    case VCTOOL_FILTERS_SHORT: return kVersionWordShortFilters;
  }
  // Reached by a value that is neither variant.
  return 0;
}

const char* vctool_simd_level(void) { return platform::SimdLevelName(platform::SimdLevelInUse()); }

const char* vctool_simd_note(void) { return platform::SimdLevelNote(); }

// ---- Handles ------------------------------------------------------------------

namespace {

// An object in memory of its own (create) or in the caller's (init): the
// C library's allocator or none, so that the library needs nothing of the
// C++ runtime. Only an object of its own is freed by destroy.
template <typename Object>
Object* Place(void* memory, bool own) {
  // FreeObject calls free and runs no destructor, so a member that needed one would never be
  // cleaned up. This stops the build if such a member is added to an object.
  static_assert(std::is_trivially_destructible_v<Object>);
  // Written without parentheses, new leaves the plain fields without values: only ownMemory is set
  // here, and the start function must set kind and the rest before the handle is given out. The
  // leading :: picks the global placement new.
  auto* object = ::new (memory) Object;
  object->ownMemory = own;
  return object;
}

template <typename Object>
Object* NewObject() {
  void* memory = std::malloc(sizeof(Object));
  // A failed allocation must be caught before Place, which writes to the memory at once.
  return memory != nullptr ? Place<Object>(memory, true) : nullptr;
}

// Memory the caller gives for an object: enough of it, aligned for it.
template <typename Object>
vctool_status CallersMemory(void* memory, size_t size, Object** object) {
  // Only these two refusals leave the caller's handle untouched. After them it is set to null, so
  // a later refusal never leaves an old pointer in it.
  if (memory == nullptr || object == nullptr) return VCTOOL_ERROR_NULL;
  *object = nullptr;
  // Size and alignment are both checked, as a large enough block may still start at the wrong
  // place: with an alignment of 8, address 4100 leaves 4 and is refused. Both cases share the
  // status of a failed allocation.
  if (size < sizeof(Object) || reinterpret_cast<uintptr_t>(memory) % alignof(Object) != 0) {
    return VCTOOL_ERROR_NO_MEMORY;
  }
  return VCTOOL_OK;
}

// The end of every init: once memory and arguments are found sound, the
// object is made in the caller's memory and started.
template <typename Object, typename Start>
vctool_status InitIn(void* memory, Object** object, Start start) {
  // Nothing from here on can fail, so each init must have checked its memory and arguments before
  // the call.
  Object* o = Place<Object>(memory, false);
  start(*o);
  *object = o;
  return VCTOOL_OK;
}

// The end of every create, once the arguments are found sound: the object
// in memory of its own, started.
template <typename Object, typename Start>
vctool_status CreateIn(Object** object, Start start) {
  auto* o = NewObject<Object>();
  // The handle stays null here, since each create sets it so before calling.
  if (o == nullptr) return VCTOOL_ERROR_NO_MEMORY;
  start(*o);
  *object = o;
  return VCTOOL_OK;
}

template <typename Object>
void FreeObject(Object* object) {
  // Cleared before the free, while the object is still there. In a caller's memory the 0 remains
  // after destroy, so a later call with the same handle is refused until the memory is used for
  // something else.
  object->kind = 0;
  if (object->ownMemory) std::free(object);
}

// Whether a handle given to a call is one of the kind the call takes.
template <typename Object>
bool Is(const Object* object, uint32_t kind) {
  // The null test must come first, because the kind is read through the pointer.
  return object != nullptr && object->kind == kind;
}

// The status of a handle that is not one of kind: null, or another kind.
template <typename Object>
vctool_status HandleStatus(const Object* object) {
  // Call this only after Is has failed: it does not look at the kind, so a good handle would get
  // the handle error as well.
  return object == nullptr ? VCTOOL_ERROR_NULL : VCTOOL_ERROR_HANDLE;
}

// The pointers of a process call: both counts' places, and each buffer
// unless its count is 0.
bool BlockPointersGiven(const void* in, size_t count, const size_t* used, const void* out, size_t room,
                        const size_t* written) {
  // A null buffer is fine as long as its count is 0, so a call may bring no input or offer no room
  // for output. The two count pointers are needed in every case.
  return used != nullptr && written != nullptr && (in != nullptr || count == 0) && (out != nullptr || room == 0);
}

// Room for a count of 16-bit values whose bytes a size_t holds, as a caller
// allocating it computes them.
vctool_status Room(size_t count, size_t* room) {
  // With a 32-bit size_t the largest count is 4294967295 / 2 = 2147483647. One more value would
  // take 4294967296 bytes, which wraps to 0, and a caller's allocation would be far too small.
  if (count > SIZE_MAX / sizeof(uint16_t)) {
    *room = 0;
    return VCTOOL_ERROR_TOO_LARGE;
  }
  *room = count;
  return VCTOOL_OK;
}

}  // namespace

// ---- Encoder ----------------------------------------------------------------

namespace {

// bits must have passed FindBitDepth, as it has in both init and create; the cast to unsigned
// relies on that.
void StartEncoder(vctool_encoder& e, int bits) {
  e.kind = kEncoderKind;
  StartEncoderStream(e.stream, static_cast<unsigned>(bits));
}

}  // namespace

// The type is opaque to callers, so they must ask for the size here before giving memory to init.
size_t vctool_encoder_get_size(void) { return sizeof(vctool_encoder); }

vctool_status vctool_encoder_init(void* memory, size_t size, int bits_per_sample, vctool_encoder** encoder) {
  // The memory is checked before the depth, so a bad depth is reported with the caller's handle
  // already set to null.
  if (const vctool_status s = CallersMemory(memory, size, encoder); s != VCTOOL_OK) return s;
  if (FindBitDepth(bits_per_sample) == nullptr) return VCTOOL_ERROR_BITS;
  return InitIn(memory, encoder, [=](vctool_encoder& e) { StartEncoder(e, bits_per_sample); });
}

vctool_status vctool_encoder_create(int bits_per_sample, vctool_encoder** encoder) {
  if (encoder == nullptr) return VCTOOL_ERROR_NULL;
  *encoder = nullptr;
  // Checked before any allocation, so a refusal has nothing to free.
  if (FindBitDepth(bits_per_sample) == nullptr) return VCTOOL_ERROR_BITS;
  return CreateIn(encoder, [=](vctool_encoder& e) { StartEncoder(e, bits_per_sample); });
}

void vctool_encoder_destroy(vctool_encoder* encoder) {
  // Null, an object of another kind and a cleared object in a caller's memory are ignored.
  if (Is(encoder, kEncoderKind)) FreeObject(encoder);
}

vctool_status vctool_encoder_reset(vctool_encoder* encoder) {
  if (!Is(encoder, kEncoderKind)) return HandleStatus(encoder);
  // A new state, coefficients included: a reset starts a new stream.
  StartEncoderStream(encoder->stream, encoder->stream.bits);
  return VCTOOL_OK;
}

vctool_status vctool_encoder_process(vctool_encoder* encoder, const int16_t* samples, size_t sample_count,
                                     size_t* samples_used, uint16_t* words, size_t word_room,
                                     size_t* words_written) {
  if (!Is(encoder, kEncoderKind)) return HandleStatus(encoder);
  // A refused call leaves the counts as the caller had them, because only EncodeStream sets them.
  // Read them only after VCTOOL_OK.
  if (!BlockPointersGiven(samples, sample_count, samples_used, words, word_room, words_written)) {
    return VCTOOL_ERROR_NULL;
  }
  EncodeStream(encoder->stream, samples, sample_count, samples_used, words, word_room, words_written);
  return VCTOOL_OK;
}

vctool_status vctool_encoder_finish(vctool_encoder* encoder, int pad, uint16_t* words, size_t word_room,
                                    size_t* words_written, size_t* samples_dropped) {
  if (!Is(encoder, kEncoderKind)) return HandleStatus(encoder);
  if (words_written == nullptr || (words == nullptr && word_room != 0)) return VCTOOL_ERROR_NULL;
  *words_written = 0;
  // The dropped count is optional, so it is tested at each write, unlike words_written, which is
  // required.
  if (samples_dropped != nullptr) *samples_dropped = 0;
  EncoderStream& e = encoder->stream;
  // The samples so far ended on a whole frame, so nothing is written, even with pad set.
  if (e.pending == 0) return VCTOOL_OK;
  if (pad == 0) {
    if (samples_dropped != nullptr) *samples_dropped = e.pending;
    // Only the leftover samples are given up; the codec's state is kept. Samples encoded after
    // this therefore continue the same stream, and a new one needs vctool_encoder_reset.
    e.pending = 0;
    return VCTOOL_OK;
  }
  // The rest of the frame as silence, through the same carry-over as any
  // samples: it completes the frame and so writes its group.
  if (word_room < kGroupWords) return VCTOOL_OK;
  // Reached only when a whole group fits. With less room the call has returned VCTOOL_OK with 0
  // words written and the samples still pending, so vctool_encoder_pending tells whether to call
  // again with more room. The array is sized for the largest group, so it serves every depth.
  int16_t silence[LargestGroup()] = {};
  size_t used = 0;
  // Exactly the missing samples are fed: were the frame 8 samples with 3 pending, 5 zeros would
  // complete it. Feeding more would leave samples pending again. The used count is needed for the
  // call but not reported.
  EncodeStream(e, silence, e.frame - e.pending, &used, words, word_room, words_written);
  return VCTOOL_OK;
}

size_t vctool_encoder_pending(const vctool_encoder* encoder) {
  // A refused handle also gives 0, the same as an encoder with nothing left over.
  return Is(encoder, kEncoderKind) ? encoder->stream.pending : 0;
}

vctool_status vctool_encoder_output_room(const vctool_encoder* encoder, size_t sample_count, size_t* word_room) {
  // Tested before the handle, so that the room can be set to 0 even when the handle is refused.
  if (word_room == nullptr) return VCTOOL_ERROR_NULL;
  *word_room = 0;
  if (!Is(encoder, kEncoderKind)) return HandleStatus(encoder);
  // Room takes the stream's count and refuses one whose size in bytes would overflow.
  return Room(EncoderStreamOutputRoom(encoder->stream, sample_count), word_room);
}

// ---- Decoder ----------------------------------------------------------------

namespace {

// Stands between the codec's handler, which gets a context, and the caller's callback, which gets
// the caller's own pointer. The context is the decoder itself, as ApplySilenceSettings sets it.
void ToCaller(void* context, uint16_t count) {
  const auto* d = static_cast<const vctool_decoder*>(context);
  // The callback may be null: silence can be enabled without anyone being told of it.
  if (d->silenceCallback != nullptr) d->silenceCallback(d->silenceUserData, count);
}

// Copies the settings kept in the decoder into the codec state. It must run after each
// StartDecoderStream, which makes a new state, and after each change of the settings.
void ApplySilenceSettings(vctool_decoder& d) {
  d.stream.state.SLENABLE = d.silenceEnabled ? 1 : 0;
  d.stream.state.silenceHandler = &ToCaller;
  // The state points back at the object that contains it, so a decoder must stay where it was
  // made. A copy of its bytes elsewhere would still report silence through the old address.
  d.stream.state.silenceContext = &d;
}

void FreshDecoder(vctool_decoder& d, unsigned bits) {
  // A new state, coefficients included: a reset starts a new stream.
  StartDecoderStream(d.stream, bits);
  // The settings are kept outside the stream so that they survive a reset; here they are put into
  // the new state.
  ApplySilenceSettings(d);
}

}  // namespace

namespace {

// The silence fields must be set before FreshDecoder, which reads silenceEnabled, because Place
// leaves them without values. A new decoder starts with silence recognition off and no callback.
void StartDecoder(vctool_decoder& d, int bits) {
  d.kind = kDecoderKind;
  d.silenceEnabled = false;
  d.silenceCallback = nullptr;
  d.silenceUserData = nullptr;
  FreshDecoder(d, static_cast<unsigned>(bits));
}

}  // namespace

size_t vctool_decoder_get_size(void) { return sizeof(vctool_decoder); }

vctool_status vctool_decoder_init(void* memory, size_t size, int bits_per_sample, vctool_decoder** decoder) {
  // Comes first so that the caller's handle is null if the depth is then refused.
  if (const vctool_status s = CallersMemory(memory, size, decoder); s != VCTOOL_OK) return s;
  if (FindBitDepth(bits_per_sample) == nullptr) return VCTOOL_ERROR_BITS;
  return InitIn(memory, decoder, [=](vctool_decoder& d) { StartDecoder(d, bits_per_sample); });
}

vctool_status vctool_decoder_create(int bits_per_sample, vctool_decoder** decoder) {
  if (decoder == nullptr) return VCTOOL_ERROR_NULL;
  *decoder = nullptr;
  // Refused before any memory is taken, so there is nothing to release.
  if (FindBitDepth(bits_per_sample) == nullptr) return VCTOOL_ERROR_BITS;
  return CreateIn(decoder, [=](vctool_decoder& d) { StartDecoder(d, bits_per_sample); });
}

void vctool_decoder_destroy(vctool_decoder* decoder) {
  if (Is(decoder, kDecoderKind)) FreeObject(decoder);
}

vctool_status vctool_decoder_recognise_silence(vctool_decoder* decoder, int enable, vctool_silence_fn callback,
                                               void* user_data) {
  if (!Is(decoder, kDecoderKind)) return HandleStatus(decoder);
  // Any nonzero value enables, negative ones included.
  decoder->silenceEnabled = enable != 0;
  decoder->silenceCallback = callback;
  decoder->silenceUserData = user_data;
  // Takes effect on the running stream without a reset, so the samples and words so far are not
  // disturbed.
  ApplySilenceSettings(*decoder);
  return VCTOOL_OK;
}

vctool_status vctool_decoder_reset(vctool_decoder* decoder) {
  if (!Is(decoder, kDecoderKind)) return HandleStatus(decoder);
  // The depth is passed by value, so it is still at hand while the stream it was read from is
  // started anew. The silence settings are kept.
  FreshDecoder(*decoder, decoder->stream.bits);
  return VCTOOL_OK;
}

vctool_status vctool_decoder_process(vctool_decoder* decoder, const uint16_t* words, size_t word_count,
                                     size_t* words_used, int16_t* samples, size_t sample_room,
                                     size_t* samples_written) {
  if (!Is(decoder, kDecoderKind)) return HandleStatus(decoder);
  // As with the encoder, a refusal leaves both counts untouched; only DecodeStream sets them.
  if (!BlockPointersGiven(words, word_count, words_used, samples, sample_room, samples_written)) {
    return VCTOOL_ERROR_NULL;
  }
  DecodeStream(decoder->stream, words, word_count, words_used, samples, sample_room, samples_written);
  return VCTOOL_OK;
}

size_t vctool_decoder_pending(const vctool_decoder* decoder) {
  // Gives 0 for a refused handle too, so it cannot serve to check one.
  return Is(decoder, kDecoderKind) ? decoder->stream.pending : 0;
}

vctool_status vctool_decoder_output_room(const vctool_decoder* decoder, size_t word_count, size_t* sample_room) {
  if (sample_room == nullptr) return VCTOOL_ERROR_NULL;
  *sample_room = 0;
  if (!Is(decoder, kDecoderKind)) return HandleStatus(decoder);
  // The stream's count goes through Room, so a result too large to allocate comes back as 0 with
  // an error.
  return Room(DecoderStreamOutputRoom(decoder->stream, word_count), sample_room);
}

// ---- Converters ---------------------------------------------------------------

static_assert(kConversionCount == VCTOOL_44100_TO_11025 + 1, "one conversion of the table per vctool_conversion");

namespace {

vctool_status CheckConversion(vctool_conversion conversion, vctool_filters filters) {
  // Compared as int because a C caller can pass any integer and the enumeration's own type may be
  // unsigned, where a test for below 0 could never be true. The conversion becomes an index into
  // kConversions, so both ends matter.
  if (static_cast<int>(conversion) < 0 || static_cast<int>(conversion) >= kConversionCount) {
    return VCTOOL_ERROR_CONVERSION;
  }
  if (filters != VCTOOL_FILTERS_LONG && filters != VCTOOL_FILTERS_SHORT) return VCTOOL_ERROR_FILTERS;
  return VCTOOL_OK;
}

// Both arguments must have passed CheckConversion: the conversion indexes the table unchecked, and
// any filters value but the long one would be taken as short. The table must list its entries in
// the order of vctool_conversion.
void StartConverter(vctool_converter& c, vctool_conversion conversion, vctool_filters filters) {
  c.kind = kConverterKind;
  StartConverterStream(c.stream, kConversions[conversion],
                       filters == VCTOOL_FILTERS_LONG ? FilterVariant::kLong : FilterVariant::kShort);
}

}  // namespace

size_t vctool_converter_get_size(void) { return sizeof(vctool_converter); }

vctool_status vctool_converter_init(void* memory, size_t size, vctool_conversion conversion, vctool_filters filters,
                                    vctool_converter** converter) {
  // The order decides which error wins: memory first, then the conversion, then the filters.
  if (const vctool_status s = CallersMemory(memory, size, converter); s != VCTOOL_OK) return s;
  if (const vctool_status s = CheckConversion(conversion, filters); s != VCTOOL_OK) return s;
  return InitIn(memory, converter, [=](vctool_converter& c) { StartConverter(c, conversion, filters); });
}

vctool_status vctool_converter_create(vctool_conversion conversion, vctool_filters filters,
                                      vctool_converter** converter) {
  if (converter == nullptr) return VCTOOL_ERROR_NULL;
  *converter = nullptr;
  // Nothing is allocated until both choices are known to be valid.
  if (const vctool_status s = CheckConversion(conversion, filters); s != VCTOOL_OK) return s;
  return CreateIn(converter, [=](vctool_converter& c) { StartConverter(c, conversion, filters); });
}

void vctool_converter_destroy(vctool_converter* converter) {
  if (Is(converter, kConverterKind)) FreeObject(converter);
}

vctool_status vctool_converter_reset(vctool_converter* converter) {
  if (!Is(converter, kConverterKind)) return HandleStatus(converter);
  // Only the state is reset. The conversion and the filters chosen at the start belong to the
  // stream and are kept, so they need not be given again.
  ResetConverter(converter->stream.state);
  return VCTOOL_OK;
}

vctool_status vctool_converter_process(vctool_converter* converter, const int16_t* samples, size_t sample_count,
                                       size_t* used, int16_t* out, size_t room, size_t* written) {
  if (!Is(converter, kConverterKind)) return HandleStatus(converter);
  // The counts are left alone on a refusal, as ConvertStream alone sets them.
  if (!BlockPointersGiven(samples, sample_count, used, out, room, written)) return VCTOOL_ERROR_NULL;
  ConvertStream(converter->stream, samples, sample_count, used, out, room, written);
  return VCTOOL_OK;
}

vctool_status vctool_converter_output_room(const vctool_converter* converter, size_t sample_count, size_t* room) {
  if (room == nullptr) return VCTOOL_ERROR_NULL;
  *room = 0;
  if (!Is(converter, kConverterKind)) return HandleStatus(converter);
  // The room is for the samples of a process call; the tail that a flush gives has its own bound,
  // VCTOOL_CONVERTER_TAIL_MAX.
  return Room(ConverterStreamOutputRoom(converter->stream, sample_count), room);
}

namespace {

// The most outputs a delay line's worth of zeros gives in any conversion:
// with the phase at 0, up * taps / down rounded up.
constexpr size_t LongestTail() {
  // Runs at compile time, for the static_assert below. It goes through each conversion and each of
  // its filter lengths, so the bound holds whichever pair a converter uses.
  size_t most = 0;
  for (const Conversion& k : kConversions) {
    for (const uint16_t taps : k.taps) {
      // Adding down - 1 before the division rounds up: with up 2, taps 31 and down 4, (62 + 3) / 4
      // gives 16, where 62 / 4 would give 15 and lose an output. Widening up to size_t first makes
      // the product a size_t too.
      const size_t n = (size_t{k.up} * taps + k.down - 1) / k.down;
      if (n > most) most = n;
    }
  }
  return most;
}

}  // namespace

// Callers can size a flush buffer by the header's constant, so a change to the conversion table
// that moves the longest tail stops the build until the two agree.
static_assert(VCTOOL_CONVERTER_TAIL_MAX == LongestTail(), "the header's bound on the tail");

long vctool_converter_delay(const vctool_converter* converter) {
  // There is no status to return, so a refused handle gives -1, which cannot be mistaken for a
  // delay of 0.
  if (!Is(converter, kConverterKind)) return -1;
  // Depends on the conversion and filters alone, not on the samples converted so far.
  return static_cast<long>(ConverterDelay(*converter->stream.conversion, converter->stream.filters));
}

vctool_status vctool_converter_flush(vctool_converter* converter, int16_t* out, size_t room, size_t* written) {
  if (!Is(converter, kConverterKind)) return HandleStatus(converter);
  // No output buffer is needed when the room is 0, but the place for the count always is.
  if (written == nullptr || (out == nullptr && room != 0)) return VCTOOL_ERROR_NULL;
  FlushConverterStream(converter->stream, out, room, written);
  return VCTOOL_OK;
}

// ---- REZ RIFF header ----------------------------------------------------------

namespace {

// Each fault has a status of its own, so the header code needs to know nothing of the C API's
// values.
vctool_status StatusOf(rezheader::Fault fault) {
  switch (fault) {
    case rezheader::Fault::kNone: return VCTOOL_OK;
    case rezheader::Fault::kBits: return VCTOOL_ERROR_BITS;
    case rezheader::Fault::kRate: return VCTOOL_ERROR_RATE;
    case rezheader::Fault::kTooLarge: return VCTOOL_ERROR_TOO_LARGE;
    case rezheader::Fault::kFormat: return VCTOOL_ERROR_FORMAT;
  }
  // Only a fault without a case gets here, and it is still reported as an error.
  return VCTOOL_ERROR_FORMAT;
}

}  // namespace

// Callers size their buffers by the public constant, so it must equal the number of header bytes.
static_assert(VCTOOL_REZ_HEADER_SIZE == rezheader::kHeaderBytes);

vctool_status vctool_rez_header_write(uint8_t* buf, int bits_per_sample, size_t word_count, uint32_t rate) {
  // Only null can be detected here: the call takes no length, so buf must have room for
  // VCTOOL_REZ_HEADER_SIZE bytes.
  if (buf == nullptr) return VCTOOL_ERROR_NULL;
  return StatusOf(rezheader::Write(buf, bits_per_sample, word_count, rate));
}

vctool_status vctool_rez_header_parse(const uint8_t* buf, size_t len, vctool_rez_info* info) {
  if (info == nullptr) return VCTOOL_ERROR_NULL;
  *info = vctool_rez_info{0, 0, 0, 0};
  // A null buf with len 0 is let through and judged by Parse as an empty input. In either case
  // info has already been zeroed.
  if (buf == nullptr && len != 0) return VCTOOL_ERROR_NULL;
  rezheader::Fields f;
  const rezheader::Fault fault = rezheader::Parse(buf, len, &f);
  // Copied before the fault is turned into a status, so a failed parse fills these in as well; go
  // by the status first.
  info->bits_per_sample = f.bits;
  info->rate = f.rate;
  // Both lie within the buffer, so they fit a size_t.
  info->data_offset = static_cast<size_t>(f.dataOffset);
  // The data are 16-bit words, and the division drops an odd last byte: 9 bytes give 4 words.
  info->word_count = static_cast<size_t>(f.dataBytes / 2);
  return StatusOf(fault);
}
