#include "resample/decimators.h"

#include "resample/converter.h"
#include "resample/kernels.h"

// What each routine is: resample/routines.h.

void HLDECIMINIT() { HLINTERPINIT(); }

uint16_t HLDECIMBUF_11025(const int16_t* source, int16_t* destination, uint16_t count) {
  return ConverterKernelsInUse().decim11025(source, destination, count);
}

uint16_t HLDECIMBUF_22050(const int16_t* source, int16_t* destination, uint16_t count) {
  return ConverterKernelsInUse().decim22050(source, destination, count);
}

uint16_t HLDECIMBUFHALF22050(const int16_t* source, int16_t* destination, uint16_t count) {
  return ConverterKernelsInUse().decimHalf(source, destination, count);
}

uint16_t HLDECIMBUFQRTR44100(const int16_t* source, int16_t* destination, uint16_t count) {
  return ConverterKernelsInUse().decimQuarter(source, destination, count);
}
