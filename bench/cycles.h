// Cycles per sample for the micro-benchmarks, from a clock measured here.
//
// The processor's clock is what a chain of dependent additions runs at: one
// addition per cycle on every x86-64 and Arm core, whatever the frequency
// boost, the governor or a virtual machine make of the nominal rate. The
// counter divides the CPU time of a benchmark's loop by the samples it processed and
// multiplies by that clock.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include <time.h>

namespace bench_cycles {

// The CPU time of this thread from its construction on.
class ThreadCpu {
 public:
  ThreadCpu() : start_(Now()) {}
  double Seconds() const { return Now() - start_; }

 private:
  static double Now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
  double start_;
};

// Additions per CPU second of one dependent chain: the best of `runs` timed
// runs of 8 * rounds additions, timed by this thread's CPU time like the
// benchmarks, so that time the thread spends waiting for a shared processor
// counts in neither.
inline double MeasureClock(int runs, uint64_t rounds) {
  double best = 0;
  for (int run = 0; run < runs; ++run) {
    uint64_t x = static_cast<uint64_t>(run);
    const ThreadCpu cpu;
    for (uint64_t i = 0; i < rounds; ++i) {
#if defined(__x86_64__)
      asm volatile(
          "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
          "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0"
          : "+r"(x));
#elif defined(__aarch64__) || defined(__arm__)
      asm volatile(
          "add %0, %0, #1\n\tadd %0, %0, #1\n\tadd %0, %0, #1\n\tadd %0, %0, #1\n\t"
          "add %0, %0, #1\n\tadd %0, %0, #1\n\tadd %0, %0, #1\n\tadd %0, %0, #1"
          : "+r"(x));
#else
      x += 8;
      benchmark::DoNotOptimize(x);
#endif
    }
    const double took = cpu.Seconds();
    benchmark::DoNotOptimize(x);
    if (took > 0) best = std::max(best, static_cast<double>(rounds * 8) / took);
  }
  return best;
}

// The clock: the fastest the chain has run in this process. Interference
// (another thread on the core, a host that takes the processor away) only
// ever makes the chain look slower, and on a virtual machine one measurement
// at start-up came out 8 % low while the rows ran at full speed; so every
// row measures again briefly (a few milliseconds, outside its timed loop)
// and the clock is the largest figure seen so far. The header gives the
// start-up figure.
inline double& FastestClock() {
  static double hz = [] {
    const double measured = MeasureClock(7, uint64_t{1} << 23);
    benchmark::AddCustomContext("clock (dependent additions per second)", std::to_string(measured / 1e9) + " GHz");
    return measured;
  }();
  return hz;
}

inline double Clock() { return FastestClock(); }

// The counter "cycles/sample": the CPU time of the timed loop, which began
// at since, per sample, times the clock; "GHz" is the clock it used.
inline void CountCycles(benchmark::State& state, int64_t samples, const ThreadCpu& since) {
  if (samples <= 0) return;
  const double seconds = since.Seconds();
  double& hz = FastestClock();
  hz = std::max(hz, MeasureClock(3, uint64_t{1} << 20));
  state.counters["cycles/sample"] = seconds * hz / static_cast<double>(samples);
  state.counters["GHz"] = hz / 1e9;
}

}  // namespace bench_cycles
