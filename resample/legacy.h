// The converter's legacy entry points: the module's original interface,
// each routine on one shared default state, gConverter. Nothing of the
// program or the library calls them; they stay because tests pin the
// module's behaviour through them. Every converter of the program and the
// library has a state of its own instead (resample/stream.h).
//
// Each call consumes all count input samples, writes every output sample
// they complete and returns how many it wrote; history and phase carry
// across calls, so a stream cut into blocks anywhere converts as in one
// piece.
#pragma once

#include <cstdint>

#include "resample/converter.h"
#include "resample/kernels.h"

// The default state.
extern ConverterState gConverter;

// Clears gConverter, for an interpolation or a decimation run.
void HLINTERPINIT();
void HLDECIMINIT();
// LineCheck of gConverter.
uint16_t HLINTERPCHECK();

#ifdef VCTOOL_LONG_FILTER
// The routines with the filters of the variant a test is built for.
inline uint16_t HLINTERPBUF_144(const int16_t* source, int16_t* destination, uint16_t count) {  // x2
  return ConverterKernelsInUse().interp144(gConverter, source, destination, count);
}
inline uint16_t HLINTERPBUF_211(const int16_t* source, int16_t* destination, uint16_t count) {  // x3
  return ConverterKernelsInUse().interp211(gConverter, source, destination, count);
}
inline uint16_t HLINTERPBUF_11025(const int16_t* source, int16_t* destination, uint16_t count) {  // x49/32
  return ConverterKernelsInUse().interp11025(gConverter, source, destination, count);
}
inline uint16_t HLINTERPBUF_22050(const int16_t* source, int16_t* destination, uint16_t count) {  // x49/16
  return ConverterKernelsInUse().interp22050(gConverter, source, destination, count);
}
inline uint16_t HLDECIMBUF_11025(const int16_t* source, int16_t* destination, uint16_t count) {  // 11025 -> 7200
  return ConverterKernelsInUse().decim11025(gConverter, source, destination, count);
}
inline uint16_t HLDECIMBUF_22050(const int16_t* source, int16_t* destination, uint16_t count) {  // 22050 -> 7200
  return ConverterKernelsInUse().decim22050(gConverter, source, destination, count);
}
inline uint16_t HLDECIMBUFHALF22050(const int16_t* source, int16_t* destination, uint16_t count) {  // -> 11025
  return ConverterKernelsInUse().decimHalf(gConverter, source, destination, count);
}
inline uint16_t HLDECIMBUFQRTR44100(const int16_t* source, int16_t* destination, uint16_t count) {  // -> 11025
  return ConverterKernelsInUse().decimQuarter(gConverter, source, destination, count);
}
#endif
