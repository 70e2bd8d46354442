// The C API of include/vctool/vctool.h over the codec and the converter.
//
// Each object owns one codec or converter state and hands it to the
// routines that take a state, never to the legacy entry points, which work
// on the program's own states. What an object carries between calls beyond
// that state (part of a frame, part of a group) lives in the object too.
#include "vctool/vctool.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "capi/objects.h"
#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/state.h"
#include "platform/cpu.h"
#include "resample/converter.h"
#include "resample/kernels.h"
#include "vctool/version.h"

namespace {

constexpr bool ValidBits(int bits) { return bits >= 2 && bits <= 4; }
// Samples of one encoder frame, or of one decoded code group.
constexpr unsigned SamplesPerGroup(unsigned bits) { return 48 / bits; }
constexpr unsigned kGroupWords = 3;

}  // namespace

// ---- Status, versions, kernels ------------------------------------------------

const char* vctool_status_text(vctool_status status) {
  switch (status) {
    case VCTOOL_OK: return "no error";
    case VCTOOL_ERROR_NULL: return "a handle or a pointer the call needs is null";
    case VCTOOL_ERROR_BITS: return "bits per sample must be 2, 3 or 4";
    case VCTOOL_ERROR_CONVERSION: return "not a conversion of vctool_conversion";
    case VCTOOL_ERROR_FILTERS: return "not a filter variant of vctool_filters";
    case VCTOOL_ERROR_NO_MEMORY: return "out of memory";
  }
  return "unknown status";
}

const char* vctool_version(void) { return VCTOOL_VERSION_STRING; }

long vctool_version_number(void) { return VCTOOL_VERSION_NUMBER; }

unsigned vctool_codec_version(vctool_filters filters) {
  switch (filters) {
    case VCTOOL_FILTERS_LONG: return kVersionWordLongFilters;
    case VCTOOL_FILTERS_SHORT: return kVersionWordShortFilters;
  }
  return 0;
}

const char* vctool_simd_level(void) { return platform::SimdLevelName(platform::SimdLevelInUse()); }

const char* vctool_simd_note(void) { return platform::SimdLevelNote().c_str(); }

// ---- Encoder ----------------------------------------------------------------

namespace {

void FreshEncoder(vctool_encoder& e) {
  // A new state, coefficients included: a reset starts a new stream.
  e.state = CodecState{};
  PrepareEncoder(e.state, static_cast<int16_t>(e.bits));
  e.pending = 0;
}

}  // namespace

vctool_status vctool_encoder_create(int bits_per_sample, vctool_encoder** encoder) {
  if (encoder == nullptr) return VCTOOL_ERROR_NULL;
  *encoder = nullptr;
  if (!ValidBits(bits_per_sample)) return VCTOOL_ERROR_BITS;
  auto* e = new (std::nothrow) vctool_encoder;
  if (e == nullptr) return VCTOOL_ERROR_NO_MEMORY;
  e->bits = static_cast<unsigned>(bits_per_sample);
  e->frame = SamplesPerGroup(e->bits);
  FreshEncoder(*e);
  *encoder = e;
  return VCTOOL_OK;
}

void vctool_encoder_destroy(vctool_encoder* encoder) { delete encoder; }

vctool_status vctool_encoder_reset(vctool_encoder* encoder) {
  if (encoder == nullptr) return VCTOOL_ERROR_NULL;
  FreshEncoder(*encoder);
  return VCTOOL_OK;
}

vctool_status vctool_encoder_process(vctool_encoder* encoder, const int16_t* samples, size_t sample_count,
                                     size_t* samples_used, uint16_t* words, size_t word_room,
                                     size_t* words_written) {
  if (encoder == nullptr || samples_used == nullptr || words_written == nullptr) return VCTOOL_ERROR_NULL;
  if ((samples == nullptr && sample_count != 0) || (words == nullptr && word_room != 0)) return VCTOOL_ERROR_NULL;
  vctool_encoder& e = *encoder;
  size_t used = 0;
  size_t written = 0;
  for (;;) {
    const size_t left = sample_count - used;
    if (e.pending == 0 && left >= e.frame) {
      // Whole frames straight from the caller's buffer.
      if (word_room - written < kGroupWords) break;
      EncodeFrame(e.state, e.bits, samples + used, words + written);
      used += e.frame;
      written += kGroupWords;
      continue;
    }
    if (left == 0) break;
    const size_t take = std::min<size_t>(e.frame - e.pending, left);
    const bool completes = e.pending + take == e.frame;
    if (completes && word_room - written < kGroupWords) break;
    std::memcpy(e.carry + e.pending, samples + used, take * sizeof(int16_t));
    e.pending += static_cast<unsigned>(take);
    used += take;
    if (completes) {
      EncodeFrame(e.state, e.bits, e.carry, words + written);
      written += kGroupWords;
      e.pending = 0;
    }
  }
  *samples_used = used;
  *words_written = written;
  return VCTOOL_OK;
}

