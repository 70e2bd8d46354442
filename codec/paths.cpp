/*
 * Picks the codec path by asking the processor at start-up; UseCodecPath can change it later,
 * subject to the same check.
 */
#include "codec/paths.h"

#include <initializer_list>

bool CodecPathRuns(CodecPath path) {
  switch (path) {
    case CodecPath::Portable:
      return true;
#if VCTOOL_X86_KERNELS
    case CodecPath::Sse41:
      // Needed because gCodecPath's initialiser gets here during static initialisation, perhaps
      // before the runtime has gathered the processor data.
      __builtin_cpu_init();
      return __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("popcnt");
    case CodecPath::Avx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
             __builtin_cpu_supports("popcnt");
#else
    default:
      return false;
#endif
  }
  return false;
}

CodecPath BestCodecPath() {
  for (CodecPath p : {CodecPath::Avx2, CodecPath::Sse41}) {
    if (CodecPathRuns(p)) return p;
  }
  return CodecPath::Portable;
}

bool UseCodecPath(CodecPath path) {
  if (!CodecPathRuns(path)) return false;
  gCodecPath = path;
  return true;
}

// Zero, hence Portable, until this initialiser runs.
CodecPath gCodecPath = BestCodecPath();
