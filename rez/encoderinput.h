// Where rezenc's 7200 Hz samples come from: any recording, through the
// recording layer (mixed to mono, resampled, rounded and clipped, exactly as
// the classic tool's --any-source reads it), or headerless 16-bit samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class RecordingSource;

namespace rez {

class EncoderInput {
 public:
  // Null with *error set when the input cannot be opened or read.
  static std::unique_ptr<EncoderInput> OpenRecording(const std::string& path, std::string* error);
  static std::unique_ptr<EncoderInput> OpenRawSamples(const std::string& path, bool bigEndian, std::string* error);
  ~EncoderInput();
  // Loads libsndfile and libsoxr, which the first recording's open would
  // (and where that fails, says why).
  static void LoadLibraries();

  // Up to max samples; 0 at the end or after an error (Error() then says).
  size_t Read(int16_t* out, size_t max);
  const std::string& Error() const;

  // What the input is.
  const std::string& Format() const { return format_; }
  int Channels() const { return channels_; }
  int Rate() const { return rate_; }
  // Samples at 7200 Hz the whole input gives, when the header says.
  std::optional<uint64_t> ExpectedSamples() const { return expected_; }
  // Duration of what was read so far, in seconds.
  double Seconds() const;
  uint64_t Clipped() const;

 private:
  EncoderInput() = default;
  std::unique_ptr<RecordingSource> recording_;
  int fd_ = -1;  // raw samples
  bool bigEndian_ = false;
  bool ended_ = false;
  uint64_t rawSamples_ = 0;
  std::string error_;
  std::string format_;
  int channels_ = 1;
  int rate_ = 7200;
  std::optional<uint64_t> expected_;
  unsigned char carry_ = 0;  // a raw input's odd byte, waiting for its pair
  bool haveCarry_ = false;
};

}  // namespace rez
