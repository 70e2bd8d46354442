// The objects behind the C API's handles: one codec or converter stream
// each (its state and what an incomplete block leaves over), and the
// caller's silence settings. Only the library and its benchmarks see them.
#pragma once

#include <cstdint>

#include "codec/stream.h"
#include "resample/stream.h"
#include "vctool/vctool.h"

// Each object starts with its kind, which every call checks, so that a
// handle of one kind handed to a call of another is refused; destroy clears
// it.
enum ObjectKind : uint32_t {
  kEncoderKind = 0x56434e45,    // "ENCV"
  kDecoderKind = 0x56434544,    // "DECV"
  kConverterKind = 0x56434e43,  // "CNCV"
};

struct vctool_encoder {
  uint32_t kind;
  bool ownMemory;  // made by create, so destroy frees it; init's memory is the caller's
  EncoderStream stream;
};

struct vctool_decoder {
  uint32_t kind;
  bool ownMemory;
  DecoderStream stream;
  bool silenceEnabled;
  vctool_silence_fn silenceCallback;
  void* silenceUserData;
};

struct vctool_converter {
  uint32_t kind;
  bool ownMemory;
  ConverterStream stream;
};
