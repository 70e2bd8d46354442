/*
 * Decodes 16-bit code words, bare or in a RIFF container, into a PCM file one block at a time.
 * Start opens the input, reads its header and sets up the decoder, the rate stage and last the
 * output. Next then takes each block from bytes to words to samples, through RateStage into
 * PcmOutput, and Finish flushes the rate stage, completes the PCM file and commits it. These steps
 * share one State, which Finish and Fail destroy, so Next must not be called again once it has
 * returned a record.
 */
#include "rez/decodefile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "codec/depths.h"
#include "recording/recordingsource.h"
#include "resample/conversions.h"
#include "rez/atomicoutput.h"
#include "rez/jobframe.h"
#include "rez/naming.h"
#include "rez/pcmoutput.h"
#include "rez/rezfile.h"
#include "vctool/vctool.h"

namespace rez {

namespace {

constexpr size_t kBlockWords = 2048 * kGroupWords;  // whole code groups

// The tool's own interpolator for a rate, if it has one: a conversion of
// the converter's table from the codec's rate to that rate, whose position
// in the table is its vctool_conversion.
bool OwnConversion(int rate, vctool_conversion* conversion) {
  for (int i = 0; i < kConversionCount; ++i) {
    const Conversion& c = kConversions[i];
    if (c.sourceRate == kCodecRate && c.OutputRate() == rate) {
      *conversion = static_cast<vctool_conversion>(i);
      return true;
    }
  }
  return false;
}

// Reads all of count bytes unless the file ends; -1 on failure.
ssize_t ReadFully(int fd, uint8_t* into, size_t count) {
  // One read from a pipe may give less than was asked for, so reads are added up until count is
  // reached. A result below count therefore means that the input has ended: 65536 bytes from a
  // pipe giving 4096 at a time take 16 reads.
  size_t have = 0;
  while (have < count) {
    const ssize_t n = ::read(fd, into + have, count - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(have);
}

// Owns a descriptor and closes it when destroyed. A negative one is accepted, so the result of a
// failed open can be wrapped first and checked afterwards.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// The samples after decoding, brought to the output's rate.
class RateStage {
 public:
  // Chooses one of three ways by what it leaves set: neither pointer at the codec's own rate, own_
  // for a rate in the converter's table, soxr_ for the rest. Process looks only at these pointers.
  bool Open(int rate, std::string* error) {
    if (rate == kCodecRate) return true;
    if (OwnConversion(rate, &conversion_)) {
      if (vctool_converter_create(conversion_, VCTOOL_FILTERS_LONG, &own_) != VCTOOL_OK) {
        *error = "out of memory";
        return false;
      }
      return true;
    }
    RecordingError failure;
    soxr_ = RateConverter::Create(kCodecRate, rate, &failure);
    if (!soxr_) {
      *error = "cannot resample to " + std::to_string(rate) + " Hz: " + failure.message;
      return false;
    }
    return true;
  }
  ~RateStage() { vctool_converter_destroy(own_); }

  // Converts in (nullptr: the end of the stream, flushing libsoxr's tail)
  // and hands the result to sink. False on a resampler error.
  template <typename Sink>
  bool Process(const int16_t* in, size_t count, Sink&& sink) {
    if (own_ != nullptr) {
      if (in == nullptr) return true;  // the interpolators keep their tail, as the tool does
      out_.resize(RoomFor(vctool_converter_output_room, own_, count));
      size_t used = 0, written = 0;
      vctool_converter_process(own_, in, count, &used, out_.data(), out_.size(), &written);
      return sink(out_.data(), written);
    }
    // With no converter the samples pass through unchanged, and the end of the stream reaches the
    // sink as an empty write.
    if (!soxr_) return sink(in, in == nullptr ? 0 : count);
    floats_.resize(count);
    // Scales to the range from -1 to just under 1: 16384 becomes 0.5 and -32768 becomes -1.
    for (size_t i = 0; i < count; ++i) floats_[i] = static_cast<float>(in[i]) / 32768.0f;
    size_t at = 0;
    for (;;) {
      size_t used = 0;
      converted_.resize(kBlockWords * 8);
      const size_t got = soxr_->Process(in == nullptr ? nullptr : floats_.data() + at, count - at, &used,
                                        converted_.data(), converted_.size());
      if (!soxr_->Error().empty()) return false;
      at += used;
      out_.resize(got);
      clipped_ += ConvertToPcm16(converted_.data(), got, out_.data());
      if (!sink(out_.data(), got)) return false;
      // While there is input, the block is done only when it is used up and the last call left
      // room in converted_; a full buffer may mean that more is waiting. When flushing, calls go
      // on until one yields nothing.
      if (in == nullptr ? got == 0 : at >= count && got < converted_.size()) return true;
    }
  }
  // Empty unless libsoxr failed. Next and Finish rely on this to tell a resampler error from a
  // sink that refused the samples, whose message is in pcm.
  std::string Error() const { return soxr_ ? soxr_->Error() : std::string(); }
  uint64_t Clipped() const { return clipped_; }

 private:
  vctool_conversion conversion_{};
  vctool_converter* own_ = nullptr;
  std::unique_ptr<RateConverter> soxr_;
  std::vector<float> floats_;
  std::vector<float> converted_;
  std::vector<int16_t> out_;
  uint64_t clipped_ = 0;
};

}  // namespace

std::string OutputFormat(const DecoderOptions& options, const std::string& output) {
  if (!options.format.empty()) return options.format;
  for (const std::string& f : DecoderFormats()) {
    if (HasExtension(output, {f})) return f;
  }
  return "wav";
}

// Everything a file's decoding holds between its parts.
struct FileDecoding::State {
  State(const Task& t, ProgressMeter& meter) : frame(t, meter) {}
  JobFrame frame;
  std::unique_ptr<Fd> in;
  uint64_t fileSize = 0;
  // False also when fstat fails; the input is then read as a stream.
  bool regular = false;
  std::vector<uint8_t> start;  // a stream, read whole for the parse
  size_t startAt = 0;
  // Bytes of code words still to be read. The maximum stands for no known limit, as with bare
  // words, which run to the end of the input.
  uint64_t dataLeft = std::numeric_limits<uint64_t>::max();
  std::unique_ptr<vctool_decoder, void (*)(vctool_decoder*)> decoder{nullptr, vctool_decoder_destroy};
  RateStage rate;
  // Declared before pcm, which is opened on it, so that it is destroyed after pcm.
  AtomicOutput out;
  PcmOutput pcm;
  // Serves the progress only; 0 when the length is not known.
  uint64_t totalWords = 0;
  uint64_t wordsRead = 0;
  std::vector<uint8_t> bytes;
  std::vector<uint16_t> words;
  std::vector<int16_t> samples;
  size_t carry = 0;  // an odd byte kept at the front of bytes
};

// The task and the options are held by reference and must outlive this object; stop is kept as its
// own copy.
FileDecoding::FileDecoding(const Task& task, const DecoderOptions& options, ProgressMeter& meter,
                           std::function<bool()> stop)
    : task_(task), options_(options), stop_(std::move(stop)), state_(std::make_unique<State>(task, meter)) {}

FileDecoding::~FileDecoding() = default;

FileRecord FileDecoding::Fail(std::string why) {
  // The record is taken first, because the frame that makes it is part of the state freed next.
  FileRecord record = state_->frame.Fail(why);
  state_.reset();  // the temporary file and the input go now
  return record;
}

std::optional<FileRecord> FileDecoding::Start() {
  State& s = *state_;
  FileRecord& record = s.frame.Record();
  record.outputRate = options_.rate;
  // Standard input is duplicated to a descriptor of 3 or higher, so that closing it with the state
  // leaves the process's own standard input open.
  s.in = std::make_unique<Fd>(task_.input == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3)
                                                 : ::open(task_.input.c_str(), O_RDONLY | O_CLOEXEC));
  if (s.in->get() < 0) return Fail(std::strerror(errno));
  struct stat st {};
  s.regular = ::fstat(s.in->get(), &st) == 0 && S_ISREG(st.st_mode);
  s.fileSize = s.regular ? static_cast<uint64_t>(st.st_size) : std::numeric_limits<uint64_t>::max();

  // A file's words are read from it after its header is parsed, over a
  // read-only mapping that touches only the header's pages; a stream's are
  // taken from memory, where it is read whole for the parse.
  if (options_.raw) {
    record.bits = options_.bits;
    record.format = "raw REZ words";
  } else {
    RezRiffLayout layout;
    std::string why;
    bool parsed = false;
    // An empty file takes the stream's way, since mmap refuses a length of 0; the parser then gets
    // no bytes.
    if (s.regular && s.fileSize > 0) {
      void* map = ::mmap(nullptr, s.fileSize, PROT_READ, MAP_PRIVATE, s.in->get(), 0);
      if (map == MAP_FAILED) return Fail(std::strerror(errno));
      parsed = ParseRezRiff(static_cast<const uint8_t*>(map), s.fileSize, &layout, &why);
      ::munmap(map, s.fileSize);
      // Parsing over the mapping does not move the file position, so it is set to the first code
      // word here for the reads in Next.
      if (parsed && ::lseek(s.in->get(), static_cast<off_t>(layout.dataOffset), SEEK_SET) < 0) {
        return Fail(std::strerror(errno));
      }
    } else {
      std::vector<uint8_t> block(65536);
      for (;;) {
        const ssize_t n = ReadFully(s.in->get(), block.data(), block.size());
        if (n < 0) return Fail(std::strerror(errno));
        if (n == 0) break;
        s.start.insert(s.start.end(), block.begin(), block.begin() + n);
      }
      parsed = ParseRezRiff(s.start.data(), s.start.size(), &layout, &why);
      // An offset beyond the bytes received is held to their end, which keeps the copy in Next
      // within start.
      s.startAt = static_cast<size_t>(std::min<uint64_t>(layout.dataOffset, s.start.size()));
    }
    if (!parsed) return Fail("not an REZ RIFF file: " + why + " (give --raw --bits N for bare words)");
    record.bits = layout.bits;
    record.format = "REZ RIFF";
    // Keeps Next from decoding whatever follows the code words in the file.
    s.dataLeft = layout.dataBytes;
  }
  record.channels = 1;
  record.rate = kCodecRate;

  vctool_decoder* decoder = nullptr;
  if (vctool_decoder_create(record.bits, &decoder) != VCTOOL_OK) return Fail("out of memory");
  s.decoder.reset(decoder);
  std::string error;
  if (!s.rate.Open(options_.rate, &error)) return Fail(error);

  // Opened after the input, header, decoder and rate have passed, so a failure in those creates
  // neither a folder nor a temporary file.
  if (!s.out.Open(task_.output, task_.replaces || options_.common.force)) return Fail(s.out.Error());
  if (!s.pcm.Open(s.out, OutputFormat(options_, task_.output), options_.rate)) return Fail(s.pcm.Error());

  // The smaller of the two counts, in case the header announces more than the file holds. A bare
  // file of 1001 bytes gives 500 words.
  s.totalWords = s.regular ? std::min<uint64_t>(s.dataLeft, s.fileSize) / 2 : 0;
  s.bytes.resize(kBlockWords * 2 + 1);
  s.words.resize(kBlockWords);
  // Set only on success; a failed Start has already returned its record and freed the state.
  started_ = true;
  return std::nullopt;
}

std::optional<FileRecord> FileDecoding::Next(size_t blocks) {
  if (!started_) {
    if (std::optional<FileRecord> failed = Start()) return failed;
  }
  State& s = *state_;
  FileRecord& record = s.frame.Record();
  auto sink = [&s](const int16_t* samples, size_t n) { return s.pcm.Write(samples, n); };
  for (size_t b = 0; b < blocks; ++b) {
    if (stop_()) return Fail("stopped");
    size_t have = s.carry;
    // The carried byte counts towards the block, so have stays within 2 * kBlockWords and count
    // within the size of words. With a byte carried, one fewer is read.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(s.bytes.size() - 1 - s.carry, s.dataLeft));
    if (s.startAt < s.start.size()) {
      // A stream's words come from memory until start is used up. If dataLeft still asks for more,
      // the next block turns to the descriptor, which is at its end.
      const size_t take = std::min(want, s.start.size() - s.startAt);
      std::memcpy(s.bytes.data() + have, s.start.data() + s.startAt, take);
      s.startAt += take;
      have += take;
    } else if (want > 0) {
      const ssize_t n = ReadFully(s.in->get(), s.bytes.data() + have, want);
      if (n < 0) return Fail(std::strerror(errno));
      have += static_cast<size_t>(n);
    }
    const size_t fresh = have - s.carry;
    s.dataLeft -= std::min<uint64_t>(s.dataLeft, fresh);
    const size_t count = have / 2;
    // Less than a whole word is left, so the input has ended; a single odd byte at the end is
    // dropped.
    if (count == 0) return Finish();
    // The low byte comes first: 0x34 followed by 0x12 gives 0x1234.
    for (size_t i = 0; i < count; ++i) s.words[i] = static_cast<uint16_t>(s.bytes[2 * i] | s.bytes[2 * i + 1] << 8);
    s.carry = have & 1;
    // Done only after the words are built, as it overwrites the first byte. Of 7 bytes, the first
    // 6 make 3 words and the last moves to the front for the next block.
    if (s.carry) s.bytes[0] = s.bytes[have - 1];
    s.samples.resize(RoomFor(vctool_decoder_output_room, s.decoder.get(), count));
    size_t used = 0, got = 0;
    vctool_decoder_process(s.decoder.get(), s.words.data(), count, &used, s.samples.data(), s.samples.size(), &got);
    // Counted before the rate stage, so samples, progress and seconds are in the codec's rate
    // whatever the output's rate is.
    record.samples += got;
    if (!s.rate.Process(s.samples.data(), got, sink)) {
      return Fail(s.rate.Error().empty() ? s.pcm.Error() : s.rate.Error());
    }
    s.wordsRead += count;
    s.frame.Credit(got, kCodecRate, s.wordsRead, s.totalWords);
    if (fresh == 0) return Finish();
  }
  return std::nullopt;
}

FileRecord FileDecoding::Finish() {
  State& s = *state_;
  FileRecord& record = s.frame.Record();
  auto sink = [&s](const int16_t* samples, size_t n) { return s.pcm.Write(samples, n); };
  // Null input asks the rate stage for what it still holds, which has to reach pcm before pcm is
  // finished.
  if (!s.rate.Process(nullptr, 0, sink)) return Fail(s.rate.Error().empty() ? s.pcm.Error() : s.rate.Error());
  // Read after the flush, because the flushed samples can clip too.
  record.clipped = s.rate.Clipped();
  if (record.clipped > 0) record.warnings.push_back(std::to_string(record.clipped) + " samples clipped by resampling");
  if (!s.pcm.Finish()) return Fail(s.pcm.Error());
  if (!s.frame.Commit(s.out, stop_)) {
    // record refers into the state, so it is copied before the state goes.
    FileRecord failed = record;
    state_.reset();
    return failed;
  }
  record.seconds = static_cast<double>(record.samples) / kCodecRate;
  record.bytes = s.pcm.Bytes();
  FileRecord written = s.frame.Written();
  state_.reset();
  return written;
}

FileRecord DecodeFile(const Task& task, const DecoderOptions& options, ProgressMeter& meter,
                      const std::function<bool()>& stop) {
  FileDecoding decoding(task, options, meter, stop);
  for (;;) {
    // SIZE_MAX blocks let one call run to the end of the file, while stop is still asked before
    // each block.
    if (std::optional<FileRecord> record = decoding.Next(SIZE_MAX)) return std::move(*record);
  }
}

}  // namespace rez
