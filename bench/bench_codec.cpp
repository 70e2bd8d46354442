// Throughput of the voice codec's entry points on a speech-like signal.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/cycles.h"
#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/state.h"
#include "codec/depths.h"
#include "platform/cpu.h"
#include "tests/support/signals.h"

namespace {

// The clock and the level in use, in the header of every run; the counter
// "cycles/sample" of each row is its CPU time per sample at that clock.
const bool kContext = [] {
  // The level is chosen here as the probe chooses it, as this may run before
  // the probe's own initializer.
  const platform::SimdLevel level = platform::ChooseSimdLevel(std::getenv("VCTOOL_SIMD"), platform::BestSimdLevel()).level;
  benchmark::AddCustomContext("kernel level in use", platform::SimdLevelName(level));
  bench_cycles::Clock();
  return true;
}();

// Four seconds at 7200 Hz; a multiple of 48 so every depth sees whole frames.
constexpr size_t kSamples = 7200 * 4;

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

// Frame by frame, as the legacy entry points call the encoder, or in one run
// of whole frames, as the encoder's stream does.
void Encode(benchmark::State& state, bool run = false) {
  const BitDepth& d = DepthOf(state);
  const std::vector<int16_t> pcm = testing_support::SpeechLike(kSamples, 15000.0, 1);
  std::vector<uint16_t> words(kSamples / d.frame * 3);
  const bench_cycles::ThreadCpu cpu;
  for (auto _ : state) {
    CodecState s{};
    PrepareEncoder(s, static_cast<int16_t>(d.bits));
    uint16_t* w = words.data();
    if (run) {
      EncodeFrames(s, d.bits, pcm.data(), kSamples / d.frame, w);
    } else {
      for (size_t i = 0; i < kSamples; i += d.frame, w += 3) EncodeFrame(s, d.bits, pcm.data() + i, w);
    }
    benchmark::DoNotOptimize(words.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSamples));
  bench_cycles::CountCycles(state, static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSamples), cpu);
}

// With run, the words are decoded as one run of whole groups, as the
// streams do when no silence record can occur; else group by group.
void Decode(benchmark::State& state, bool run = false) {
  const BitDepth& d = DepthOf(state);
  const std::vector<int16_t> pcm = testing_support::SpeechLike(kSamples, 15000.0, 1);
  // Two spare words so the last group can be passed as three words like
  // everywhere else.
  std::vector<uint16_t> words(kSamples / d.frame * 3 + 2);
  CodecState encoder{};
  PrepareEncoder(encoder, static_cast<int16_t>(d.bits));
  for (size_t i = 0, w = 0; i < kSamples; i += d.frame, w += 3) EncodeFrame(encoder, d.bits, pcm.data() + i, &words[w]);
  std::vector<int16_t> out(kSamples);
  const bench_cycles::ThreadCpu cpu;
  for (auto _ : state) {
    CodecState s{};
    PrepareDecoder(s, 0, static_cast<int16_t>(d.bits), SLDUMMY);
    if (run) {
      DecodeGroups(s, d.bits, words.data(), kSamples / d.frame, out.data());
    } else {
      size_t w = 0;
      int16_t* o = out.data();
      const size_t groups = kSamples / d.frame * 3;
      while (w < groups) {
        const uint32_t r = DecodeGroup(s, d.bits, words[w], words[w + 1], words[w + 2], o);
        o += r >> 16;
        w += r & 0xffff;
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSamples));
  bench_cycles::CountCycles(state, static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSamples), cpu);
}

void BM_Encode(benchmark::State& state) { Encode(state); }
void BM_Decode(benchmark::State& state) { Decode(state); }

void BM_EncodeAtLevel(benchmark::State& state) {
  const LevelScope scope(state);
  if (!scope.skipped()) Encode(state);
}

void BM_EncodeRunAtLevel(benchmark::State& state) {
  const LevelScope scope(state);
  if (!scope.skipped()) Encode(state, true);
}

void BM_DecodeAtLevel(benchmark::State& state) {
  const LevelScope scope(state);
  if (!scope.skipped()) Decode(state);
}

void BM_DecodeRunAtLevel(benchmark::State& state) {
  const LevelScope scope(state);
  if (!scope.skipped()) Decode(state, true);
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
BENCHMARK(BM_EncodeRunAtLevel)->Apply(Levels);
BENCHMARK(BM_DecodeAtLevel)->Apply(Levels);
BENCHMARK(BM_DecodeRunAtLevel)->Apply(Levels);
