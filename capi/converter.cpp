// The C API's converters: one converter stream (resample/stream.h) of its
// own, in either filter variant.
#include "vctool/vctool.h"

#include "capi/handles.h"
#include "capi/objects.h"
#include "resample/conversions.h"
#include "resample/stream.h"

using namespace capi;

// A vctool_conversion value is used directly as an index into kConversions, so a table that grows
// or shrinks without the enum, or the other way round, stops the build here.
static_assert(kConversionCount == VCTOOL_44100_TO_11025 + 1, "one conversion of the table per vctool_conversion");

namespace {

// Must pass before StartConverter runs, which indexes the table without a check of its own. The
// comparison is made on int so that a negative number from a C caller is refused as well as one
// past the end. When both arguments are bad, the conversion's error is the one reported.
vctool_status CheckConversion(vctool_conversion conversion, vctool_filters filters) {
  if (static_cast<int>(conversion) < 0 || static_cast<int>(conversion) >= kConversionCount) {
    return VCTOOL_ERROR_CONVERSION;
  }
  if (filters != VCTOOL_FILTERS_LONG && filters != VCTOOL_FILTERS_SHORT) return VCTOOL_ERROR_FILTERS;
  return VCTOOL_OK;
}

// Sets the kind tag that the other entry points test with Is before they touch the stream.
void StartConverter(vctool_converter& c, vctool_conversion conversion, vctool_filters filters) {
  c.kind = kConverterKind;
  StartConverterStream(c.stream, kConversions[conversion],
                       filters == VCTOOL_FILTERS_LONG ? FilterVariant::kLong : FilterVariant::kShort);
}

}  // namespace

size_t vctool_converter_get_size(void) { return sizeof(vctool_converter); }

vctool_status vctool_converter_init(void* memory, size_t size, vctool_conversion conversion, vctool_filters filters,
                                    vctool_converter** converter) {
  if (const vctool_status s = CallersMemory(memory, size, converter); s != VCTOOL_OK) return s;
  if (const vctool_status s = CheckConversion(conversion, filters); s != VCTOOL_OK) return s;
  return InitIn(memory, converter, [=](vctool_converter& c) { StartConverter(c, conversion, filters); });
}

// The caller's pointer is cleared before the arguments are checked, so after a refused conversion
// or filter choice it holds null and not a stale handle.
vctool_status vctool_converter_create(vctool_conversion conversion, vctool_filters filters,
                                      vctool_converter** converter) {
  if (converter == nullptr) return VCTOOL_ERROR_NULL;
  *converter = nullptr;
  if (const vctool_status s = CheckConversion(conversion, filters); s != VCTOOL_OK) return s;
  return CreateIn(converter, [=](vctool_converter& c) { StartConverter(c, conversion, filters); });
}

void vctool_converter_destroy(vctool_converter* converter) {
  if (Is(converter, kConverterKind)) FreeObject(converter);
}

vctool_status vctool_converter_reset(vctool_converter* converter) {
  if (!Is(converter, kConverterKind)) return HandleStatus(converter);
  // Only the running state is cleared; the conversion and the filter variant stay as chosen at the
  // start, so nothing has to be validated again.
  ResetConverter(converter->stream.state);
  return VCTOOL_OK;
}

// VCTOOL_OK says only that the handle and pointers were accepted. How far the conversion got is
// told by *used and *written, which the caller needs to advance its own buffers.
vctool_status vctool_converter_process(vctool_converter* converter, const int16_t* samples, size_t sample_count,
                                       size_t* used, int16_t* out, size_t room, size_t* written) {
  if (!Is(converter, kConverterKind)) return HandleStatus(converter);
  if (!BlockPointersGiven(samples, sample_count, used, out, room, written)) return VCTOOL_ERROR_NULL;
  ConvertStream(converter->stream, samples, sample_count, used, out, room, written);
  return VCTOOL_OK;
}

// *room is 0 whenever the handle is refused, as it is cleared before that check.
vctool_status vctool_converter_output_room(const vctool_converter* converter, size_t sample_count, size_t* room) {
  if (room == nullptr) return VCTOOL_ERROR_NULL;
  *room = 0;
  if (!Is(converter, kConverterKind)) return HandleStatus(converter);
  return Room(ConverterStreamOutputRoom(converter->stream, sample_count), room);
}

namespace {

// The most outputs a delay line's worth of zeros gives in any conversion:
// with the phase at 0, up * taps / down rounded up.
constexpr size_t LongestTail() {
  size_t most = 0;
  for (const Conversion& k : kConversions) {
    for (const uint16_t taps : k.taps) {
      // Adding down - 1 before dividing rounds up: with up 2, down 3 and 5 taps, (10 + 2) / 3
      // gives 4, where 10 / 3 would give 3. Widening up first keeps the product in size_t.
      const size_t n = (size_t{k.up} * taps + k.down - 1) / k.down;
      if (n > most) most = n;
    }
  }
  return most;
}

}  // namespace

// Evaluated while compiling, and for equality: a table change that makes the longest tail either
// longer or shorter requires the header's constant to change too.
static_assert(VCTOOL_CONVERTER_TAIL_MAX == LongestTail(), "the header's bound on the tail");

// The result is a delay and not a status, so -1 marks a refused handle.
long vctool_converter_delay(const vctool_converter* converter) {
  if (!Is(converter, kConverterKind)) return -1;
  return static_cast<long>(ConverterDelay(*converter->stream.conversion, converter->stream.filters));
}

vctool_status vctool_converter_flush(vctool_converter* converter, int16_t* out, size_t room, size_t* written) {
  if (!Is(converter, kConverterKind)) return HandleStatus(converter);
  // A null out is accepted only together with a room of 0; written is always required.
  if (written == nullptr || (out == nullptr && room != 0)) return VCTOOL_ERROR_NULL;
  FlushConverterStream(converter->stream, out, room, written);
  return VCTOOL_OK;
}
