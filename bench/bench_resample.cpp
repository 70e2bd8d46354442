// Throughput of the converter routines at the block sizes the program feeds
// them: the interpolators 16 or 24 samples per call from the decoder and 60
// from the test pattern, the decimators one block per call that yields 64
// outputs. Every routine runs at each level this processor offers, so the
// portable reference and the vector kernels are measured side by side.
//
// items_per_second counts input samples; the "outputs" counter gives the
// output rate. On a shared machine run with repetitions and read the best
// run: the time of the "min" aggregate, the rates of the "max" one, e.g.
//   bench_d_long --benchmark_filter=HL --benchmark_repetitions=7
//     --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "resample/converter.h"
#include "resample/decimators.h"
#include "resample/interpolators.h"
#include "platform/cpu.h"

namespace {

using platform::SimdLevel;
using RoutineFn = uint16_t (*)(const int16_t*, int16_t*, uint16_t);

// A long speech-like stream (noise through a gentle low-pass) that the
// benchmark walks through block by block, so the line sees changing data.
const std::vector<int16_t>& Source() {
  static const std::vector<int16_t> samples = [] {
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 6000.0);
    std::vector<int16_t> s(1 << 16);
    double y = 0;
    for (int16_t& x : s) {
      y = 0.7 * y + noise(rng);
      x = static_cast<int16_t>(y > 32767 ? 32767 : (y < -32768 ? -32768 : y));
    }
    return s;
  }();
  return samples;
}

void Run(benchmark::State& state, RoutineFn fn, SimdLevel level, uint16_t block) {
  const SimdLevel saved = platform::SimdLevelInUse();
  if (!platform::UseSimdLevel(level)) {
    state.SkipWithError("level not available on this processor");
    return;
  }
  const std::vector<int16_t>& src = Source();
  std::vector<int16_t> out(block * 4 + 8);
  HLINTERPINIT();
  size_t at = 0;
  int64_t outputs = 0;
  for (auto _ : state) {
    if (at + block > src.size()) at = 0;
    outputs += fn(src.data() + at, out.data(), block);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    at += block;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * block);
  state.counters["outputs"] = benchmark::Counter(static_cast<double>(outputs), benchmark::Counter::kIsRate);
  platform::UseSimdLevel(saved);
}

struct Case {
  const char* name;
  RoutineFn fn;
  std::vector<uint16_t> blocks;
};

const bool kRegistered = [] {
  const Case cases[] = {
      {"HLINTERPBUF_144", HLINTERPBUF_144, {16, 24, 60}},
      {"HLINTERPBUF_211", HLINTERPBUF_211, {16, 24, 60}},
      {"HLINTERPBUF_11025", HLINTERPBUF_11025, {16, 24, 60}},
      {"HLINTERPBUF_22050", HLINTERPBUF_22050, {16, 24, 60}},
      {"HLDECIMBUF_11025", HLDECIMBUF_11025, {98}},
      {"HLDECIMBUF_22050", HLDECIMBUF_22050, {196}},
      {"HLDECIMBUFHALF22050", HLDECIMBUFHALF22050, {128}},
      {"HLDECIMBUFQRTR44100", HLDECIMBUFQRTR44100, {256}},
  };
  for (const Case& c : cases) {
    for (SimdLevel level : {SimdLevel::kPortable, SimdLevel::kSse41, SimdLevel::kAvx2}) {
      if (!platform::SimdLevelRuns(level)) continue;
      for (uint16_t block : c.blocks) {
        const std::string name =
            std::string("BM_") + c.name + "/" + platform::SimdLevelName(level) + "/" + std::to_string(block);
        benchmark::RegisterBenchmark(name.c_str(),
                                     [fn = c.fn, level, block](benchmark::State& s) { Run(s, fn, level, block); })
            ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
            ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
      }
    }
  }
  return true;
}();

}  // namespace
