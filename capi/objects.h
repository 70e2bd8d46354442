// The objects behind the C API's handles: one codec or converter stream
// each (its state and what an incomplete block leaves over), and the
// caller's silence settings. Only the library and its benchmarks see them.
#pragma once

#include <cstdint>

#include "codec/stream.h"
#include "resample/stream.h"
#include "vctool/vctool.h"

struct vctool_encoder {
  EncoderStream stream;
};

struct vctool_decoder {
  DecoderStream stream;
  bool silenceEnabled;
  vctool_silence_fn silenceCallback;
  void* silenceUserData;
};

struct vctool_converter {
  ConverterStream stream;
};
