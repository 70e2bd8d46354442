/*
 * Serves 16-bit samples from one of two sources behind the same Read: a recording object that does
 * its own decoding, or a descriptor whose bytes are paired here. The open function picks the
 * source and fills in the facts known at once; afterwards recording_ being set or null decides
 * which path each query takes. Raw input carries a leftover byte and an end flag from one Read to
 * the next, so calls must follow one another.
 */
#include "rez/encoderinput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "recording/audiolibraries.h"
#include "recording/recordingsource.h"

namespace rez {

std::unique_ptr<EncoderInput> EncoderInput::OpenRecording(const std::string& path, std::string* error) {
  RecordingError failure;
  std::unique_ptr<RecordingSource> recording = RecordingSource::Open(path, &failure);
  if (!recording) {
    *error = failure.systemError != 0 ? std::strerror(failure.systemError)
             : failure.librariesMissing ? "cannot load libsndfile or libsoxr: " + failure.message
                                        : "not a recording libsndfile reads: " + failure.message;
    return nullptr;
  }
  std::unique_ptr<EncoderInput> input(new EncoderInput);
  const RecordingFacts& facts = recording->Facts();
  input->format_ = facts.format + ", " + facts.encoding;
  input->channels_ = facts.channels;
  input->rate_ = facts.rate;
  // Scaled to the target rate and rounded down: 132300 frames at 44100 Hz give 21600. Multiplying
  // first keeps the fraction; without a frame count or rate the length stays unknown.
  if (facts.frames && facts.rate > 0) {
    input->expected_ = static_cast<uint64_t>(*facts.frames) * kRecordingTargetRate / static_cast<uint64_t>(facts.rate);
  }
  input->recording_ = std::move(recording);
  return input;
}

std::unique_ptr<EncoderInput> EncoderInput::OpenRawSamples(const std::string& path, bool bigEndian, std::string* error) {
  // Standard input is duplicated to a descriptor of at least 3, so that the destructor closes the
  // copy and leaves descriptor 0 open.
  const int fd = path == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<EncoderInput> input(new EncoderInput);
  input->fd_ = fd;
  input->bigEndian_ = bigEndian;
  input->format_ = bigEndian ? "raw, Signed 16 bit PCM, big-endian" : "raw, Signed 16 bit PCM, little-endian";
  struct stat st {};
  // A pipe has no size to go by, so its expected count stays unset.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) input->expected_ = static_cast<uint64_t>(st.st_size) / 2;
  return input;
}

void EncoderInput::LoadLibraries() {
  std::string ignored;
  LoadAudioLibraries(&ignored);
}

EncoderInput::~EncoderInput() {
  if (fd_ >= 0) ::close(fd_);
}

size_t EncoderInput::Read(int16_t* out, size_t max) {
  if (recording_) return recording_->Read(out, max);
  if (ended_ || max == 0) return 0;
  std::vector<unsigned char> bytes(max * 2);
  size_t have = 0;
  if (haveCarry_) {
    bytes[have++] = carry_;
    haveCarry_ = false;
  }
  // A pipe may give a single byte, and returning 0 would mean the end, so this reads on until one
  // whole sample is there.
  while (have < 2) {
    const ssize_t n = ::read(fd_, bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = std::strerror(errno);
      ended_ = true;
      return 0;
    }
    if (n == 0) {
      ended_ = true;  // an odd last byte is no sample
      return 0;
    }
    have += static_cast<size_t>(n);
  }
  const size_t count = have / 2;
  // Of 5 bytes, 4 make two samples and the fifth begins the next call's first.
  if (have & 1) {
    carry_ = bytes[have - 1];
    haveCarry_ = true;
  }
  for (size_t i = 0; i < count; ++i) {
    // Little-endian bytes 34 12 (hex) give 0x1234, or 4660; FF FF gives -1.
    const unsigned lo = bytes[2 * i + (bigEndian_ ? 1 : 0)];
    const unsigned hi = bytes[2 * i + (bigEndian_ ? 0 : 1)];
    out[i] = static_cast<int16_t>(static_cast<uint16_t>(lo | hi << 8));
  }
  rawSamples_ += count;
  return count;
}

const std::string& EncoderInput::Error() const { return recording_ ? recording_->ReadError() : error_; }

double EncoderInput::Seconds() const {
  if (recording_) return static_cast<double>(recording_->DurationMs()) / 1000;
  return static_cast<double>(rawSamples_) / kRecordingTargetRate;
}

uint64_t EncoderInput::Clipped() const { return recording_ ? recording_->ClippedSamples() : 0; }

}  // namespace rez
