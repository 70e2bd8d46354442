// The legacy decimators on the program's converter state, with the filters
// of the variant the program is built for. Built once per variant.
#include "resample/decimators.h"

#include "resample/converter.h"
#include "resample/kernels.h"

// What each routine is: resample/routines.h.

void HLDECIMINIT() { HLINTERPINIT(); }

uint16_t HLDECIMBUF_11025(const int16_t* source, int16_t* destination, uint16_t count) {
  return ConverterKernelsInUse().decim11025(gConverter, source, destination, count);
}

uint16_t HLDECIMBUF_22050(const int16_t* source, int16_t* destination, uint16_t count) {
  return ConverterKernelsInUse().decim22050(gConverter, source, destination, count);
}

uint16_t HLDECIMBUFHALF22050(const int16_t* source, int16_t* destination, uint16_t count) {
  return ConverterKernelsInUse().decimHalf(gConverter, source, destination, count);
}

uint16_t HLDECIMBUFQRTR44100(const int16_t* source, int16_t* destination, uint16_t count) {
  return ConverterKernelsInUse().decimQuarter(gConverter, source, destination, count);
}
