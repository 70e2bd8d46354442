// How decoding scales with threads: 1, 2, 4, ... up to the core count of
// threads each decode a 3-bit stream of their own through their own library
// decoder, all at once. Reports streams x samples per second and the
// efficiency against one thread, and the size of one encoder and one decoder
// object. A benchmark, not a test: run it on a quiet machine.
//
//   vctool-bench-scaling [seconds per measurement, default 1]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <thread>
#include <vector>

#include "capi/objects.h"
#include "vctool/vctool.h"

namespace {

// The room a library object asks for; SIZE_MAX, which no buffer takes, for
// a size it cannot give.
template <typename Object>
size_t RoomFor(vctool_status (*room)(const Object*, size_t, size_t*), const Object* object, size_t n) {
  size_t r = 0;
  return room(object, n, &r) == VCTOOL_OK ? r : SIZE_MAX;
}

using Clock = std::chrono::steady_clock;

// Ten seconds of a speech-like signal, encoded at 3 bits.
std::vector<uint16_t> Stream() {
  std::vector<int16_t> x(72000);
  double phase = 0.0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / 7200.0;
    phase += 2.0 * std::numbers::pi * (120.0 + 40.0 * std::sin(2.0 * std::numbers::pi * 0.7 * t)) / 7200.0;
    double v = 0.0;
    for (int h = 1; h <= 6; ++h) v += std::sin(h * phase) / h;
    x[i] = static_cast<int16_t>(9000.0 * (0.6 + 0.4 * std::sin(2.0 * std::numbers::pi * 2.0 * t)) * v);
  }
  vctool_encoder* e = nullptr;
  vctool_encoder_create(3, &e);
  std::vector<uint16_t> words(RoomFor(vctool_encoder_output_room, e, x.size()));
  size_t used = 0;
  size_t written = 0;
  vctool_encoder_process(e, x.data(), x.size(), &used, words.data(), words.size(), &written);
  vctool_encoder_destroy(e);
  words.resize(written);
  return words;
}

// Decodes the stream again and again until stop; returns the samples made.
uint64_t DecodeUntil(const std::vector<uint16_t>& words, const std::atomic<bool>& stop) {
  vctool_decoder* d = nullptr;
  vctool_decoder_create(3, &d);
  std::vector<int16_t> out(RoomFor(vctool_decoder_output_room, d, 1024));
  uint64_t samples = 0;
  while (!stop.load(std::memory_order_relaxed)) {
    for (size_t at = 0, used = 0; at < words.size(); at += used) {
      size_t written = 0;
      vctool_decoder_process(d, words.data() + at, std::min<size_t>(1024, words.size() - at), &used, out.data(),
                             out.size(), &written);
      samples += written;
    }
    vctool_decoder_reset(d);
  }
  vctool_decoder_destroy(d);
  return samples;
}

// Samples per second over all threads, the best of three runs.
double Throughput(unsigned threads, const std::vector<uint16_t>& words, double seconds) {
  double best = 0.0;
  for (int run = 0; run < 3; ++run) {
    std::atomic<bool> stop{false};
    std::vector<uint64_t> made(threads);
    std::vector<std::thread> pool;
    const Clock::time_point start = Clock::now();
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back([&, t] { made[t] = DecodeUntil(words, stop); });
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (std::thread& t : pool) t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    uint64_t total = 0;
    for (uint64_t m : made) total += m;
    best = std::max(best, static_cast<double>(total) / elapsed);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::printf("kernels: %s; %u hardware threads\n", vctool_simd_level(), cores);
  std::printf("one encoder object: %zu bytes; one decoder object: %zu bytes (codec state %zu of each)\n",
              sizeof(vctool_encoder), sizeof(vctool_decoder), sizeof(CodecState));
  std::printf("one converter object: %zu bytes\n\n", sizeof(vctool_converter));

  const std::vector<uint16_t> words = Stream();
  std::vector<unsigned> counts;
  for (unsigned t = 1; t < cores; t *= 2) counts.push_back(t);
  counts.push_back(cores);

  std::printf("%8s %22s %12s %11s\n", "threads", "samples/s (all)", "per thread", "efficiency");
  double one = 0.0;
  for (unsigned t : counts) {
    const double rate = Throughput(t, words, seconds);
    if (t == 1) one = rate;
    std::printf("%8u %22.0f %12.0f %10.1f%%\n", t, rate, rate / t, 100.0 * rate / (t * one));
  }
  return 0;
}
