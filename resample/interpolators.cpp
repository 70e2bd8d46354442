#include "resample/interpolators.h"

#include "resample/kernels.h"

// What each routine is: resample/routines.h.

uint16_t HLINTERPBUF_144(const int16_t* source, int16_t* destination, uint16_t count) {
  return ConverterKernelsInUse().interp144(source, destination, count);
}

uint16_t HLINTERPBUF_211(const int16_t* source, int16_t* destination, uint16_t count) {
  return ConverterKernelsInUse().interp211(source, destination, count);
}

uint16_t HLINTERPBUF_11025(const int16_t* source, int16_t* destination, uint16_t count) {
  return ConverterKernelsInUse().interp11025(source, destination, count);
}

uint16_t HLINTERPBUF_22050(const int16_t* source, int16_t* destination, uint16_t count) {
  return ConverterKernelsInUse().interp22050(source, destination, count);
}
