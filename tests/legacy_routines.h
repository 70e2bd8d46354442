// The legacy entry points of each bit depth and each conversion, for tests
// that hold the program's output to the module run directly.
#pragma once

#include <cstdint>

#include "codec/legacy.h"
#include "resample/conversions.h"
#include "resample/legacy.h"

using EncodeFn = uint32_t (*)(const int16_t* samples, uint16_t* words);
using DecodeFn = uint32_t (*)(uint16_t word0, uint16_t word1, uint16_t word2, int16_t* samples);
using ConvertFn = uint16_t (*)(const int16_t* source, int16_t* destination, uint16_t count);

inline EncodeFn LegacyEncoder(int bits) { return bits == 2 ? HLCOM2BPS : bits == 3 ? HLCOM3BPS : HLCOM4BPS; }
inline DecodeFn LegacyDecoder(int bits) { return bits == 2 ? HLDECOM2BPS : bits == 3 ? HLDECOM3BPS : HLDECOM4BPS; }

inline ConvertFn LegacyRoutine(const Conversion& c) {
  const auto r = c.routine;
  if (r == &ConverterKernels::interp144) return HLINTERPBUF_144;
  if (r == &ConverterKernels::interp211) return HLINTERPBUF_211;
  if (r == &ConverterKernels::interp11025) return HLINTERPBUF_11025;
  if (r == &ConverterKernels::interp22050) return HLINTERPBUF_22050;
  if (r == &ConverterKernels::decim11025) return HLDECIMBUF_11025;
  if (r == &ConverterKernels::decim22050) return HLDECIMBUF_22050;
  if (r == &ConverterKernels::decimHalf) return HLDECIMBUFHALF22050;
  return HLDECIMBUFQRTR44100;
}
