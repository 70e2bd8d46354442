// Converting a stream that arrives in pieces of any size, into output
// buffers of any size: a converter state of its own and the conversion it
// runs. The program's operations and the library's objects both run on
// these.
//
// Plain structs over caller-provided buffers: no allocation, no exceptions,
// nothing of the C++ runtime, so that the library can be built without it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "resample/conversions.h"
#include "resample/converter.h"
#include "resample/tables.h"

struct ConverterStream {
  ConverterState state;
  const Conversion* conversion;
  FilterVariant filters;
};

// Starts a new stream: the delay line, the position and the phase cleared.
void StartConverterStream(ConverterStream& c, const Conversion& conversion, FilterVariant filters);
// Takes up to count samples (*used says how many) and writes up to room
// samples (*written says how many). It stops early at the last input whose
// outputs still fit.
void ConvertStream(ConverterStream& c, const int16_t* samples, size_t count, size_t* used, int16_t* out,
                   size_t room, size_t* written);
// The samples that count more inputs give, exactly; SIZE_MAX when more than
// a size_t holds.
size_t ConverterStreamOutputRoom(const ConverterStream& c, size_t count);

// The outputs the filter history still holds: those of as many zeros as the
// routine's delay line has words, after which it holds only zeros.
size_t ConverterStreamTail(const ConverterStream& c);
// Writes the tail into out, which holds room samples, as feeding those zeros
// writes it, and leaves the stream as they leave it; with room for less,
// writes nothing. *written says how many were written.
void FlushConverterStream(ConverterStream& c, int16_t* out, size_t room, size_t* written);
// The group delay of a conversion in output samples, rounded to the nearest
// (ties down): the centre of its prototype filter, less the inputs a
// symmetric decimator takes before its first output, in outputs.
size_t ConverterDelay(const Conversion& k, FilterVariant filters);
