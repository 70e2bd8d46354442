// The smaller modules of the front ends: the manifest's two forms, jobs in
// input order whatever the threads do, an output that appears only when
// complete, the trim, and the REZ RIFF header as the classic tool writes it.
#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "rez/atomicoutput.h"
#include "rez/decodefile.h"
#include "rez/encodefile.h"
#include "rez/jobs.h"
#include "rez/manifest.h"
#include "rez/rezfile.h"
#include "rez/trim.h"
#include "tests/test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.c_str());
  while (const dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  ::closedir(d);
  return names;
}

rez::FileRecord Sample() {
  rez::FileRecord r;
  r.input = "takes/menu, \"first\".wav";
  r.output = "out/menu.dat";
  r.outcome = rez::Outcome::kWritten;
  r.format = "WAV (Microsoft), Signed 16 bit PCM";
  r.channels = 2;
  r.rate = 48000;
  r.seconds = 3.25;
  r.samples = 23400;
  r.clipped = 2;
  r.bits = 3;
  r.bytes = 8860;
  r.outputRate = 7200;
  r.snr = 17.234;
  r.segSnr = 14.5;
  r.warnings = {"2 samples clipped"};
  return r;
}

TEST(Manifest, CsvQuotesWhatNeedsItAndLeavesUnknownsEmpty) {
  EXPECT_EQ(rez::Manifest::CsvLine(Sample()),
            "\"takes/menu, \"\"first\"\".wav\",out/menu.dat,written,,\"WAV (Microsoft), Signed 16 bit PCM\",2,48000,"
            "3.250,23400,2,3,8860,7200,17.23,14.50,,,2 samples clipped");
  rez::FileRecord skipped;
  skipped.input = "a.wav";
  skipped.output = "a.dat";
  skipped.outcome = rez::Outcome::kSkipped;
  skipped.reason = "the output exists";
  EXPECT_EQ(rez::Manifest::CsvLine(skipped), "a.wav,a.dat,skipped,the output exists,,,,,,,,,,,,,,");
  // As many fields as the header names.
  const std::string header = rez::Manifest::CsvHeader();
  EXPECT_EQ(std::count(header.begin(), header.end(), ','), 17);
}

TEST(Manifest, JsonLinesCarryTheSameValues) {
  const nlohmann::json j = nlohmann::json::parse(rez::Manifest::JsonLine(Sample()));
  EXPECT_EQ(j["input"], "takes/menu, \"first\".wav");
  EXPECT_EQ(j["status"], "written");
  EXPECT_TRUE(j["reason"].is_null());
  EXPECT_EQ(j["channels"], 2);
  EXPECT_EQ(j["samples"], 23400);
  EXPECT_DOUBLE_EQ(j["snr"].get<double>(), 17.23);
  EXPECT_TRUE(j["level_before"].is_null());
  EXPECT_EQ(j["warnings"].size(), 1u);
}

TEST(Jobs, ResultsComeInInputOrderWhateverTheThreadsDo) {
  for (unsigned threads : {1u, 3u, 16u}) {
    std::vector<size_t> order;
    std::mt19937 rng(threads);
    std::vector<int> delay(200);
    for (int& d : delay) d = static_cast<int>(rng() % 500);
    rez::Jobs<size_t>::Run(
        delay.size(), threads,
        [&](size_t i) {
          std::this_thread::sleep_for(std::chrono::microseconds(delay[i]));
          return i * 10;
        },
        [&](size_t i, size_t& r) {
          EXPECT_EQ(r, i * 10);
          order.push_back(i);
        },
        [] {}, std::chrono::milliseconds(1), [] { return false; });
    ASSERT_EQ(order.size(), delay.size());
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
  }
}

