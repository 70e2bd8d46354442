// The choice, per call, between the scalar block procedure and the vector
// paths (vectorframes.h, x86kernels.h). The scalar procedure defines the
// results; the vector paths compute the same integers and leave the same
// converter state behind.
#pragma once

#include <cstdint>

#include "resample/blockproc.h"
#include "resample/converter.h"
#include "resample/vectorpath.h"
#include "resample/x86kernels.h"

namespace resample_detail {

// A polyphase routine on the selected path. A call with nothing to do, or
// with a phase that no call sequence after an initialisation leaves behind,
// goes to the scalar procedure, which defines what happens then.
template <int U, int D, int T, int Shift>
uint16_t POLYPHASEROUTINE(const int16_t (&table)[U * T / 2], const int16_t (&rows)[U * T], const int16_t* source,
                          int16_t* destination, uint16_t count) {
#if defined(__x86_64__) || defined(__i386__)
  if (count != 0 && gConverter.INTERPPHASE <= 0 && gConverter.INTERPPHASE > -D) {
    switch (gVectorPath) {
      case VectorPath::kAvx2:
        return Avx2Kernels::POLYPHASE<U, D, T, Shift>(rows, source, destination, count);
      case VectorPath::kSse41:
        return Sse41Kernels::POLYPHASE<U, D, T, Shift>(rows, source, destination, count);
      case VectorPath::kScalar:
        break;
    }
  }
#else
  (void)rows;
#endif
  return POLYPHASEBLOCK<U, D, T, Shift>(table, source, destination, count);
}

}  // namespace resample_detail
