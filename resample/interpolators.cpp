#include "resample/interpolators.h"

#include "resample/tables.h"
#include "resample/vectorblocks.h"

using resample_detail::POLYPHASEROUTINE;

// Outputs are floor(acc / 16384): the input was halved on entry and the
// coefficients are Q15, so each output is the sum of sample x coefficient / 32768.

uint16_t HLINTERPBUF_144(const int16_t* source, int16_t* destination, uint16_t count) {
  return POLYPHASEROUTINE<2, 1, INTERPTAPS, 14>(INTERPTAB2, INTERPROWS2, source, destination, count);
}

uint16_t HLINTERPBUF_211(const int16_t* source, int16_t* destination, uint16_t count) {
  return POLYPHASEROUTINE<3, 1, INTERPTAPS, 14>(INTERPTAB3, INTERPROWS3, source, destination, count);
}

uint16_t HLINTERPBUF_11025(const int16_t* source, int16_t* destination, uint16_t count) {
  return POLYPHASEROUTINE<49, 32, INTERPTAPS, 14>(INTERPTAB49, INTERPROWS49, source, destination, count);
}

uint16_t HLINTERPBUF_22050(const int16_t* source, int16_t* destination, uint16_t count) {
  return POLYPHASEROUTINE<49, 16, INTERPTAPS, 14>(INTERPTAB49, INTERPROWS49, source, destination, count);
}
