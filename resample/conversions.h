// The converter's conversions, each named once: its rates, its ratio, the
// routine of the kernel rows that runs it and the taps it takes in each
// filter variant. The program, the library, the Python module and the
// benchmarks all read this table.
#pragma once

#include <cstdint>

#include "resample/kernels.h"
#include "resample/tables.h"

// The conversions, in the order of the table (and of the library's
// vctool_conversion).
enum class ConversionId : uint8_t {
  kInterp14400,   // 7200 -> 14400 Hz
  kInterp21100,   // 7200 -> 21600 Hz, announced by the program as 21100 Hz
  kInterp11025,   // 7200 -> 11025 Hz
  kInterp22050,   // 7200 -> 22050 Hz
  kDecim11025,    // 11025 -> 7200 Hz
  kDecim22050,    // 22050 -> 7200 Hz
  kDecimHalf,     // 22050 -> 11025 Hz
  kDecimQuarter,  // 44100 -> 11025 Hz
};

// A rate conversion: up output samples for every down input samples.
struct Conversion {
  uint16_t sourceRate;       // the rates as the program's report and the headers name them
  uint16_t destinationRate;
  uint16_t up;
  uint16_t down;
  ConverterFn ConverterKernels::*routine;  // its routine in every kernel row
  // A symmetric decimator gives one output after every input whose count
  // since the reset is due modulo down; a polyphase routine keeps a phase.
  bool symmetric;
  uint16_t due;
  uint16_t taps[kFilterVariants];  // taps per output, by FilterVariant

  // The rate the output samples really have: destinationRate but for the
  // 21100 Hz one, which in truth is 21600.
  constexpr uint16_t OutputRate() const { return static_cast<uint16_t>(uint32_t{sourceRate} * up / down); }
};

inline constexpr Conversion kConversions[] = {
    {7200, 14400, 2, 1, &ConverterKernels::interp144, false, 0,
     {kInterpTapsOf<FilterVariant::kLong>, kInterpTapsOf<FilterVariant::kShort>}},
    {7200, 21100, 3, 1, &ConverterKernels::interp211, false, 0,
     {kInterpTapsOf<FilterVariant::kLong>, kInterpTapsOf<FilterVariant::kShort>}},
    {7200, 11025, 49, 32, &ConverterKernels::interp11025, false, 0,
     {kInterpTapsOf<FilterVariant::kLong>, kInterpTapsOf<FilterVariant::kShort>}},
    {7200, 22050, 49, 16, &ConverterKernels::interp22050, false, 0,
     {kInterpTapsOf<FilterVariant::kLong>, kInterpTapsOf<FilterVariant::kShort>}},
    {11025, 7200, 32, 49, &ConverterKernels::decim11025, false, 0,
     {kDecimTaps11025Of<FilterVariant::kLong>, kDecimTaps11025Of<FilterVariant::kShort>}},
    {22050, 7200, 16, 49, &ConverterKernels::decim22050, false, 0,
     {kDecimTaps22050Of<FilterVariant::kLong>, kDecimTaps22050Of<FilterVariant::kShort>}},
    {22050, 11025, 1, 2, &ConverterKernels::decimHalf, true, 1, {kSymmetricTaps, kSymmetricTaps}},
    {44100, 11025, 1, 4, &ConverterKernels::decimQuarter, true, 0, {kSymmetricTaps, kSymmetricTaps}},
};
inline constexpr int kConversionCount = static_cast<int>(sizeof kConversions / sizeof kConversions[0]);

constexpr const Conversion& ConversionOf(ConversionId id) { return kConversions[static_cast<int>(id)]; }

// The routine of a conversion in the kernel row of a variant at the level in use.
inline ConverterFn RoutineOf(const Conversion& c, FilterVariant variant) {
  return ConverterKernelsInUse(variant).*(c.routine);
}
