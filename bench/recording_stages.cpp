// Where the CPU time goes when a recording becomes the encoder's input:
// reading (decoding and mixing to mono), resampling to 7200 Hz, rounding to
// 16 bits, and then encoding at 3 bits per sample. One pass runs the stages
// by hand with a CPU clock around each; a second pass runs the chained
// RecordingSource (and the encoder) untimed inside, to show the parts add up.
// Peak resident memory is reported at the end.
//
//   vctool-bench-recording <recording>
#include <sys/resource.h>
#include <time.h>

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "codec/stream.h"
#include "recording/recordingsource.h"

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

constexpr size_t kBlock = 4096;
constexpr size_t kFrame = 16;  // samples per 3-bit encoder call

// The program's encoder at 3 bits: whole frames, the rest held for the next call.
class Encoder {
 public:
  Encoder() { StartEncoderStream(stream_, 3); }
  void Add(const int16_t* samples, size_t count) {
    while (count > 0) {
      size_t used = 0;
      size_t written = 0;
      EncodeStream(stream_, samples, count, &used, out_, sizeof out_ / sizeof out_[0], &written);
      words_ += written;
      samples += used;
      count -= used;
    }
  }
  uint64_t Words() const { return words_; }

 private:
  EncoderStream stream_{};
  uint16_t out_[kBlock / kFrame * 3 + 3];
  uint64_t words_ = 0;
};

struct Split {
  double read = 0, resample = 0, convert = 0, encode = 0;
  uint64_t samples = 0, clipped = 0;
};

bool Staged(const char* path, Split* split) {
  RecordingError error;
  std::unique_ptr<RecordingReader> reader = RecordingReader::Open(path, &error);
  if (!reader) {
    std::fprintf(stderr, "%s: %s\n", path, error.message.c_str());
    return false;
  }
  std::unique_ptr<RateConverter> converter =
      RateConverter::Create(reader->Facts().rate, kRecordingTargetRate, &error);
  if (!converter) {
    std::fprintf(stderr, "%s: %s\n", path, error.message.c_str());
    return false;
  }
  std::vector<float> mono(kBlock), resampled(kBlock);
  std::vector<int16_t> pcm(kBlock);
  Encoder encoder;
  bool ended = false;
  for (;;) {
    double t0 = CpuSeconds();
    const size_t n = ended ? 0 : reader->ReadMono(mono.data(), mono.size());
    double t1 = CpuSeconds();
    split->read += t1 - t0;
    ended = n == 0;
    size_t offset = 0;
    size_t got;
    do {  // drain the converter for this block (or its tail at the end)
      size_t used = 0;
      t0 = CpuSeconds();
      got = converter->Process(ended ? nullptr : mono.data() + offset, n - offset, &used, resampled.data(),
                               resampled.size());
      t1 = CpuSeconds();
      offset += used;
      split->clipped += ConvertToPcm16(resampled.data(), got, pcm.data());
      const double t2 = CpuSeconds();
      encoder.Add(pcm.data(), got);
      const double t3 = CpuSeconds();
      split->resample += t1 - t0;
      split->convert += t2 - t1;
      split->encode += t3 - t2;
      split->samples += got;
    } while (ended ? got > 0 : offset < n);
    if (ended) break;
  }
  return true;
}

bool Chained(const char* path, double* seconds, uint64_t* samples) {
  RecordingError error;
  const double t0 = CpuSeconds();
  std::unique_ptr<RecordingSource> source = RecordingSource::Open(path, &error);
  if (!source) return false;
  std::vector<int16_t> pcm(kBlock);
  Encoder encoder;
  while (size_t n = source->Read(pcm.data(), pcm.size())) {
    encoder.Add(pcm.data(), n);
    *samples += n;
  }
  *seconds = CpuSeconds() - t0;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <recording>\n", argv[0]);
    return 2;
  }
  const long rssBefore = PeakRssKiB();
  RecordingError error;
  std::unique_ptr<RecordingReader> probe = RecordingReader::Open(argv[1], &error);
  if (!probe) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.message.c_str());
    return 1;
  }
  const RecordingFacts facts = probe->Facts();
  probe.reset();
  std::printf("source: %s, %s, %d Hz, %d channels, %" PRId64 " frames (%.1f s)\n", facts.format.c_str(),
              facts.encoding.c_str(), facts.rate, facts.channels, facts.frames.value_or(-1),
              facts.frames ? static_cast<double>(*facts.frames) / facts.rate : -1.0);

  Split split;
  if (!Staged(argv[1], &split)) return 1;
  double chained = 0;
  uint64_t chainedSamples = 0;
  if (!Chained(argv[1], &chained, &chainedSamples)) return 1;

  const double total = split.read + split.resample + split.convert + split.encode;
  const double toSamples = split.read + split.resample + split.convert;
  std::printf("7200 Hz samples: %" PRIu64 " (chained pass: %" PRIu64 "), clipped: %" PRIu64 "\n", split.samples,
              chainedSamples, split.clipped);
  std::printf("%-34s %8s %7s\n", "stage", "CPU s", "share");
  const struct {
    const char* name;
    double seconds;
  } rows[] = {{"read (decode, mix to mono)", split.read},
              {"resample to 7200 Hz (VHQ)", split.resample},
              {"convert to 16 bits", split.convert},
              {"encode at 3 bits", split.encode}};
  for (const auto& row : rows) std::printf("%-34s %8.3f %6.1f%%\n", row.name, row.seconds, 100 * row.seconds / total);
  std::printf("%-34s %8.3f\n", "staged: recording to samples", toSamples);
  std::printf("%-34s %8.3f\n", "staged: with encoding", total);
  std::printf("%-34s %8.3f\n", "chained source + encoding, untimed", chained);
  std::printf("peak RSS: %ld KiB (%ld KiB before opening)\n", PeakRssKiB(), rssBefore);
  return 0;
}
