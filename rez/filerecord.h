// What became of one input: the record the per-file line, the summary and
// the manifest are made from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rez {

enum class Outcome {
  kWritten,
  kUpToDate,
  kSkipped,  // the output exists and was not replaced
  kFailed,
};

const char* OutcomeName(Outcome outcome);  // "written", "up to date", ...

struct FileRecord {
  std::string input;
  std::string output;
  Outcome outcome = Outcome::kFailed;
  std::string reason;  // why it was not written
  std::vector<std::string> warnings;

  // The source as read: its format in libsndfile's words, channels, rate.
  std::string format;
  int channels = 0;
  int rate = 0;
  double seconds = 0;       // duration of the audio processed
  uint64_t samples = 0;     // 7200 Hz samples encoded or decoded
  uint64_t clipped = 0;     // samples clipped on the way
  int bits = 0;             // bits per sample of the compressed stream
  uint64_t bytes = 0;       // bytes of the output
  int outputRate = 0;       // rezdec: the rate written
  std::optional<double> snr;     // dB, decoded prompt against its 7200 Hz reference
  std::optional<double> segSnr;  // dB
  std::optional<double> levelBefore;  // active speech level, dBov
  std::optional<double> levelAfter;
};

}  // namespace rez
