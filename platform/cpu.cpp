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

// The choice of the environment, made once at start-up: by the initialiser
// of gSimdLevel below, or by whichever initialiser of another file asks for
// the note before it.
SimdChoice gEnvironmentChoice{};
std::atomic<bool> gChosen{false};

const SimdChoice& EnvironmentChoice() {
  if (!gChosen.load(std::memory_order_acquire)) {
    gEnvironmentChoice = ChooseSimdLevel(std::getenv("VCTOOL_SIMD"), BestSimdLevel());
    gChosen.store(true, std::memory_order_release);
  }
  return gEnvironmentChoice;
}

// Appends text to a choice's note, as much as fits.
void Append(SimdChoice& choice, const char* text) {
  const size_t used = std::strlen(choice.note);
  const size_t room = sizeof choice.note - 1 - used;
  const size_t n = std::strlen(text) < room ? std::strlen(text) : room;
  std::memcpy(choice.note + used, text, n);
  choice.note[used + n] = '\0';
}

// The probe's answer, kept: computed again by a thread that finds none yet,
// which gives the same.
std::atomic<int> gBest{-1};

}  // namespace

const char* SimdLevelName(SimdLevel level) { return kNames[static_cast<int>(level)]; }

SimdLevel BestSimdLevel() {
  int best = gBest.load(std::memory_order_relaxed);
  if (best < 0) {
    best = static_cast<int>(Probe());
    gBest.store(best, std::memory_order_relaxed);
  }
  return static_cast<SimdLevel>(best);
}

bool SimdLevelRuns(SimdLevel level) { return static_cast<int>(level) <= static_cast<int>(BestSimdLevel()); }

SimdChoice ChooseSimdLevel(const char* request, SimdLevel best) {
  SimdChoice choice{best, ""};
  if (request == nullptr || *request == '\0') return choice;
  for (int i = 0; i < kSimdLevels; ++i) {
    if (std::strcmp(request, kNames[i]) != 0) continue;
    if (i <= static_cast<int>(best)) {
      choice.level = static_cast<SimdLevel>(i);
      return choice;
    }
    Append(choice, "vctool: VCTOOL_SIMD=");
    Append(choice, request);
    Append(choice, ": this processor lacks ");
    Append(choice, request);
    Append(choice, "; running ");
    Append(choice, SimdLevelName(best));
    return choice;
  }
  Append(choice, "vctool: VCTOOL_SIMD=");
  Append(choice, request);
  Append(choice, " is not portable, sse41 or avx2; running ");
  Append(choice, SimdLevelName(best));
  return choice;
}

const char* SimdLevelNote() { return EnvironmentChoice().note; }

bool UseSimdLevel(SimdLevel level) {
  if (!SimdLevelRuns(level)) return false;
  gSimdLevel.store(level, std::memory_order_relaxed);
  return true;
}

// Zero, the portable level, until this initialiser has run.
std::atomic<SimdLevel> gSimdLevel{EnvironmentChoice().level};

}  // namespace platform
