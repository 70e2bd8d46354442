#include "resample/converter.h"

#include "resample/vectorpath.h"

ConverterState gConverter = {{}, 0, 0};

void HLINTERPINIT() {
  for (int16_t& w : gConverter.INTERPLINE) w = 0;
  gConverter.INTERPPOS = 0;
  gConverter.INTERPPHASE = 0;
}

uint16_t HLINTERPCHECK() {
  constexpr uint16_t kWords = sizeof gConverter.INTERPLINE / sizeof gConverter.INTERPLINE[0];
  for (uint16_t i = 0; i < kWords; ++i) {
    if (gConverter.INTERPLINE[i] != 0) return static_cast<uint16_t>(kWords - 1 - i);
  }
  return 0;
}

namespace resample_detail {

VectorPath BESTVECTORPATH() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();  // may run before the library's own initialisation
  if (__builtin_cpu_supports("avx2")) return VectorPath::kAvx2;
  if (__builtin_cpu_supports("sse4.1")) return VectorPath::kSse41;
#endif
  return VectorPath::kScalar;
}

bool SELECTVECTORPATH(VectorPath path) {
  if (static_cast<int>(path) > static_cast<int>(BESTVECTORPATH())) return false;
  gVectorPath = path;
  return true;
}

// Zero, the scalar path, until this initialiser has run; so a routine called
// from another start-up initialiser is merely slower, never wrong.
VectorPath gVectorPath = BESTVECTORPATH();

}  // namespace resample_detail
