// Any recording that libsndfile reads, delivered as the encoder's input:
// 7200 Hz mono 16-bit samples. The work runs in three stages over blocks, so
// memory stays the same however long the recording is:
//   RecordingReader  reads the file and mixes all channels to their mean;
//   RateConverter    resamples that mono stream to 7200 Hz with libsoxr;
//   ConvertToPcm16   rounds to 16 bits, clipping (and counting) what lies
//                    past full scale.
// RecordingSource chains them. A recording already at 7200 Hz skips the
// converter, and one that is also mono 16-bit PCM passes its samples through
// untouched. The stages are public so that their costs can be measured
// apart. The first open loads libsndfile and libsoxr (audiolibraries.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recording/mixdown.h"

struct AudioLibraries;  // libsndfile's and libsoxr's functions, loaded on first use
struct sf_private_tag;  // libsndfile's SNDFILE
struct soxr;            // libsoxr's resampler

inline constexpr int kRecordingTargetRate = 7200;

// What the file says about itself.
struct RecordingFacts {
  std::string format;    // container in libsndfile's words, e.g. "WAV (Microsoft)"
  std::string encoding;  // sample encoding, e.g. "Signed 24 bit PCM"
  int rate = 0;          // frames per second
  int channels = 0;
  // Frames the header promises; none for a file that cannot seek (a pipe),
  // whose length is unknown until its end. For coded formats such as MP3
  // this is libsndfile's estimate.
  std::optional<int64_t> frames;
  // Frames a sound file holds to its end: the header's count on a file that
  // can seek, SF_COUNT_MAX when libsndfile found no end in it (a cut Ogg
  // file); none on a pipe, and none for MPEG, whose count is an estimate.
  std::optional<int64_t> promisedFrames;
  // Duration in ms from frames, truncated.
  std::optional<int64_t> DurationMs() const;
};

// Why an open failed. systemError is the error number when the file itself
// could not be opened (missing, unreadable), 0 when it opened but could not
// be understood; message is the reason in the words of whoever refused it
// (the system, libsndfile, libsoxr, or the dynamic loader when
// librariesMissing says that libsndfile or libsoxr could not be loaded).
struct RecordingError {
  int systemError = 0;
  std::string message;
  bool librariesMissing = false;
  bool rateRefused = false;  // the file declares a rate no recording has
};

// The rates a recording may declare; anything else is a broken or hostile
// header (a 0.5 Hz AIFF file would resample to hundreds of megabytes).
inline constexpr int kLowestRecordingRate = 1000;
inline constexpr int kHighestRecordingRate = 1000000;

// Stage 1: libsndfile, mixing to mono.
class RecordingReader {
 public:
  // Null with *error filled in when the file cannot be opened or read. A
  // path of "-" reads standard input.
  static std::unique_ptr<RecordingReader> Open(const std::string& path, RecordingError* error);
  ~RecordingReader();
  RecordingReader(const RecordingReader&) = delete;
  RecordingReader& operator=(const RecordingReader&) = delete;

  const RecordingFacts& Facts() const { return facts_; }
  // True when the samples are 16-bit PCM in one channel, so that ReadPcm16
  // gives them exactly as stored.
  bool IsMonoPcm16() const { return monoPcm16_; }

  // Up to max frames, each the mean of its channels (full scale is +-1.0).
  // 0 at the end of the recording or after a read error. A NaN sample is
  // taken as 0 and an infinite one as full scale, before anything is mixed
  // or filtered, and both are counted.
  size_t ReadMono(float* out, size_t max);
  // Up to max frames of a mono 16-bit recording, exactly as stored.
  size_t ReadPcm16(int16_t* out, size_t max);

  uint64_t FramesRead() const { return framesRead_; }
  uint64_t NanSamples() const { return nonFinite_.nan; }
  uint64_t InfiniteSamples() const { return nonFinite_.infinite; }
  // The open file's descriptor.
  int FileHandle() const { return fd_; }
  // libsndfile's words when reading stopped on an error, else empty.
  const std::string& ReadError() const { return readError_; }

 private:
  RecordingReader() = default;
  size_t Finish(int64_t got);

  const AudioLibraries* audio_ = nullptr;
  sf_private_tag* file_ = nullptr;
  int fd_ = -1;
  RecordingFacts facts_;
  bool monoPcm16_ = false;
  std::vector<float> frames_;  // one block of interleaved frames, for mixing
  uint64_t framesRead_ = 0;
  NonFiniteCounts nonFinite_;
  std::string readError_;
};

// Stage 2: libsoxr at its very-high-quality setting, one instance over the
// whole stream.
class RateConverter {
 public:
  static std::unique_ptr<RateConverter> Create(double inputRate, double outputRate, RecordingError* error);
  ~RateConverter();
  RateConverter(const RateConverter&) = delete;
  RateConverter& operator=(const RateConverter&) = delete;

  // Takes up to count input samples (*used says how many) and writes up to
  // max output samples; returns the number written. in == nullptr marks the
  // end of the input: the filter's tail is then flushed over as many calls
  // as it takes, until 0 is returned. 0 and a message in Error() on failure.
  size_t Process(const float* in, size_t count, size_t* used, float* out, size_t max);
  const std::string& Error() const { return error_; }

 private:
  RateConverter() = default;
  const AudioLibraries* audio_ = nullptr;
  soxr* soxr_ = nullptr;
  std::string error_;
};

// Stage 3 is ConvertToPcm16 of recording/mixdown.h, which also holds the
// mixing and the making finite of stage 1.

// The three stages chained.
class RecordingSource {
 public:
  static std::unique_ptr<RecordingSource> Open(const std::string& path, RecordingError* error);
  ~RecordingSource();

  const RecordingFacts& Facts() const { return reader_->Facts(); }
  bool Resampled() const { return converter_ != nullptr; }
  int FileHandle() const { return reader_->FileHandle(); }

  // Up to max samples at 7200 Hz; 0 at the end.
  size_t Read(int16_t* out, size_t max);

  // Samples clipped so far.
  uint64_t ClippedSamples() const { return clipped_; }
  // Samples of the file that were NaN (taken as 0) or infinite (taken as
  // full scale), so far.
  uint64_t NanSamples() const { return reader_->NanSamples(); }
  uint64_t InfiniteSamples() const { return reader_->InfiniteSamples(); }
  // Once Read has returned 0: what the end lacks when the file held fewer
  // frames than its header promised ("ends after ..."), else empty.
  std::string ShortEnd() const;
  // Duration in ms of the recording's frames read so far, truncated: the
  // whole recording once Read has returned 0, whatever its header promised.
  int64_t DurationMs() const;
  // Why reading stopped early (libsndfile's or libsoxr's words), else empty.
  const std::string& ReadError() const;

 private:
  RecordingSource() = default;
  bool Refill();

  std::unique_ptr<RecordingReader> reader_;
  std::unique_ptr<RateConverter> converter_;  // none when already at 7200 Hz
  bool asStored_ = false;                     // mono 16-bit PCM at 7200 Hz: samples read as they are
  std::vector<float> mono_;                   // reader output not yet taken by the converter
  size_t monoUsed_ = 0;
  size_t monoCount_ = 0;
  bool inputEnded_ = false;
  bool finished_ = false;
  std::vector<float> converted_;  // converter output before rounding
  uint64_t clipped_ = 0;
};
