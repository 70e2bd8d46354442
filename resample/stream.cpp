#include "resample/stream.h"

namespace {

// Inputs per routine call: their outputs stay within its 16-bit count at
// the largest ratio, 49/16 (50176), and a call holds many whole cycles.
constexpr size_t kChunk = 16384;

// Input index of the next output of a symmetric decimator.
size_t NextDue(const ConverterStream& c) {
  const Conversion& k = *c.conversion;
  const unsigned counter = static_cast<uint16_t>(c.state.INTERPPHASE);
  return (k.due - counter - 1u) & static_cast<unsigned>(k.down - 1);
}

// The most inputs whose outputs fit room; room is below the outputs of kChunk.
size_t InputsFitting(const ConverterStream& c, size_t room) {
  const Conversion& k = *c.conversion;
  if (k.symmetric) return NextDue(c) + room * k.down;
  const long long limit = static_cast<long long>(room) * k.down - c.state.INTERPPHASE;
  return static_cast<size_t>(limit / k.up);
}

}  // namespace

void StartConverterStream(ConverterStream& c, const Conversion& conversion, FilterVariant filters) {
  ResetConverter(c.state);
  c.conversion = &conversion;
  c.filters = filters;
}

// Between calls the phase of a polyphase routine lies in -down + 1 .. 0, and
// n inputs add n up to it, one output taking down each time it is positive.
size_t ConverterStreamOutputRoom(const ConverterStream& c, size_t count) {
  const Conversion& k = *c.conversion;
  if (k.symmetric) {
    const size_t first = NextDue(c);
    return count > first ? (count - 1 - first) / k.down + 1 : 0;
  }
  // count u / d in whole and remaining parts, so that no count overflows:
  // with q d + r inputs the phase, in -d + 1 .. 0, reaches q u d + phase + r u,
  // and each output takes d of it.
  const size_t up = static_cast<size_t>(k.up);
  const size_t down = static_cast<size_t>(k.down);
  const size_t whole = count / down;
  if (whole > SIZE_MAX / up) return SIZE_MAX;
  const long long rest = c.state.INTERPPHASE + static_cast<long long>(count % down) * k.up;
  const size_t more = rest > 0 ? static_cast<size_t>((rest + k.down - 1) / k.down) : 0;
  return whole * up > SIZE_MAX - more ? SIZE_MAX : whole * up + more;
}

void ConvertStream(ConverterStream& c, const int16_t* samples, size_t count, size_t* used, int16_t* out,
                   size_t room, size_t* written) {
  const ConverterFn run = RoutineOf(*c.conversion, c.filters);
  size_t in = 0;
  size_t made = 0;
  while (in < count) {
    size_t n = count - in < kChunk ? count - in : kChunk;
    if (ConverterStreamOutputRoom(c, n) > room - made) n = InputsFitting(c, room - made);
    if (n == 0) break;
    made += run(c.state, samples + in, out + made, static_cast<uint16_t>(n));
    in += n;
  }
  *used = in;
  *written = made;
}

size_t ConverterStreamTail(const ConverterStream& c) {
  return ConverterStreamOutputRoom(c, c.conversion->taps[static_cast<int>(c.filters)]);
}

void FlushConverterStream(ConverterStream& c, int16_t* out, size_t room, size_t* written) {
  *written = 0;
  if (room < ConverterStreamTail(c)) return;
  constexpr size_t kLineWords = sizeof c.state.INTERPLINE / sizeof c.state.INTERPLINE[0];
  const int16_t silence[kLineWords] = {};
  size_t used = 0;
  ConvertStream(c, silence, c.conversion->taps[static_cast<int>(c.filters)], &used, out, room, written);
}

// The prototype has up * taps coefficients at up times the input rate (a
// symmetric decimator: 32 at the input rate), so its centre lies
// (up * taps - 1) / 2 of them behind the newest input; a symmetric
// decimator's output j follows input first + j down. Twice the delay in
// inputs of the prototype's rate is then num, and the delay num / (2 down)
// outputs.
size_t ConverterDelay(const Conversion& k, FilterVariant filters) {
  const long up = k.up;
  const long down = k.down;
  const long first = k.symmetric ? (k.due + down - 1) % down : 0;
  const long num = up * k.taps[static_cast<int>(filters)] - 1 - 2 * first;
  return static_cast<size_t>((num + down - 1) / (2 * down));
}
