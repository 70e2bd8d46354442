// The instruction-set level the codec and the converter run their kernels at.
//
// The processor is probed once, and one level holds for the whole program:
// every module keeps one row of kernels per level, with the portable routines
// as the reference that the other rows reproduce bit for bit, and reads the
// row of the level in use. The environment variable VCTOOL_SIMD
// (portable, sse41 or avx2) asks for a level; a level the processor lacks,
// or a value that names none, falls back to the best level it runs, and a
// one-line note for people is recorded (SimdLevelNote): the programs print
// it on standard error, the library hands it to whoever asks. Nothing here
// prints. Tests and benchmarks change the level in process.
#pragma once

#include <atomic>
#include <cstdint>

// A build for an embedded target may leave the x86 kernels out
// (VCTOOL_PORTABLE_ONLY): the portable ones then run on every processor.
#if defined(__x86_64__) && !defined(VCTOOL_PORTABLE_ONLY)
#define VCTOOL_X86_64 1
#else
#define VCTOOL_X86_64 0
#endif

// The instruction sets of each x86 level: what the probe asks the processor
// for, and what the kernels of the level are compiled for. Each level
// includes the ones below it. POPCNT counts the encoder's codes; BMI1 and
// BMI2 let the compiler use their shifts and masks.
#define VCTOOL_SSE41_TARGET "sse4.1,popcnt"
#define VCTOOL_AVX2_TARGET "avx2,bmi,bmi2,popcnt"

// Compiles the code up to VCTOOL_END_TARGET for one instruction-set level,
// e.g. VCTOOL_BEGIN_TARGET(VCTOOL_SSE41_TARGET). Functions there run only on
// a processor at that level, so only rows of that level may point to them.
#define VCTOOL_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define VCTOOL_BEGIN_TARGET(set) \
  VCTOOL_PRAGMA(clang attribute push(__attribute__((target(set))), apply_to = function))
#define VCTOOL_END_TARGET _Pragma("clang attribute pop")
#else
#define VCTOOL_BEGIN_TARGET(set) _Pragma("GCC push_options") VCTOOL_PRAGMA(GCC target(set))
#define VCTOOL_END_TARGET _Pragma("GCC pop_options")
#endif

namespace platform {

enum class SimdLevel : uint8_t {
  kPortable = 0,  // plain C++ on every processor: the reference
  kSse41 = 1,     // x86-64 with SSE4.1 and POPCNT: 128-bit kernels
  kAvx2 = 2,      // x86-64 with AVX2, BMI1, BMI2: VEX-encoded kernels, 256-bit where a module has them
};
inline constexpr int kSimdLevels = 3;

// "portable", "sse41" or "avx2": the names VCTOOL_SIMD takes.
const char* SimdLevelName(SimdLevel level);
// The highest level this processor runs; it runs every level below it too.
SimdLevel BestSimdLevel();
bool SimdLevelRuns(SimdLevel level);

// The level a value of VCTOOL_SIMD asks for (nullptr or empty: not set) on a
// processor whose best level is best, and a line for people when the value
// cannot be followed as it stands (empty otherwise).
struct SimdChoice {
  SimdLevel level;
  char note[160];  // NUL-terminated; a longer request is cut to fit
};
SimdChoice ChooseSimdLevel(const char* request, SimdLevel best);

// The note for people from the start-up choice of VCTOOL_SIMD, empty when
// the value was followed as it stands or not set.
const char* SimdLevelNote();

// The level in use. Start-up sets it from the probe and VCTOOL_SIMD; until
// then it reads portable, which is always right, only slower. Atomic, so
// that a test may change it while other threads run kernels.
extern std::atomic<SimdLevel> gSimdLevel;
inline SimdLevel SimdLevelInUse() { return gSimdLevel.load(std::memory_order_relaxed); }
// Makes every kernel run at level from the next call on. A level the
// processor lacks is refused (false) and the level stays as it was.
bool UseSimdLevel(SimdLevel level);

}  // namespace platform
