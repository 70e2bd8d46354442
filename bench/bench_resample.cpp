// Throughput of the converter routines at the block sizes the program feeds
// them: the interpolators 16 or 24 samples per call from the decoder and 60
// from the test pattern, the decimators one block per call that yields 64
// outputs. Interpolators count output samples, decimators input samples.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "resample/decimators.h"
#include "resample/interpolators.h"
#include "resample/converter.h"

namespace {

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

void Run(benchmark::State& state, RoutineFn fn, bool countOutputs) {
  const std::vector<int16_t>& src = Source();
  const auto block = static_cast<uint16_t>(state.range(0));
  std::vector<int16_t> out(block * 4 + 8);
  HLINTERPINIT();
  size_t at = 0;
  int64_t items = 0;
  for (auto _ : state) {
    if (at + block > src.size()) at = 0;
    const uint16_t written = fn(src.data() + at, out.data(), block);
    benchmark::DoNotOptimize(out.data());
    items += countOutputs ? written : block;
    at += block;
  }
  state.SetItemsProcessed(items);
}

void BM_HLINTERPBUF_144(benchmark::State& s) { Run(s, HLINTERPBUF_144, true); }
void BM_HLINTERPBUF_211(benchmark::State& s) { Run(s, HLINTERPBUF_211, true); }
void BM_HLINTERPBUF_11025(benchmark::State& s) { Run(s, HLINTERPBUF_11025, true); }
void BM_HLINTERPBUF_22050(benchmark::State& s) { Run(s, HLINTERPBUF_22050, true); }
void BM_HLDECIMBUF_11025(benchmark::State& s) { Run(s, HLDECIMBUF_11025, false); }
void BM_HLDECIMBUF_22050(benchmark::State& s) { Run(s, HLDECIMBUF_22050, false); }
void BM_HLDECIMBUFHALF22050(benchmark::State& s) { Run(s, HLDECIMBUFHALF22050, false); }
void BM_HLDECIMBUFQRTR44100(benchmark::State& s) { Run(s, HLDECIMBUFQRTR44100, false); }

}  // namespace

BENCHMARK(BM_HLINTERPBUF_144)->Arg(16)->Arg(24)->Arg(60);
BENCHMARK(BM_HLINTERPBUF_211)->Arg(16)->Arg(24)->Arg(60);
BENCHMARK(BM_HLINTERPBUF_11025)->Arg(16)->Arg(24)->Arg(60);
BENCHMARK(BM_HLINTERPBUF_22050)->Arg(16)->Arg(24)->Arg(60);
BENCHMARK(BM_HLDECIMBUF_11025)->Arg(98);
BENCHMARK(BM_HLDECIMBUF_22050)->Arg(196);
BENCHMARK(BM_HLDECIMBUFHALF22050)->Arg(128);
BENCHMARK(BM_HLDECIMBUFQRTR44100)->Arg(256);