TEST(Jobs, TheDeliveringThreadIsWokenByTheJobItWaitsForAndByTheLastOne) {
  // The tick interval is far longer than any test: a job that ended without
  // waking the delivering thread would leave the run hanging.
  const auto never = std::chrono::hours(24);
  for (unsigned threads : {1u, 4u}) {
    // The last job waits (ten seconds at most) until the first is delivered,
    // which it is only if its end woke the delivering thread.
    std::vector<size_t> order;
    std::atomic<bool> firstDelivered{false};
    bool seenByLast = false;
    rez::Jobs<size_t>::Run(
        300, threads,
        [&](size_t i) {
          if (i == 299) {
            for (int k = 0; k < 10000 && !firstDelivered.load(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            seenByLast = firstDelivered.load();
          }
          return i;
        },
        [&](size_t i, size_t&) {
          order.push_back(i);
          if (i == 0) firstDelivered.store(true);
        },
        [] {}, never, [] { return false; });
    EXPECT_EQ(order.size(), 300u) << threads;
    EXPECT_TRUE(seenByLast) << threads;
    // Stopped halfway: the jobs not started are never delivered, and the run
    // still returns once the started ones end.
    std::atomic<size_t> started{0};
    order.clear();
    rez::Jobs<size_t>::Run(
        300, threads,
        [&](size_t i) {
          started.fetch_add(1);
          std::this_thread::sleep_for(std::chrono::microseconds(100));
          return i;
        },
        [&](size_t i, size_t&) { order.push_back(i); }, [] {}, never, [&] { return started.load() >= 150; });
    EXPECT_GE(order.size(), 150u) << threads;
    EXPECT_LT(order.size(), 300u) << threads;
    for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1], order[i]);
  }
}

TEST(Jobs, ThreadsTakeTurnsOnMoreJobsThanThereAreThreadsAndAJobsPartsRunInOrder) {
  // Jobs of 1 to 12 parts on 3 threads with up to 7 under way: every part of
  // a job after the one before and never beside it, at most 7 jobs between
  // their first and last part and more than 3 at some time, the results in
  // input order.
  constexpr size_t kJobs = 40;
  constexpr unsigned kThreads = 3;
  constexpr size_t kUnderWay = 7;
  std::mt19937 rng(7);
  std::vector<size_t> parts(kJobs);
  for (size_t& p : parts) p = 1 + rng() % 12;
  std::vector<size_t> ran(kJobs, 0);  // parts run, each job's own: written by one thread at a time
  std::unique_ptr<std::atomic<bool>[]> running(new std::atomic<bool>[kJobs]);
  for (size_t i = 0; i < kJobs; ++i) running[i].store(false);
  std::atomic<size_t> underWay{0}, mostUnderWay{0}, overlaps{0};
  std::vector<size_t> order;
  rez::Jobs<size_t>::RunInParts(
      kJobs, kThreads, kUnderWay,
      [&](size_t i) -> rez::Jobs<size_t>::Part {
        const size_t now = underWay.fetch_add(1) + 1;
        for (size_t m = mostUnderWay.load(); now > m && !mostUnderWay.compare_exchange_weak(m, now);) {
        }
        return [&, i]() -> std::optional<size_t> {
          if (running[i].exchange(true)) overlaps.fetch_add(1);
          std::this_thread::sleep_for(std::chrono::microseconds(20 + 15 * (i % 4)));
          const size_t part = ++ran[i];
          running[i].store(false);
          if (part < parts[i]) return std::nullopt;
          underWay.fetch_sub(1);
          return i * 100 + part;
        };
      },
      [&](size_t i, size_t& r) {
        EXPECT_EQ(r, i * 100 + parts[i]);
        order.push_back(i);
      },
      [] {}, std::chrono::milliseconds(1), [] { return false; });
  ASSERT_EQ(order.size(), kJobs);
  for (size_t i = 0; i < kJobs; ++i) {
    EXPECT_EQ(order[i], i);
    EXPECT_EQ(ran[i], parts[i]) << i;
  }
  EXPECT_EQ(overlaps.load(), 0u);
  EXPECT_LE(mostUnderWay.load(), kUnderWay);
  EXPECT_GT(mostUnderWay.load(), size_t{kThreads});
}

// A mono 16-bit WAV at 16 kHz of seconds of a tone and noise that differ
// from file to file.
void WriteTone(const std::string& path, double seconds, unsigned seed) {
  const size_t n = static_cast<size_t>(seconds * 16000);
  std::vector<int16_t> samples(n);
  std::mt19937 rng(seed);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / 16000;
    samples[i] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * (200 + 40 * seed) * t) + static_cast<int>(rng() % 2001) - 1000);
  }
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(rez::PcmWavHeader(16000, n * 2, &bytes));
  const testing_support::Bytes data = testing_support::SamplesToBytes(samples);
  bytes.insert(bytes.end(), data.begin(), data.end());
  testing_support::WriteFile(path, bytes);
}

