// Throughput of the voice codec's entry points on a speech-like signal.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <cstdint>
#include <vector>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/state.h"
#include "driver/modetables.h"
#include "platform/cpu.h"

namespace {

// Four seconds at 7200 Hz; a multiple of 48 so every depth sees whole frames.
constexpr size_t kSamples = 7200 * 4;

// Voiced speech in miniature: a gliding fundamental with a few formant-like
// harmonics, a syllable-rate envelope and a little noise.
std::vector<int16_t> SpeechLike() {
  std::vector<int16_t> x(kSamples);
  uint32_t noise = 12345;
  double phase = 0.0;
  for (size_t n = 0; n < kSamples; ++n) {
    const double t = static_cast<double>(n) / 7200.0;
    phase += 2.0 * std::numbers::pi * (120.0 + 30.0 * std::sin(2.0 * std::numbers::pi * 0.7 * t)) / 7200.0;
    const double env = 0.55 + 0.45 * std::sin(2.0 * std::numbers::pi * 3.0 * t);
    double v = 0.0;
    const double amp[] = {1.0, 0.6, 0.45, 0.3, 0.2, 0.12};
    for (int h = 0; h < 6; ++h) v += amp[h] * std::sin((h + 1) * phase);
    noise = noise * 1664525u + 1013904223u;
    v += 0.05 * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
    x[n] = static_cast<int16_t>(std::lround(9000.0 * env * v));
  }
  return x;
}

const BitDepth& DepthOf(const benchmark::State& state) { return *FindBitDepth(static_cast<int>(state.range(0))); }

// Runs the rest of a benchmark at the level in its second argument, or skips
// it where this processor lacks the level. The plain benchmarks measure the
// level the program starts at.
class LevelScope {
 public:
  explicit LevelScope(benchmark::State& state) : saved_(platform::SimdLevelInUse()) {
    if (state.range(1) >= 0 && !platform::UseSimdLevel(static_cast<platform::SimdLevel>(state.range(1)))) {
      state.SkipWithError("level not available on this processor");
      skipped_ = true;
    }
  }
  ~LevelScope() { platform::UseSimdLevel(saved_); }
  bool skipped() const { return skipped_; }

 private:
  platform::SimdLevel saved_;
  bool skipped_ = false;
};

void Encode(benchmark::State& state) {
  const BitDepth& d = DepthOf(state);
  const std::vector<int16_t> pcm = SpeechLike();
  std::vector<uint16_t> words(kSamples / d.frame * 3);
  for (auto _ : state) {
    HLCOMINIT(static_cast<int16_t>(d.bits));
    uint16_t* w = words.data();
    for (size_t i = 0; i < kSamples; i += d.frame, w += 3) d.encode(pcm.data() + i, w);
    benchmark::DoNotOptimize(words.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSamples));
}

void Decode(benchmark::State& state) {
  const BitDepth& d = DepthOf(state);
  const std::vector<int16_t> pcm = SpeechLike();
  // Two spare words so the last group can be passed as three words like
  // everywhere else.
  std::vector<uint16_t> words(kSamples / d.frame * 3 + 2);
  HLCOMINIT(static_cast<int16_t>(d.bits));
  for (size_t i = 0, w = 0; i < kSamples; i += d.frame, w += 3) d.encode(pcm.data() + i, &words[w]);
  std::vector<int16_t> out(kSamples);
  for (auto _ : state) {
    HLDECOMINIT(0, static_cast<int16_t>(d.bits), SLDUMMY);
    size_t w = 0;
    int16_t* o = out.data();
    const size_t groups = kSamples / d.frame * 3;
    while (w < groups) {
      const uint32_t r = d.decode(words[w], words[w + 1], words[w + 2], o);
      o += r >> 16;
      w += r & 0xffff;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSamples));
}

void BM_Encode(benchmark::State& state) { Encode(state); }
void BM_Decode(benchmark::State& state) { Decode(state); }

void BM_EncodeAtLevel(benchmark::State& state) {
  const LevelScope scope(state);
  if (!scope.skipped()) Encode(state);
}

void BM_DecodeAtLevel(benchmark::State& state) {
  const LevelScope scope(state);
  if (!scope.skipped()) Decode(state);
}

void Depths(benchmark::internal::Benchmark* b) {
  b->ArgName("bits");
  for (const BitDepth& d : kBitDepths) b->Arg(d.bits);
}

// Level numbers: 0 portable, 1 sse41, 2 avx2 (whose codec kernels are
// VEX-encoded 128-bit code).
void Levels(benchmark::internal::Benchmark* b) {
  b->ArgNames({"bits", "level"});
  for (int64_t level : {0, 1, 2}) {
    for (const BitDepth& d : kBitDepths) b->Args({d.bits, level});
  }
}

}  // namespace

BENCHMARK(BM_Encode)->Apply(Depths);
BENCHMARK(BM_Decode)->Apply(Depths);
BENCHMARK(BM_EncodeAtLevel)->Apply(Levels);
BENCHMARK(BM_DecodeAtLevel)->Apply(Levels);
