// The legacy interpolators on the program's converter state, with the
// filters of the variant the program is built for. Built once per variant.
#include "resample/interpolators.h"

#include "resample/converter.h"
#include "resample/kernels.h"

// What each routine is: resample/routines.h.

uint16_t HLINTERPBUF_144(const int16_t* source, int16_t* destination, uint16_t count) {
  return ConverterKernelsInUse().interp144(gConverter, source, destination, count);
}

uint16_t HLINTERPBUF_211(const int16_t* source, int16_t* destination, uint16_t count) {
  return ConverterKernelsInUse().interp211(gConverter, source, destination, count);
}

uint16_t HLINTERPBUF_11025(const int16_t* source, int16_t* destination, uint16_t count) {
  return ConverterKernelsInUse().interp11025(gConverter, source, destination, count);
}

uint16_t HLINTERPBUF_22050(const int16_t* source, int16_t* destination, uint16_t count) {
  return ConverterKernelsInUse().interp22050(gConverter, source, destination, count);
}
