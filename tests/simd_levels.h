// The instruction-set levels a test runs the kernels at.
#pragma once

#include <string>
#include <vector>

#include "platform/cpu.h"

namespace simd_test {

using platform::SimdLevel;

// The levels this processor runs, portable first.
inline std::vector<SimdLevel> RunnableLevels() {
  std::vector<SimdLevel> levels;
  for (SimdLevel l : {SimdLevel::kPortable, SimdLevel::kSse41, SimdLevel::kAvx2}) {
    if (platform::SimdLevelRuns(l)) levels.push_back(l);
  }
  return levels;
}

// The levels above portable that this processor runs.
inline std::vector<SimdLevel> VectorLevels() {
  std::vector<SimdLevel> levels = RunnableLevels();
  levels.erase(levels.begin());
  return levels;
}

inline std::string LevelName(SimdLevel level) { return platform::SimdLevelName(level); }

// Every kernel runs at the given level while the object lives.
class ScopedSimdLevel {
 public:
  explicit ScopedSimdLevel(SimdLevel level) : previous_(platform::SimdLevelInUse()) {
    selected_ = platform::UseSimdLevel(level);
  }
  ~ScopedSimdLevel() { platform::UseSimdLevel(previous_); }
  ScopedSimdLevel(const ScopedSimdLevel&) = delete;
  ScopedSimdLevel& operator=(const ScopedSimdLevel&) = delete;
  bool selected() const { return selected_; }

 private:
  SimdLevel previous_;
  bool selected_;
};

}  // namespace simd_test
