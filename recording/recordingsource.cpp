/*
 * Turns a path or standard input into a stream of 16-bit samples and explains how that stream
 * ended. RecordingSource::Open opens a reader, decides from its facts whether samples can pass as
 * stored, and otherwise sets up a resampling stage with a block buffer between the two. Read then
 * pulls: it refills the buffer when the stage has emptied it, and flushes the stage once the
 * reader gives nothing more. The end and a failure both show as a count of 0, so ReadError and
 * ShortEnd are what tell them apart afterwards. RateConverter stands outside this chain.
 */
#include "recording/recordingsource.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "recording/audiolibraries.h"
#include "recording/mixdown.h"

namespace {

// Frames per read from the file. The block of interleaved frames is capped in
// samples, so a recording with many channels reads fewer frames at a time.
constexpr size_t kBlockFrames = 4096;
constexpr size_t kBlockSamples = 16384;

// The query concerns libsndfile's format list, not an open file, hence the null handle. A
// container code or an encoding code alone selects which name comes back.
std::string FormatName(const AudioLibraries& audio, int format) {
  SF_FORMAT_INFO info{};
  info.format = format;
  if (audio.sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || info.name == nullptr) return "unknown";
  return info.name;
}

// The libraries, or null with *error saying why they could not be loaded.
const AudioLibraries* Libraries(RecordingError* error) {
  std::string why;
  const AudioLibraries* audio = LoadAudioLibraries(&why);
  if (audio == nullptr) *error = {0, why, true};
  return audio;
}

}  // namespace

std::optional<int64_t> RecordingFacts::DurationMs() const {
  // Multiplying before dividing keeps the milliseconds: 3600 frames at 7200 Hz give 500, where
  // dividing first would give 0.
  if (!frames || rate <= 0) return std::nullopt;
  return *frames * 1000 / rate;
}

// --- RecordingReader --------------------------------------------------------

