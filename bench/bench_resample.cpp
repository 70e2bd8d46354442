// Throughput of the converter routines at the block sizes the program feeds
// them: the interpolators one decoding step (12, 16 or 24 samples), the test
// pattern's block and the block of one read of the decompress operation,
// which decodes 680 code groups and interpolates them in one call (8160,
// 10880 or 16320 samples at 4, 3 and 2 bits); the decimators one block per call that
// yields 64 outputs. Every routine runs at each level this processor offers,
// so the portable reference and the vector kernels are measured side by side.
//
// items_per_second counts input samples; the "outputs" counter gives the
// output rate. On a shared machine run with repetitions and read the best
// run: the time of the "min" aggregate, the rates of the "max" one, e.g.
//   bench_d_long --benchmark_filter='BM_[0-9]' --benchmark_repetitions=7
//     --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/cycles.h"
#include "codec/depths.h"
#include "resample/conversions.h"
#include "resample/converter.h"
#include "platform/cpu.h"
#include "tests/support/signals.h"

namespace {

using platform::SimdLevel;
// The decimators' output block in the program, and its test pattern's block.
constexpr uint16_t kOutputBlock = 64;
constexpr uint16_t kPatternBlock = 60;
// The code groups of one read of the decompress operation.
constexpr uint16_t kGroupsPerRead = 680;

// A long speech-like stream that the benchmark walks through block by
// block, so the line sees changing data.
const std::vector<int16_t>& Source() {
  static const std::vector<int16_t> samples = testing_support::SpeechLike(1 << 16, 12000.0, 7);
  return samples;
}

void Run(benchmark::State& state, const Conversion& c, SimdLevel level, uint16_t block) {
  const SimdLevel saved = platform::SimdLevelInUse();
  if (!platform::UseSimdLevel(level)) {
    state.SkipWithError("level not available on this processor");
    return;
  }
  const std::vector<int16_t>& src = Source();
  std::vector<int16_t> out(block * 4 + 8);
  const ConverterFn fn = RoutineOf(c, kBuildFilters);
  ConverterState line{};
  ResetConverter(line);
  size_t at = 0;
  int64_t outputs = 0;
  const bench_cycles::ThreadCpu cpu;
  for (auto _ : state) {
    if (at + block > src.size()) at = 0;
    outputs += fn(line, src.data() + at, out.data(), block);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    at += block;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * block);
  bench_cycles::CountCycles(state, static_cast<int64_t>(state.iterations()) * block, cpu);
  state.counters["outputs"] = benchmark::Counter(static_cast<double>(outputs), benchmark::Counter::kIsRate);
  platform::UseSimdLevel(saved);
}

// "7200_14400": the two rates.
std::string ConversionName(const Conversion& c) {
  return std::to_string(c.sourceRate) + "_" + std::to_string(c.destinationRate);
}

std::vector<uint16_t> BlocksOf(const Conversion& c) {
  if (c.down > c.up) return {static_cast<uint16_t>(kOutputBlock * c.down / c.up)};
  std::vector<uint16_t> blocks;
  for (const BitDepth& d : kBitDepths) {
    blocks.push_back(d.codesPerGroup);
    blocks.push_back(static_cast<uint16_t>(d.codesPerGroup * kGroupsPerRead));
  }
  std::sort(blocks.begin(), blocks.end());
  blocks.push_back(kPatternBlock);
  return blocks;
}

const bool kRegistered = [] {
  for (const Conversion& c : kConversions) {
    for (SimdLevel level : {SimdLevel::kPortable, SimdLevel::kSse41, SimdLevel::kAvx2}) {
      if (!platform::SimdLevelRuns(level)) continue;
      for (uint16_t block : BlocksOf(c)) {
        const std::string name = "BM_" + ConversionName(c) + "/" + platform::SimdLevelName(level) + "/" + std::to_string(block);
        benchmark::RegisterBenchmark(name.c_str(),
                                     [&c, level, block](benchmark::State& s) { Run(s, c, level, block); })
            ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
            ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
      }
    }
  }
  return true;
}();

}  // namespace
