// The codec's kernels, one row per instruction-set level (platform/cpu.h).
//
// The group entry points decode and encode through the row of the level in
// use. Every kernel works on the codec state it is given and on nothing
// else, so kernels on different states may run at once. The portable row is
// the reference: it runs the per-sample routines DecodeOne and EncodeOne on
// the state. The x86 rows (kernels_x86.cpp) keep the state in vector
// registers for a whole call and give the same output bits and leave the
// same state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/state.h"
#include "platform/cpu.h"

// Decodes a run of codes of one depth, code 0 in the lowest bits of codes,
// into out[0], out[1], ...; the run's length is the kernel's own.
using DecodeKernel = void (*)(CodecState& s, uint64_t codes, int16_t* out);
// Encodes one frame of samples into its 48-bit code group, code j at bit
// Bits * j.
using EncodeKernel = uint64_t (*)(CodecState& s, const int16_t* in);
// Decodes groups whole code groups of three words each, none of them read as
// a silence record, into out[0], out[1], ...
using DecodeRunKernel = void (*)(CodecState& s, const uint16_t* words, size_t groups, int16_t* out);
// Encodes frames whole frames, one after the other, into their code groups,
// three words each: as many frame calls would, with the state kept in
// registers from one frame to the next.
using EncodeRunKernel = void (*)(CodecState& s, const int16_t* in, size_t frames, uint16_t* words);

// What the entry points of one depth call: the decoder for a whole group and
// for each of the three runs a silence marker may cut it into, the encoder
// for a frame, the decoder for a run of whole groups and the encoder for a
// run of whole frames.
struct DepthKernels {
  DecodeKernel group;  // every code of the group
  DecodeKernel word0;  // the codes that lie wholly in w0
  DecodeKernel word1;  // the codes that end in w1
  DecodeKernel word2;  // the codes that end in w2
  EncodeKernel frame;
  DecodeRunKernel run;  // whole groups, no silence records among them
  EncodeRunKernel frames = nullptr;  // whole frames
};

// The steps the kernels are built from, eight lanes at a time, so that a test
// can hold each one to its scalar counterpart on the edges of its range. The
// portable row applies the scalar primitives lane by lane; ring and
// coefficients are in the order H0..H7 and c0..c7.
struct CodecLanes {
  // R(a, b), S(a, b) and the saturating sum, lane by lane.
  void (*rounded)(const int16_t* a, const int16_t* b, int16_t* r);
  void (*scaled)(const int16_t* a, const int16_t* b, int16_t* r);
  void (*sum)(const int16_t* a, const int16_t* b, int16_t* r);
  // The step after old for multiplier m, limited to STEPMIN..stepMax: the
  // encoder's form, every lane at once.
  void (*nextStep)(const int16_t* m, const int16_t* old, int16_t stepMax, int16_t* r);
  // The decoder's form for a code of multiplier m and level l: dq = S(l, old)
  // and the next step.
  void (*adaptStep)(const int16_t* m, const int16_t* l, const int16_t* old, int16_t stepMax, int16_t* dq,
                    int16_t* step);
  // The decoder's reconstruction: sr, the high half of XPZCALC(dq), and the
  // de-emphasised output after last.
  void (*reconstruct)(const int16_t* c, const int16_t* h, int16_t dq, int16_t last, int16_t* sr, int16_t* out);
  // The encoder's prediction: its high half and, with the pre-emphasis of
  // prev, the value the input is compared with.
  void (*predict)(const int16_t* c, const int16_t* h, int16_t prev, int16_t* prediction, int16_t* emphasised);
  // PZPRED(dq) on c against h, then the push of sr and dq into h.
  void (*update)(int16_t* c, int16_t* h, int16_t sr, int16_t dq);
};

struct CodecKernels {
  const char* name;  // what the row runs
  DepthKernels bits2, bits3, bits4;
  CodecLanes lanes;
};

template <unsigned Bits>
constexpr const DepthKernels& KernelsOfDepth(const CodecKernels& k) {
  static_assert(Bits >= 2 && Bits <= 4);
  if constexpr (Bits == 2) return k.bits2;
  if constexpr (Bits == 3) return k.bits3;
  return k.bits4;
}

// The row of a level.
const CodecKernels& CodecKernelsOf(platform::SimdLevel level);

// Each entry point holds its own table of rows by level, with the kernels
// it calls and no others, so that a program that only decodes links none of
// the encoder's kernels: a decoder's row has no frame or run kernel, an encoder's
// none of the decode runs, and neither has the lanes.
using CodecRows = const CodecKernels* const[platform::kSimdLevels];

constexpr CodecKernels DecoderRow(const char* name, const DepthKernels& bits2, const DepthKernels& bits3,
                                  const DepthKernels& bits4) {
  const auto runs = [](const DepthKernels& k) {
    return DepthKernels{k.group, k.word0, k.word1, k.word2, nullptr, k.run, nullptr};
  };
  return {name, runs(bits2), runs(bits3), runs(bits4), {}};
}

constexpr CodecKernels EncoderRow(const char* name, const DepthKernels& bits2, const DepthKernels& bits3,
                                  const DepthKernels& bits4) {
  const auto frame = [](const DepthKernels& k) {
    return DepthKernels{nullptr, nullptr, nullptr, nullptr, k.frame, nullptr, k.frames};
  };
  return {name, frame(bits2), frame(bits3), frame(bits4), {}};
}

// The row an entry point runs on s, read once per call: the level in use, or
// the portable row for a state the vector kernels do not take. They rely on
// what every set-up and every sample leave behind, a step and a step limit
// of at least STEPMIN, so that every scaled threshold is positive.
inline const CodecKernels& CodecKernelsFor(const CodecState& s, const CodecRows& rows) {
  if (s.STEPSIZE < STEPMIN || s.STEPMAX < STEPMIN) return *rows[static_cast<int>(platform::SimdLevel::kPortable)];
  return *rows[static_cast<int>(platform::SimdLevelInUse())];
}

// The rows. Only the row of a level the processor runs may be called.
extern const CodecKernels kPortableCodecKernels;
#if VCTOOL_X86_64
extern const CodecKernels kSse41CodecKernels;
extern const CodecKernels kVex128CodecKernels;
// The same kernels in the decoder's rows and in the encoder's.
extern const CodecKernels kSse41DecoderRow, kVex128DecoderRow;
extern const CodecKernels kSse41EncoderRow, kVex128EncoderRow;
#endif

// The portable kernels, defined next to the per-sample routines they run.
namespace codec_portable {
template <unsigned Bits, unsigned Count>
void Decode(CodecState& s, uint64_t codes, int16_t* out);
template <unsigned Bits>
uint64_t Encode(CodecState& s, const int16_t* in);
template <unsigned Bits>
void DecodeRun(CodecState& s, const uint16_t* words, size_t groups, int16_t* out);
template <unsigned Bits>
void EncodeRun(CodecState& s, const int16_t* in, size_t frames, uint16_t* words);
}  // namespace codec_portable