TEST(FileParts, TheBytesAreTheSameWhateverThreadsTakeTheFilesParts) {
  // More files than threads, cut into parts of one block (8192 samples):
  // the threads take turns on them, each part on whichever is free. Every
  // output, and its measured SNR, must be that of the file encoded whole
  // on one thread; likewise for the files decoded again.
  rez::NoteFileCreationMask();
  const TempDir dir;
  constexpr unsigned kFiles = 9;
  std::vector<rez::Task> whole, parted;
  for (unsigned f = 0; f < kFiles; ++f) {
    const std::string input = dir / ("in" + std::to_string(f) + ".wav");
    WriteTone(input, 2.5 + 1.5 * f, f);
    rez::Task task;
    task.input = input;
    task.output = dir / ("whole" + std::to_string(f) + ".dat");
    whole.push_back(task);
    task.output = dir / ("parted" + std::to_string(f) + ".dat");
    parted.push_back(task);
  }
  rez::EncoderOptions options;
  options.bits = 4;  // the most words: files of several blocks when decoded
  options.common.manifest = "measured.csv";  // the prompts are decoded again and measured
  rez::ProgressMeter meter;
  const std::function<bool()> never = [] { return false; };
  std::vector<rez::FileRecord> expected;
  for (const rez::Task& t : whole) expected.push_back(rez::EncodeFile(t, options, meter, never));
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    std::vector<rez::FileRecord> got;
    rez::Jobs<rez::FileRecord>::RunInParts(
        kFiles, threads, 2 * threads,
        [&](size_t i) -> rez::Jobs<rez::FileRecord>::Part {
          auto encoding = std::make_shared<rez::FileEncoding>(parted[i], options, meter, never);
          return [encoding] { return encoding->Next(1); };
        },
        [&](size_t, rez::FileRecord& r) { got.push_back(r); }, [] {}, std::chrono::milliseconds(1), never);
    ASSERT_EQ(got.size(), size_t{kFiles});
    for (unsigned f = 0; f < kFiles; ++f) {
      ASSERT_EQ(got[f].outcome, rez::Outcome::kWritten) << got[f].reason;
      EXPECT_EQ(got[f].samples, expected[f].samples);
      EXPECT_EQ(got[f].snr, expected[f].snr);
      EXPECT_EQ(got[f].segSnr, expected[f].segSnr);
      EXPECT_GT(expected[f].samples, 2u * 8192) << "a file of several parts";
      EXPECT_EQ(ReadFile(parted[f].output), ReadFile(whole[f].output)) << f;
      std::remove(parted[f].output.c_str());
    }
  }

  // And back, through libsoxr and through the tool's own interpolator, in
  // parts of one block (6144 words: some seconds).
  for (int rate : {16000, 22050}) {
    SCOPED_TRACE(rate);
    rez::DecoderOptions decoder;
    decoder.rate = rate;
    std::vector<rez::Task> back, backParted;
    for (unsigned f = 0; f < kFiles; ++f) {
      rez::Task task;
      task.input = whole[f].output;
      task.output = dir / ("back" + std::to_string(f) + ".wav");
      task.replaces = true;
      back.push_back(task);
      task.output = dir / ("backparted" + std::to_string(f) + ".wav");
      backParted.push_back(task);
      const rez::FileRecord r = rez::DecodeFile(back[f], decoder, meter, never);
      ASSERT_EQ(r.outcome, rez::Outcome::kWritten) << r.reason;
    }
    std::vector<rez::FileRecord> got;
    rez::Jobs<rez::FileRecord>::RunInParts(
        kFiles, 4, 8,
        [&](size_t i) -> rez::Jobs<rez::FileRecord>::Part {
          auto decoding = std::make_shared<rez::FileDecoding>(backParted[i], decoder, meter, never);
          return [decoding] { return decoding->Next(1); };
        },
        [&](size_t, rez::FileRecord& r) { got.push_back(r); }, [] {}, std::chrono::milliseconds(1), never);
    ASSERT_EQ(got.size(), size_t{kFiles});
    for (unsigned f = 0; f < kFiles; ++f) {
      ASSERT_EQ(got[f].outcome, rez::Outcome::kWritten) << got[f].reason;
      EXPECT_EQ(ReadFile(backParted[f].output), ReadFile(back[f].output)) << f;
    }
  }
}

