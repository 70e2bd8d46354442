// The objects behind the C API's handles: one codec or converter state
// each, and what an incomplete block leaves over. Only the library and its
// benchmarks see them.
#pragma once

#include <cstdint>

#include "codec/state.h"
#include "resample/converter.h"
#include "resample/kernels.h"
#include "vctool/vctool.h"

struct vctool_encoder {
  CodecState state;
  unsigned bits;
  unsigned frame;       // samples per code group
  unsigned pending;     // samples of the next frame held in carry
  int16_t carry[24];
};

struct vctool_decoder {
  CodecState state;
  unsigned bits;
  unsigned group;        // samples of a whole code group
  unsigned pending;      // words of the next group held in carry
  uint16_t carry[2];
  bool silenceEnabled;
  vctool_silence_fn silenceCallback;
  void* silenceUserData;
};

// What a conversion runs: its routine in the rows of ConverterKernels, and
// its steps. A polyphase routine gives u outputs per d inputs; a symmetric
// decimator gives one output after every input whose count since the reset
// is due modulo d.
struct Conversion {
  ConverterFn ConverterKernels::*routine;
  bool symmetric;
  int u, d;
  unsigned due;
};

struct vctool_converter {
  ConverterState state;
  FilterVariant filters;
  const Conversion* conversion;
};
