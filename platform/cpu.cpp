#include "platform/cpu.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr const char* kNames[kSimdLevels] = {"portable", "sse41", "avx2"};

SimdLevel Probe() {
#if VCTOOL_X86_64
  // May run before the compiler's own start-up probe.
  __builtin_cpu_init();
  const bool sse41 = __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("popcnt");
  if (!sse41) return SimdLevel::kPortable;
  // The probe also asks whether the system saves the 256-bit registers.
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  return avx2 ? SimdLevel::kAvx2 : SimdLevel::kSse41;
#else
  return SimdLevel::kPortable;
#endif
}

// The choice of the environment, made once.
const SimdChoice& EnvironmentChoice() {
  static const SimdChoice choice = ChooseSimdLevel(std::getenv("VCTOOL_SIMD"), BestSimdLevel());
  return choice;
}

}  // namespace

const char* SimdLevelName(SimdLevel level) { return kNames[static_cast<int>(level)]; }

SimdLevel BestSimdLevel() {
  static const SimdLevel best = Probe();
  return best;
}

bool SimdLevelRuns(SimdLevel level) { return static_cast<int>(level) <= static_cast<int>(BestSimdLevel()); }

SimdChoice ChooseSimdLevel(const char* request, SimdLevel best) {
  if (request == nullptr || *request == '\0') return {best, ""};
  for (int i = 0; i < kSimdLevels; ++i) {
    if (std::strcmp(request, kNames[i]) != 0) continue;
    if (i <= static_cast<int>(best)) return {static_cast<SimdLevel>(i), ""};
    return {best, std::string("vctool: VCTOOL_SIMD=") + request + ": this processor lacks " + request +
                      "; running " + SimdLevelName(best)};
  }
  return {best, std::string("vctool: VCTOOL_SIMD=") + request + " is not portable, sse41 or avx2; running " +
                    SimdLevelName(best)};
}

const std::string& SimdLevelNote() { return EnvironmentChoice().note; }

bool UseSimdLevel(SimdLevel level) {
  if (!SimdLevelRuns(level)) return false;
  gSimdLevel.store(level, std::memory_order_relaxed);
  return true;
}

// Zero, the portable level, until this initialiser has run.
std::atomic<SimdLevel> gSimdLevel{EnvironmentChoice().level};

}  // namespace platform