TEST(AtomicOutput, AppearsOnlyWhenCommittedAndLeavesNothingOtherwise) {
  rez::NoteFileCreationMask();
  const TempDir dir;
  const std::string target = dir / "sub/out.dat";
  {
    rez::AtomicOutput out;
    ASSERT_TRUE(out.Open(target, false));
    ASSERT_TRUE(out.Write("abcd", 4));
    ASSERT_TRUE(out.WriteAt(0, "X", 1));
    EXPECT_FALSE(testing_support::FileExists(target));
    ASSERT_TRUE(out.Commit());
  }
  EXPECT_EQ(ReadFile(target), (testing_support::Bytes{'X', 'b', 'c', 'd'}));
  {
    // Abandoned, or given up when it goes: the earlier output stays.
    rez::AtomicOutput out;
    ASSERT_TRUE(out.Open(target, true));
    ASSERT_TRUE(out.Write("new", 3));
  }
  EXPECT_EQ(ReadFile(target).size(), 4u);
  {
    // Without leave to replace, an output that appeared meanwhile stays.
    rez::AtomicOutput out;
    ASSERT_TRUE(out.Open(target, false));
    ASSERT_TRUE(out.Write("new", 3));
    EXPECT_FALSE(out.Commit());
    EXPECT_NE(out.Error().find("appeared meanwhile"), std::string::npos) << out.Error();
  }
  EXPECT_EQ(ReadFile(target).size(), 4u);
  EXPECT_EQ(Entries(dir / "sub"), std::vector<std::string>{"out.dat"});
}

TEST(Trim, KeepsTheSoundAndFiftyMillisecondsEitherSide) {
  std::vector<int16_t> s(7200, 0);
  s[2000] = 200;  // -44 dBFS: above -50
  s[5000] = -300;
  s[100] = 50;  // -56 dBFS: below
  const rez::TrimRange r = rez::FindTrim(s.data(), s.size(), -50, 7200);
  EXPECT_EQ(r.begin, 2000u - 360u);
  EXPECT_EQ(r.end, 5001u + 360u);
  const rez::TrimRange edge = rez::FindTrim(s.data(), 2100, -60, 7200);  // margin cut at the start
  EXPECT_EQ(edge.begin, 0u);
  EXPECT_EQ(edge.end, 2100u);
  const std::vector<int16_t> quiet(100, 10);
  const rez::TrimRange none = rez::FindTrim(quiet.data(), quiet.size(), -50, 7200);
  EXPECT_EQ(none.begin, none.end);
}

TEST(RezRiff, TheHeaderIsTheClassicOneAndReadsBack) {
  for (int bits : {2, 3, 4}) {
    std::vector<uint8_t> h;
    ASSERT_TRUE(rez::RezRiffHeader(bits, 600, &h));
    ASSERT_EQ(h.size(), rez::kRezHeaderBytes);
    const testing_support::Bytes b(h.begin(), h.end());
    EXPECT_EQ(testing_support::Le32(b, 4), 80u + 600u);
    EXPECT_EQ(testing_support::Le16(b, 20), 2);
    EXPECT_EQ(testing_support::Le32(b, 28), static_cast<uint32_t>(bits * 900));
    EXPECT_EQ(testing_support::Le16(b, 34), bits);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[38])), "HALVERON;ADPCM;8");
    EXPECT_EQ(testing_support::Le32(b, 84), 600u);
    std::vector<uint8_t> file = h;
    file.resize(88 + 600, 0x55);
    rez::RezRiffLayout layout;
    std::string why;
    ASSERT_TRUE(rez::ParseRezRiff(file.data(), file.size(), &layout, &why)) << why;
    EXPECT_EQ(layout.bits, bits);
    EXPECT_EQ(layout.dataOffset, 88u);
    EXPECT_EQ(layout.dataBytes, 600u);
    // A file cut short is refused, as the classic tool refuses it.
    EXPECT_FALSE(rez::ParseRezRiff(file.data(), 88 + 11, &layout, &why));
  }
  std::vector<uint8_t> pcm;
  ASSERT_TRUE(rez::PcmWavHeader(7200, 100, &pcm));
  rez::RezRiffLayout layout;
  std::string why;
  EXPECT_FALSE(rez::ParseRezRiff(pcm.data(), pcm.size(), &layout, &why));
  EXPECT_NE(why.find("not one the classic tool decompresses"), std::string::npos) << why;
}

}  // namespace