size_t vctool_encoder_pending(const vctool_encoder* encoder) { return encoder ? encoder->pending : 0; }

size_t vctool_encoder_output_room(const vctool_encoder* encoder, size_t sample_count) {
  if (encoder == nullptr) return 0;
  return (encoder->pending + sample_count) / encoder->frame * kGroupWords;
}

// ---- Decoder ----------------------------------------------------------------

namespace {

void ToCaller(void* context, uint16_t count) {
  const auto* d = static_cast<const vctool_decoder*>(context);
  if (d->silenceCallback != nullptr) d->silenceCallback(d->silenceUserData, count);
}

void ApplySilenceSettings(vctool_decoder& d) {
  d.state.SLENABLE = d.silenceEnabled ? 1 : 0;
  d.state.silenceHandler = &ToCaller;
  d.state.silenceContext = &d;
}

void FreshDecoder(vctool_decoder& d) {
  // A new state, coefficients included: a reset starts a new stream.
  d.state = CodecState{};
  PrepareDecoder(d.state, 0, static_cast<int16_t>(d.bits), SLDUMMY);
  ApplySilenceSettings(d);
  d.pending = 0;
}

}  // namespace

vctool_status vctool_decoder_create(int bits_per_sample, vctool_decoder** decoder) {
  if (decoder == nullptr) return VCTOOL_ERROR_NULL;
  *decoder = nullptr;
  if (!ValidBits(bits_per_sample)) return VCTOOL_ERROR_BITS;
  auto* d = new (std::nothrow) vctool_decoder;
  if (d == nullptr) return VCTOOL_ERROR_NO_MEMORY;
  d->bits = static_cast<unsigned>(bits_per_sample);
  d->group = SamplesPerGroup(d->bits);
  d->silenceEnabled = false;
  d->silenceCallback = nullptr;
  d->silenceUserData = nullptr;
  FreshDecoder(*d);
  *decoder = d;
  return VCTOOL_OK;
}

void vctool_decoder_destroy(vctool_decoder* decoder) { delete decoder; }

vctool_status vctool_decoder_recognise_silence(vctool_decoder* decoder, int enable, vctool_silence_fn callback,
                                               void* user_data) {
  if (decoder == nullptr) return VCTOOL_ERROR_NULL;
  decoder->silenceEnabled = enable != 0;
  decoder->silenceCallback = callback;
  decoder->silenceUserData = user_data;
  ApplySilenceSettings(*decoder);
  return VCTOOL_OK;
}

vctool_status vctool_decoder_reset(vctool_decoder* decoder) {
  if (decoder == nullptr) return VCTOOL_ERROR_NULL;
  FreshDecoder(*decoder);
  return VCTOOL_OK;
}

vctool_status vctool_decoder_process(vctool_decoder* decoder, const uint16_t* words, size_t word_count,
                                     size_t* words_used, int16_t* samples, size_t sample_room,
                                     size_t* samples_written) {
  if (decoder == nullptr || words_used == nullptr || samples_written == nullptr) return VCTOOL_ERROR_NULL;
  if ((words == nullptr && word_count != 0) || (samples == nullptr && sample_room != 0)) return VCTOOL_ERROR_NULL;
  vctool_decoder& d = *decoder;
  size_t used = 0;
  size_t written = 0;
  for (;;) {
    const size_t left = word_count - used;
    if (d.pending + left < kGroupWords) {
      // Too few for a group: they wait for the next call.
      std::memcpy(d.carry + d.pending, words + used, left * sizeof(uint16_t));
      d.pending += static_cast<unsigned>(left);
      used = word_count;
      break;
    }
    if (sample_room - written < d.group) break;
    // The decoder always sees the next three words, though a silence record
    // may consume fewer.
    uint16_t w[kGroupWords];
    std::memcpy(w, d.carry, d.pending * sizeof(uint16_t));
    std::memcpy(w + d.pending, words + used, (kGroupWords - d.pending) * sizeof(uint16_t));
    const uint32_t r = DecodeGroup(d.state, d.bits, w[0], w[1], w[2], samples + written);
    written += r >> 16;
    const unsigned consumed = r & 0xffff;
    const unsigned fromCarry = std::min(consumed, d.pending);
    if (fromCarry < d.pending) std::memmove(d.carry, d.carry + fromCarry, (d.pending - fromCarry) * sizeof(uint16_t));
    d.pending -= fromCarry;
    used += consumed - fromCarry;
  }
  *words_used = used;
  *samples_written = written;
  return VCTOOL_OK;
}

size_t vctool_decoder_pending(const vctool_decoder* decoder) { return decoder ? decoder->pending : 0; }

