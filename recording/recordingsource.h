// Any recording that libsndfile reads, delivered as the encoder's input:
// 7200 Hz mono 16-bit samples. The work runs in stages over blocks, so
// memory stays the same however long the recording is:
//   RecordingReader  reads the file's frames;
//   RecordingStage   (resamplingstage.h) makes them finite, mixes all
//                    channels to their mean, resamples that mono stream to
//                    7200 Hz with libsoxr and rounds to 16 bits, clipping
//                    (and counting) what lies past full scale.
// RecordingSource chains them. A recording already at 7200 Hz skips the
// resampler, and one that is also mono 16-bit PCM passes its samples through
// untouched. The stages are public so that their costs can be measured
// apart; RateConverter is libsoxr alone, at the stage's settings, for any
// two rates. The first open loads libsndfile and libsoxr (audiolibraries.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recording/mixdown.h"
#include "recording/resamplingstage.h"

struct AudioLibraries;  // libsndfile's and libsoxr's functions, loaded on first use
struct sf_private_tag;  // libsndfile's SNDFILE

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

// Stage 1: libsndfile.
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
  // True when the samples are 16-bit PCM, in any number of channels.
  bool IsPcm16() const { return pcm16_; }

  // Up to max frames, interleaved, as the file holds them (full scale is
  // +-1.0). 0 at the end of the recording or after a read error.
  size_t ReadFrames(float* out, size_t max);
  // Up to max frames, each the mean of its channels (full scale is +-1.0).
  // 0 at the end of the recording or after a read error. A NaN sample is
  // taken as 0 and an infinite one as full scale, before anything is mixed
  // or filtered, and both are counted.
  size_t ReadMono(float* out, size_t max);
  // Up to max frames of a 16-bit recording, interleaved, exactly as
  // stored.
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
  bool pcm16_ = false;
  std::vector<float> frames_;  // one block of interleaved frames, for mixing
  uint64_t framesRead_ = 0;
  NonFiniteCounts nonFinite_;
  std::string readError_;
};

// libsoxr at the recording stage's settings (CreateResampler), one instance
// over the whole stream.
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
  soxr_t soxr_ = nullptr;
  std::string error_;
};

// The stages chained.
class RecordingSource {
 public:
  static std::unique_ptr<RecordingSource> Open(const std::string& path, RecordingError* error);
  ~RecordingSource();

  const RecordingFacts& Facts() const { return reader_->Facts(); }
  bool Resampled() const { return stage_.resampler != nullptr; }
  int FileHandle() const { return reader_->FileHandle(); }

  // Up to max samples at 7200 Hz; 0 at the end.
  size_t Read(int16_t* out, size_t max);

  // Samples clipped so far.
  uint64_t ClippedSamples() const { return stage_.clipped; }
  // Samples of the file that were NaN (taken as 0) or infinite (taken as
  // full scale), so far.
  uint64_t NanSamples() const { return stage_.nonFinite.nan; }
  uint64_t InfiniteSamples() const { return stage_.nonFinite.infinite; }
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

  std::unique_ptr<RecordingReader> reader_;
  RecordingStage stage_{};
  bool staged_ = false;    // stage_ is open (not for samples read as they are)
  bool asStored_ = false;  // mono 16-bit PCM at 7200 Hz: samples read as they are
  // Reader output not yet taken by the stage: 16-bit recordings are read
  // as they are stored, which the stage takes as libsndfile would give them
  // as floats, at half the bytes and without libsndfile's conversion.
  std::vector<float> frames_;
  std::vector<int16_t> frames16_;
  size_t framesUsed_ = 0;
  size_t framesCount_ = 0;
  bool inputEnded_ = false;
  bool finished_ = false;
  std::string readError_;  // the stage's failure
};
