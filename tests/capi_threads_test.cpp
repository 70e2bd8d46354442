// Many library objects at once: N streams on N threads, each giving what it
// gives alone. The thread-sanitised build runs this test on its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "tests/capi_fixture.h"
#include "vctool/vctool.h"

namespace {

using capi_test::RoomFor;

// What one thread does: a stream through one object, in blocks of one size.
struct Job {
  enum { kEncode, kDecode, kConvert } kind;
  int bits;
  vctool_conversion conversion;
  vctool_filters filters;
  size_t block;
  uint32_t seed;
};

std::vector<int16_t> Signal(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int16_t> x(n);
  int32_t v = 0;
  for (int16_t& s : x) {
    v = (v * 7) / 8 + static_cast<int32_t>(rng() % 8001) - 4000;  // a wandering, speech-like level
    s = static_cast<int16_t>(v);
  }
  return x;
}

// The bytes of the job's output, as 16-bit values.
std::vector<uint16_t> RunJob(const Job& job) {
  const std::vector<int16_t> in = Signal(30011, job.seed);
  std::vector<uint16_t> out;
  size_t used = 0;
  size_t written = 0;
  if (job.kind == Job::kEncode) {
    vctool_encoder* e = nullptr;
    EXPECT_EQ(vctool_encoder_create(job.bits, &e), VCTOOL_OK);
    for (size_t at = 0; at < in.size(); at += used) {
      const size_t n = std::min(job.block, in.size() - at);
      std::vector<uint16_t> w(RoomFor(vctool_encoder_output_room, e, n));
      EXPECT_EQ(vctool_encoder_process(e, in.data() + at, n, &used, w.data(), w.size(), &written), VCTOOL_OK);
      out.insert(out.end(), w.begin(), w.begin() + static_cast<std::ptrdiff_t>(written));
    }
    vctool_encoder_destroy(e);
  } else if (job.kind == Job::kDecode) {
    const std::vector<uint16_t> words(in.begin(), in.end());
    vctool_decoder* d = nullptr;
    EXPECT_EQ(vctool_decoder_create(job.bits, &d), VCTOOL_OK);
    for (size_t at = 0; at < words.size(); at += used) {
      const size_t n = std::min(job.block, words.size() - at);
      std::vector<int16_t> s(RoomFor(vctool_decoder_output_room, d, n));
      EXPECT_EQ(vctool_decoder_process(d, words.data() + at, n, &used, s.data(), s.size(), &written), VCTOOL_OK);
      out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(written));
    }
    vctool_decoder_destroy(d);
  } else {
    vctool_converter* c = nullptr;
    EXPECT_EQ(vctool_converter_create(job.conversion, job.filters, &c), VCTOOL_OK);
    for (size_t at = 0; at < in.size(); at += used) {
      const size_t n = std::min(job.block, in.size() - at);
      std::vector<int16_t> s(RoomFor(vctool_converter_output_room, c, n));
      EXPECT_EQ(vctool_converter_process(c, in.data() + at, n, &used, s.data(), s.size(), &written), VCTOOL_OK);
      out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(written));
    }
    vctool_converter_destroy(c);
  }
  return out;
}

TEST(ManyStreams, EachThreadGivesWhatItsStreamGivesAlone) {
  // Several jobs of each kind, so that objects of one kind and depth run
  // side by side, and both filter variants at once.
  std::vector<Job> jobs;
  for (uint32_t i = 0; i < 4; ++i) {
    jobs.push_back({Job::kDecode, 3, {}, {}, 97 + i, 100 + i});
    jobs.push_back({Job::kEncode, 2 + static_cast<int>(i % 3), {}, {}, 250 + i, 200 + i});
    jobs.push_back({Job::kConvert, 0, static_cast<vctool_conversion>(i % 8),
                    i % 2 ? VCTOOL_FILTERS_SHORT : VCTOOL_FILTERS_LONG, 333 + i, 300 + i});
    jobs.push_back({Job::kConvert, 0, static_cast<vctool_conversion>(4 + i), VCTOOL_FILTERS_LONG, 512, 400 + i});
  }
  std::vector<std::vector<uint16_t>> alone;
  for (const Job& job : jobs) alone.push_back(RunJob(job));

  std::vector<std::vector<uint16_t>> together(jobs.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < jobs.size(); ++i) {
    threads.emplace_back([&, i] { together[i] = RunJob(jobs[i]); });
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < jobs.size(); ++i) {
    EXPECT_FALSE(alone[i].empty()) << "job " << i;
    EXPECT_TRUE(together[i] == alone[i]) << "job " << i;
  }
}

}  // namespace
