// Any recording as the source of a compression (--any-source): read through
// libsndfile, mixed to mono and resampled to 7200 Hz 16-bit samples, which
// reach the operation as the words of a raw source would.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "recording/recordingsource.h"
#include "driver/streams.h"

class AnySource final : public Source {
 public:
  // Opens name ("-": standard input) as a recording and notes on standard
  // error what it holds. Null after the failure is reported: a file that
  // cannot be opened with the source's open line and the system's error
  // number, one that libsndfile cannot read with a line of its own and
  // libsndfile's words, and a machine where libsndfile or libsoxr cannot be
  // loaded with a line of that and the dynamic loader's words.
  static std::unique_ptr<AnySource> Open(const std::string& name);

  int OpenSource() override { return 0; }  // opened by Open
  // 16-bit samples at 7200 Hz, low byte first.
  ReadResult ReadSource(void* buffer, size_t count) override;
  int CloseSource() override;
  int Handle() const override { return recording_ ? recording_->FileHandle() : -1; }
  bool UsesStandardInput() const override { return standardInput_; }
  // The recording's own duration, of the frames read so far.
  std::optional<int64_t> PlayTimeMs() const override;

  // Says on standard error how many samples were clipped, if any were, and
  // how many were NaN or infinite.
  void ReportClipping() const;

 private:
  AnySource() = default;
  std::string name_;
  bool standardInput_ = false;
  std::unique_ptr<RecordingSource> recording_;  // none once closed
  int64_t durationMs_ = 0;                      // kept at the close
  uint64_t clipped_ = 0;
  uint64_t nan_ = 0;
  uint64_t infinite_ = 0;
};
