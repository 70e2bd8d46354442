#include "resample/decimators.h"

#include "resample/blockproc.h"
#include "resample/tables.h"
#include "resample/vectorblocks.h"

using resample_detail::CLAMP16;
using resample_detail::POLYPHASEROUTINE;
using resample_detail::STOREHALVED;

namespace {

// The symmetric decimators: one 32-tap filter whose taps m and 31 - m share
// C[m], evaluated only after the inputs whose count since initialisation
// (INTERPPHASE, modulo 65536) satisfies (count & DueMask) == DueValue. The
// count is tested as an unsigned 16-bit value so that its low bits stay
// right once it passes 32767.
template <unsigned DueMask, unsigned DueValue>
uint16_t SYMMETRICBLOCK(const int16_t (&table)[SYMTAPS / 2], const int16_t* source, int16_t* destination,
                        uint16_t count) {
  constexpr unsigned kMask = SYMTAPS - 1;
  ConverterState& s = gConverter;
  uint16_t counter = static_cast<uint16_t>(s.INTERPPHASE);
  int16_t* out = destination;
  for (const int16_t* const end = source + count; source != end; ++source) {
    STOREHALVED<SYMTAPS>(s, *source);
    counter = static_cast<uint16_t>(counter + 1u);
    if ((counter & DueMask) != DueValue) continue;

    // A pair of halved samples sums within -32768 .. 32766, so it is added
    // before the one multiplication. Full-scale pairs that follow the signs
    // of every DECIMTABHALF coefficient reach 2288544662 in magnitude, past
    // 32 bits: the sum is kept in 64 bits and such outputs clamp.
    const unsigned pos = s.INTERPPOS;
    const int16_t* const line = s.INTERPLINE;
    int64_t acc = 0;
    for (unsigned m = 0; m < SYMTAPS / 2; ++m) {
      const int32_t pair = line[(pos + m) & kMask] + line[(pos + kMask - m) & kMask];
      acc += static_cast<int32_t>(table[m]) * pair;
    }
    *out++ = CLAMP16(acc >> 15);
  }
  s.INTERPPHASE = static_cast<int16_t>(counter);
  return static_cast<uint16_t>(out - destination);
}

// A symmetric decimator on the selected path: an output after every input
// whose count is Due modulo D. Wide: the table's sums may pass 32 bits, and
// the vector paths must widen before adding lanes up.
template <unsigned D, unsigned Due, bool Wide>
uint16_t SYMMETRICROUTINE(const int16_t (&table)[SYMTAPS / 2], const int16_t* source, int16_t* destination,
                          uint16_t count) {
#if defined(__x86_64__) || defined(__i386__)
  using namespace resample_detail;
  if (count != 0) {
    switch (gVectorPath) {
      case VectorPath::kAvx2:
        return Avx2Kernels::SYMMETRIC<D, Due, Wide>(table, source, destination, count);
      case VectorPath::kSse41:
        return Sse41Kernels::SYMMETRIC<D, Due, Wide>(table, source, destination, count);
      case VectorPath::kScalar:
        break;
    }
  }
#endif
  return SYMMETRICBLOCK<D - 1, Due>(table, source, destination, count);
}

}  // namespace

void HLDECIMINIT() { HLINTERPINIT(); }

// With the input halved, HLDECIMBUF_11025 weighs its inputs by
// coefficient / 32768 and HLDECIMBUF_22050, which sums twice the taps of the
// same low-pass, by coefficient / 65536.

uint16_t HLDECIMBUF_11025(const int16_t* source, int16_t* destination, uint16_t count) {
  return POLYPHASEROUTINE<32, 49, DECIMTAPS11025, 14>(DECIMTAB, DECIMROWS11025, source, destination, count);
}

uint16_t HLDECIMBUF_22050(const int16_t* source, int16_t* destination, uint16_t count) {
  return POLYPHASEROUTINE<16, 49, DECIMTAPS22050, 15>(DECIMTAB, DECIMROWS22050, source, destination, count);
}

uint16_t HLDECIMBUFHALF22050(const int16_t* source, int16_t* destination, uint16_t count) {
  return SYMMETRICROUTINE<2u, 1u, true>(DECIMTABHALF, source, destination, count);
}

uint16_t HLDECIMBUFQRTR44100(const int16_t* source, int16_t* destination, uint16_t count) {
  return SYMMETRICROUTINE<4u, 0u, false>(DECIMTABQRTR, source, destination, count);
}