size_t vctool_decoder_output_room(const vctool_decoder* decoder, size_t word_count) {
  if (decoder == nullptr) return 0;
  return (decoder->pending + word_count) / kGroupWords * decoder->group;
}

// ---- Converters ---------------------------------------------------------------

namespace {

constexpr Conversion kConversions[] = {
    {&ConverterKernels::interp144, false, 2, 1, 0},   {&ConverterKernels::interp211, false, 3, 1, 0},
    {&ConverterKernels::interp11025, false, 49, 32, 0}, {&ConverterKernels::interp22050, false, 49, 16, 0},
    {&ConverterKernels::decim11025, false, 32, 49, 0},  {&ConverterKernels::decim22050, false, 16, 49, 0},
    {&ConverterKernels::decimHalf, true, 1, 2, 1},      {&ConverterKernels::decimQuarter, true, 1, 4, 0},
};
constexpr int kConversionCount = static_cast<int>(sizeof kConversions / sizeof kConversions[0]);

// Inputs per routine call: their outputs stay well within its 16-bit count.
constexpr size_t kChunk = 4096;

}  // namespace


namespace {

// The outputs n more inputs give. Between calls the phase of a polyphase
// routine lies in -d + 1 .. 0, and n inputs add n u to it, one output
// taking d each time it is positive.
size_t OutputsFor(const vctool_converter& c, size_t n) {
  const Conversion& k = *c.conversion;
  if (k.symmetric) {
    const unsigned counter = static_cast<uint16_t>(c.state.INTERPPHASE);
    const size_t first = (k.due - counter - 1u) & static_cast<unsigned>(k.d - 1);  // input index of the next output
    return n > first ? (n - 1 - first) / k.d + 1 : 0;
  }
  const long long reach = c.state.INTERPPHASE + static_cast<long long>(n) * k.u;
  return reach > 0 ? static_cast<size_t>((reach + k.d - 1) / k.d) : 0;
}

// The most inputs whose outputs fit room; room is below OutputsFor(kChunk).
size_t InputsFitting(const vctool_converter& c, size_t room) {
  const Conversion& k = *c.conversion;
  if (k.symmetric) {
    const unsigned counter = static_cast<uint16_t>(c.state.INTERPPHASE);
    const size_t first = (k.due - counter - 1u) & static_cast<unsigned>(k.d - 1);
    return first + room * k.d;
  }
  const long long limit = static_cast<long long>(room) * k.d - c.state.INTERPPHASE;
  return static_cast<size_t>(limit / k.u);
}

}  // namespace

vctool_status vctool_converter_create(vctool_conversion conversion, vctool_filters filters,
                                      vctool_converter** converter) {
  if (converter == nullptr) return VCTOOL_ERROR_NULL;
  *converter = nullptr;
  if (static_cast<int>(conversion) < 0 || static_cast<int>(conversion) >= kConversionCount) {
    return VCTOOL_ERROR_CONVERSION;
  }
  if (filters != VCTOOL_FILTERS_LONG && filters != VCTOOL_FILTERS_SHORT) return VCTOOL_ERROR_FILTERS;
  auto* c = new (std::nothrow) vctool_converter;
  if (c == nullptr) return VCTOOL_ERROR_NO_MEMORY;
  ResetConverter(c->state);
  c->filters = filters == VCTOOL_FILTERS_LONG ? FilterVariant::kLong : FilterVariant::kShort;
  c->conversion = &kConversions[conversion];
  *converter = c;
  return VCTOOL_OK;
}

void vctool_converter_destroy(vctool_converter* converter) { delete converter; }

vctool_status vctool_converter_reset(vctool_converter* converter) {
  if (converter == nullptr) return VCTOOL_ERROR_NULL;
  ResetConverter(converter->state);
  return VCTOOL_OK;
}

vctool_status vctool_converter_process(vctool_converter* converter, const int16_t* samples, size_t sample_count,
                                       size_t* used, int16_t* out, size_t room, size_t* written) {
  if (converter == nullptr || used == nullptr || written == nullptr) return VCTOOL_ERROR_NULL;
  if ((samples == nullptr && sample_count != 0) || (out == nullptr && room != 0)) return VCTOOL_ERROR_NULL;
  vctool_converter& c = *converter;
  const ConverterFn run = ConverterKernelsInUse(c.filters).*(c.conversion->routine);
  size_t in = 0;
  size_t made = 0;
  while (in < sample_count) {
    size_t n = std::min(sample_count - in, kChunk);
    if (OutputsFor(c, n) > room - made) n = InputsFitting(c, room - made);
    if (n == 0) break;
    made += run(c.state, samples + in, out + made, static_cast<uint16_t>(n));
    in += n;
  }
  *used = in;
  *written = made;
  return VCTOOL_OK;
}

size_t vctool_converter_output_room(const vctool_converter* converter, size_t sample_count) {
  return converter ? OutputsFor(*converter, sample_count) : 0;
}