std::unique_ptr<RecordingReader> RecordingReader::Open(const std::string& path, RecordingError* error) {
  // The file is opened here rather than by libsndfile so that a missing or
  // unreadable file is told apart, with its error number, from one that
  // opened but is no recording.
  const int fd = path == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // Standard input is read through a duplicate numbered 3 or above, so closing it leaves
  // descriptor 0 open. errno is copied before another call can overwrite it.
  if (fd < 0) {
    *error = {errno, std::strerror(errno)};
    return nullptr;
  }
  // Loaded only after the file has opened, so a missing file is reported as such even on a machine
  // without the libraries.
  const AudioLibraries* audio = Libraries(error);
  if (audio == nullptr) {
    ::close(fd);
    return nullptr;
  }
  SF_INFO info{};
  std::string why;
  SNDFILE* file = OpenSoundFile(*audio, fd, SFM_READ, &info, &why);
  if (file == nullptr) {
    *error = {0, why};
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<RecordingReader> reader(new RecordingReader);
  reader->audio_ = audio;
  reader->file_ = file;
  reader->fd_ = fd;
  RecordingFacts& facts = reader->facts_;
  facts.format = FormatName(*audio, info.format & SF_FORMAT_TYPEMASK);
  facts.encoding = FormatName(*audio, info.format & SF_FORMAT_SUBMASK);
  facts.rate = info.samplerate;
  facts.channels = info.channels;
  // On a pipe libsndfile reports what the header claims, which for a stream
  // written without knowing its length is a placeholder.
  if (info.seekable && info.frames >= 0 && info.frames != SF_COUNT_MAX) facts.frames = info.frames;
  // SF_COUNT_MAX is let through here, unlike for facts.frames, because ShortEnd words that case
  // separately.
  if (info.seekable && info.frames >= 0 && (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG) {
    facts.promisedFrames = info.frames;
  }
  if (info.samplerate < kLowestRecordingRate || info.samplerate > kHighestRecordingRate) {
    *error = {0,
              "it declares " + std::to_string(info.samplerate) + " Hz, outside the " +
                  std::to_string(kLowestRecordingRate) + " to " + std::to_string(kHighestRecordingRate) +
                  " Hz a recording may have",
              false, true};
    audio->sf_close(file);
    ::close(fd);
    return nullptr;
  }
  reader->pcm16_ = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
  reader->monoPcm16_ = info.channels == 1 && reader->pcm16_;
  if (info.channels > 1) {
    // Stereo gets min(4096, 8192) = 4096 frames and six channels 2730. Above 16384 channels the
    // quotient is 0, and the outer max keeps one frame.
    const size_t frames = std::max<size_t>(1, std::min(kBlockFrames, kBlockSamples / info.channels));
    reader->frames_.resize(frames * static_cast<size_t>(info.channels));
  }
  return reader;
}

RecordingReader::~RecordingReader() {
  audio_->sf_close(file_);
  ::close(fd_);
}

// Every read ends here. Frames that arrived are counted first; the error is looked up only when
// none came, and the first message is kept.
size_t RecordingReader::Finish(int64_t got) {
  if (got <= 0) {
    if (audio_->sf_error(file_) != SF_ERR_NO_ERROR && readError_.empty()) readError_ = audio_->sf_strerror(file_);
    return 0;
  }
  framesRead_ += static_cast<uint64_t>(got);
  return static_cast<size_t>(got);
}

// Leaves NaN and infinite samples in place and uncounted by the reader; the stage cleans and
// counts them when it loads the block.
size_t RecordingReader::ReadFrames(float* out, size_t max) {
  return Finish(audio_->sf_readf_float(file_, out, static_cast<sf_count_t>(max)));
}

size_t RecordingReader::ReadMono(float* out, size_t max) {
  const size_t channels = static_cast<size_t>(facts_.channels);
  if (channels == 1) {
    const size_t got = Finish(audio_->sf_readf_float(file_, out, static_cast<sf_count_t>(max)));
    MakeFinite(out, got, &nonFinite_);
    return got;
  }
  // More than one channel limits a call to one block, so fewer than max frames does not mean the
  // end; only 0 does.
  const size_t want = std::min(max, frames_.size() / channels);
  const size_t got = Finish(audio_->sf_readf_float(file_, frames_.data(), static_cast<sf_count_t>(want)));
  // Counts samples, not frames, hence the product. A stereo frame of NaN and 0.5 becomes 0 and
  // 0.5, so its mean is 0.25 instead of NaN.
  MakeFinite(frames_.data(), got * channels, &nonFinite_);
  MixToMono(frames_.data(), got, channels, out);
  return got;
}

// max counts frames, so out needs room for max times the channel count.
size_t RecordingReader::ReadPcm16(int16_t* out, size_t max) {
  return Finish(audio_->sf_readf_short(file_, out, static_cast<sf_count_t>(max)));
}

// --- RateConverter -----------------------------------------------------------

std::unique_ptr<RateConverter> RateConverter::Create(double inputRate, double outputRate, RecordingError* error) {
  const AudioLibraries* audio = Libraries(error);
  if (audio == nullptr) return nullptr;
  const char* failure = nullptr;
  soxr_t resampler = CreateResampler(audio->soxr, inputRate, outputRate, &failure);
  if (resampler == nullptr) {
    *error = {0, failure};
    return nullptr;
  }
  std::unique_ptr<RateConverter> converter(new RateConverter);
  converter->audio_ = audio;
  converter->soxr_ = resampler;
  return converter;
}

RateConverter::~RateConverter() { audio_->soxr.soxr_delete(soxr_); }

size_t RateConverter::Process(const float* in, size_t count, size_t* used, float* out, size_t max) {
  size_t taken = 0;
  size_t produced = 0;
  // A failure is final: later calls take nothing and return 0, so a caller must check Error()
  // before taking 0 for the end.
  if (!error_.empty()) {
    if (used != nullptr) *used = 0;
    return 0;
  }
  const soxr_error_t failure =
      audio_->soxr.soxr_process(soxr_, in, in == nullptr ? 0 : count, &taken, out, max, &produced);
  if (used != nullptr) *used = taken;
  if (failure != nullptr) {
    error_ = soxr_strerror(failure);
    return 0;
  }
  return produced;
}

// --- RecordingSource ---------------------------------------------------------

std::unique_ptr<RecordingSource> RecordingSource::Open(const std::string& path, RecordingError* error) {
  std::unique_ptr<RecordingReader> reader = RecordingReader::Open(path, error);
  if (!reader) return nullptr;
  std::unique_ptr<RecordingSource> source(new RecordingSource);
  const RecordingFacts& facts = reader->Facts();
  // Both conditions are needed: 16-bit mono at 44100 Hz must be resampled, and 24-bit mono at 7200
  // Hz must still be rounded by the stage.
  source->asStored_ = reader->IsMonoPcm16() && facts.rate == kRecordingTargetRate;
  if (!source->asStored_) {
    const AudioLibraries* audio = Libraries(error);
    if (audio == nullptr) return nullptr;
    const char* failure = nullptr;
    // failure stays null when a buffer could not be allocated, since only creating the resampler
    // sets it.
    if (!OpenRecordingStage(&source->stage_, &audio->soxr, facts.rate, facts.channels, &failure)) {
      *error = {0, failure != nullptr ? failure : "out of memory"};
      return nullptr;
    }
    source->staged_ = true;
    // Exactly one of the two buffers gets a size, and Read chooses the sample type by which one it
    // is.
    if (reader->IsPcm16()) {
      source->frames16_.resize(source->stage_.blockFrames * source->stage_.channels);
    } else {
      source->frames_.resize(source->stage_.blockFrames * source->stage_.channels);
    }
  }
  source->reader_ = std::move(reader);
  return source;
}

RecordingSource::~RecordingSource() {
  if (staged_) CloseRecordingStage(&stage_);
}

size_t RecordingSource::Read(int16_t* out, size_t max) {
  if (finished_ || max == 0) return 0;
  if (asStored_) {
    const size_t got = reader_->ReadPcm16(out, max);
    finished_ = got == 0;
    return got;
  }
  const size_t channels = stage_.channels;
  size_t produced = 0;
  while (produced < max) {
    const bool pcm16 = !frames16_.empty();
    // A read error also gives 0 frames and so ends the input: what was read before it is still
    // flushed out.
    if (!inputEnded_ && framesUsed_ == framesCount_) {
      framesUsed_ = 0;
      framesCount_ = pcm16 ? reader_->ReadPcm16(frames16_.data(), frames16_.size() / channels)
                           : reader_->ReadFrames(frames_.data(), frames_.size() / channels);
      inputEnded_ = framesCount_ == 0;
    }
    size_t got = 0;
    if (!inputEnded_) {
      size_t used = 0;
      got = pcm16 ? RunRecordingStageInt16(&stage_, frames16_.data() + framesUsed_ * channels,
                                           framesCount_ - framesUsed_, &used, out + produced, max - produced)
                  : RunRecordingStage(&stage_, frames_.data() + framesUsed_ * channels, framesCount_ - framesUsed_,
                                      &used, out + produced, max - produced);
      // Counts frames the stage has loaded, which may run ahead of its output; it keeps the rest
      // for the next call.
      framesUsed_ += used;
    } else {
      got = FinishRecordingStage(&stage_, out + produced, max - produced);
    }
    produced += got;
    if (stage_.error != nullptr) readError_ = stage_.error;
    // No output before the input ends is normal, as the resampler may take a whole block first.
    // After it, the tail may need several calls, so only 0 ends the stream.
    if (stage_.error != nullptr || (inputEnded_ && got == 0)) {
      finished_ = true;
      break;
    }
  }
  return produced;
}

int64_t RecordingSource::DurationMs() const {
  const int rate = reader_->Facts().rate;
  // Frames are counted at the file's own rate, not the output's: 66150 frames at 44100 Hz give
  // 1500 ms.
  return rate > 0 ? static_cast<int64_t>(reader_->FramesRead() * 1000 / static_cast<uint64_t>(rate)) : 0;
}

std::string RecordingSource::ShortEnd() const {
  const std::optional<int64_t> promised = reader_->Facts().promisedFrames;
  const uint64_t read = reader_->FramesRead();
  // A file with more frames than promised is not short.
  if (!finished_ || !promised || read >= static_cast<uint64_t>(*promised)) return {};
  const int rate = reader_->Facts().rate;
  auto seconds = [rate](uint64_t frames) {
    const uint64_t ms = frames * 1000 / static_cast<uint64_t>(rate);
    char text[48];
    std::snprintf(text, sizeof text, "%llu.%03llu s", static_cast<unsigned long long>(ms / 1000),
                  static_cast<unsigned long long>(ms % 1000));
    return std::string(text);
  };
  std::string text = "ends after " + std::to_string(read) + " frames (" + seconds(read) + ")";
  // Must come before the promised count is turned into seconds, where SF_COUNT_MAX times 1000
  // would wrap around.
  if (*promised == SF_COUNT_MAX) return text + ", and no end of it was found: the file is cut short";
  return text + " of the " + std::to_string(*promised) + " (" + seconds(static_cast<uint64_t>(*promised)) +
         ") its header declares: the file is cut short or damaged";
}

const std::string& RecordingSource::ReadError() const {
  // The reader comes first in the chain, so its error takes precedence over the stage's.
  if (!reader_->ReadError().empty()) return reader_->ReadError();
  return readError_;
}
