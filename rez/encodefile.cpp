/*
 * Encodes a recording or raw samples into code words, written to an output that is committed once
 * complete. Start opens both ends and writes a header with a data size of 0. Next reads blocks and
 * either encodes them at once through WordWriter or, for trimming and levelling, gathers them.
 * Finish encodes what was gathered, writes the header again with the true size and commits. Ending
 * in any way releases the input, output and buffers, so the first record returned is the last
 * call's result.
 */
#include "rez/encodefile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "rez/atomicoutput.h"
#include "rez/encoderinput.h"
#include "rez/jobframe.h"
#include "rez/quality.h"
#include "rez/rezfile.h"
#include "rez/speechlevel.h"
#include "rez/trim.h"
#include "vctool/vctool.h"

namespace rez {

namespace {

constexpr size_t kBlockSamples = 8192;

}  // namespace

// The encoder and its in-memory decoder, fed in blocks.
class WordWriter {
 public:
  // quality, when given, is fed the words decoded again.
  WordWriter(int bits, AtomicOutput& out, QualityMeter* quality) : out_(out), quality_(quality) {
    // The results are not looked at here, as a constructor returns nothing. Valid tells from the
    // pointers whether what is needed was made, and has to be asked before the first Add.
    vctool_encoder_create(bits, &encoder_);
    if (quality_ != nullptr) vctool_decoder_create(bits, &decoder_);
  }
  ~WordWriter() {
    vctool_encoder_destroy(encoder_);
    vctool_decoder_destroy(decoder_);
  }
  bool Valid() const { return encoder_ != nullptr && (quality_ == nullptr || decoder_ != nullptr); }

  // Encodes a block, writes its words and, when measuring, decodes them again to compare them with
  // the samples they came from. False only when the write fails; the message is then in the
  // output.
  bool Add(const int16_t* samples, size_t count) {
    if (quality_ != nullptr) reference_.insert(reference_.end(), samples, samples + count);
    words_.resize(RoomFor(vctool_encoder_output_room, encoder_, count));
    size_t used = 0, written = 0;
    vctool_encoder_process(encoder_, samples, count, &used, words_.data(), words_.size(), &written);
    // The encoder can take samples without yielding a word yet. They stay in reference_ until
    // their words have been decoded.
    if (written == 0) return true;
    bytes_.resize(written * 2);
    for (size_t i = 0; i < written; ++i) {
      // Low byte first, whatever the machine's own order: 0x1234 is stored as 0x34, 0x12.
      bytes_[2 * i] = static_cast<uint8_t>(words_[i] & 0xff);
      bytes_[2 * i + 1] = static_cast<uint8_t>(words_[i] >> 8);
    }
    if (!out_.Write(bytes_.data(), bytes_.size())) return false;
    wordCount_ += written;
    if (quality_ == nullptr) return true;
    decoded_.resize(RoomFor(vctool_decoder_output_room, decoder_, written));
    size_t taken = 0, got = 0;
    vctool_decoder_process(decoder_, words_.data(), written, &taken, decoded_.data(), decoded_.size(), &got);
    quality_->Add(reference_.data(), decoded_.data(), got);
    // Keeps the front of reference_ level with the next sample to be decoded. If 100 samples were
    // fed and 96 came back, the last 4 wait for the next block; without this, later blocks would
    // be compared with the wrong samples.
    reference_.erase(reference_.begin(), reference_.begin() + static_cast<std::ptrdiff_t>(got));
    return true;
  }
  uint64_t Words() const { return wordCount_; }

 private:
  AtomicOutput& out_;
  QualityMeter* quality_;
  vctool_encoder* encoder_ = nullptr;
  vctool_decoder* decoder_ = nullptr;
  std::vector<int16_t> reference_;  // samples fed, not yet decoded again
  std::vector<uint16_t> words_;
  std::vector<uint8_t> bytes_;
  std::vector<int16_t> decoded_;
  uint64_t wordCount_ = 0;
};

namespace {

std::string Plural(uint64_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

}  // namespace

FileEncoding::FileEncoding(const Task& task, const EncoderOptions& options, ProgressMeter& meter,
                           std::function<bool()> stop)
    : task_(task), options_(options), stop_(std::move(stop)), frame_(task, meter) {}

FileEncoding::~FileEncoding() = default;

std::optional<FileRecord> FileEncoding::Start() {
  FileRecord& record = frame_.Record();
  record.bits = options_.bits;
  record.outputRate = kCodecRate;
  std::string error;
  input_ = options_.rawInput ? EncoderInput::OpenRawSamples(task_.input, options_.bigEndian, &error)
                             : EncoderInput::OpenRecording(task_.input, &error);
  if (!input_) return Fail(error);
  record.format = input_->Format();
  record.channels = input_->Channels();
  record.rate = input_->Rate();

  out_ = std::make_unique<AtomicOutput>();
  if (!out_->Open(task_.output, task_.replaces || options_.common.force)) return Fail(out_->Error());
  if (!options_.raw) {
    // The size is not known before the last word, so this header only holds the place and Finish
    // overwrites it. A failure here can only concern the bits, as the size is 0.
    if (!RezRiffHeader(options_.bits, 0, &header_)) {
      return Fail("no REZ RIFF file holds " + std::to_string(options_.bits) + " bits");
    }
    if (!out_->Write(header_.data(), header_.size())) return Fail(out_->Error());
  }
  // The decoded prompt is measured against its reference for the manifest.
  measure_ = !options_.common.manifest.empty();
  if (measure_) quality_ = std::make_unique<QualityMeter>(kCodecRate);
  // Without measuring, the meter is null and WordWriter makes no decoder.
  writer_ = std::make_unique<WordWriter>(options_.bits, *out_, quality_.get());
  if (!writer_->Valid()) return Fail("out of memory");
  // Progress counts the input's bytes in proportion to the samples read.
  expected_ = input_->ExpectedSamples().value_or(0);
  // Trimming and levelling depend on the whole recording, so no sample can be encoded before the
  // last is read. What counts is whether the options are given, not their values.
  whole_ = options_.trimDb || options_.levelDbov;
  block_.resize(kBlockSamples);
  return std::nullopt;
}

std::optional<FileRecord> FileEncoding::Next(size_t blocks) {
  // input_ also marks that Start has run.
  if (!input_) {
    if (std::optional<FileRecord> failed = Start()) return failed;
  }
  for (size_t b = 0; b < blocks; ++b) {
    if (stop_()) return Fail("stopped");
    const size_t n = input_->Read(block_.data(), block_.size());
    // Read gives 0 at an error as well as at the end; Finish asks for the error before anything
    // else.
    if (n == 0) return Finish();
    if (whole_) {
      all_.insert(all_.end(), block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(n));
    } else if (!writer_->Add(block_.data(), n)) {
      return Fail(out_->Error());
    }
    samples_ += n;
    frame_.Credit(n, kCodecRate, samples_, expected_);
  }
  return std::nullopt;
}

void FileEncoding::Release() {
  // Goes first, because it holds a reference to the output and a pointer to the meter.
  writer_.reset();
  out_.reset();  // the temporary file, unless committed
  input_.reset();
  quality_.reset();
  // Swapping with an empty vector gives the memory back, which clear need not do.
  std::vector<int16_t>().swap(all_);
  std::vector<int16_t>().swap(block_);
}

FileRecord FileEncoding::Fail(std::string why) {
  Release();  // a copy of why: it may be the words of what goes here
  // The frame is not part of Release, so it can still make the record.
  return frame_.Fail(why);
}

FileRecord FileEncoding::Finish() {
  FileRecord& record = frame_.Record();
  if (!input_->Error().empty()) return Fail("cannot read: " + input_->Error());
  record.clipped = input_->Clipped();
  if (record.clipped > 0) {
    record.warnings.push_back(Plural(record.clipped, "sample", "samples") + " clipped after mixing and resampling");
  }

  if (whole_) {
    // Trimming comes before levelling, so that the level is measured on the samples that are kept.
    if (options_.trimDb) {
      const TrimRange range = FindTrim(all_.data(), all_.size(), *options_.trimDb, kCodecRate);
      // An empty range is no failure: the loop below then has nothing to encode, and the output
      // has no code words.
      if (range.begin == range.end) record.warnings.push_back("nothing above the trim level: all of it is cut");
      all_ = std::vector<int16_t>(all_.begin() + static_cast<std::ptrdiff_t>(range.begin),
                                  all_.begin() + static_cast<std::ptrdiff_t>(range.end));
    }
    if (options_.levelDbov) {
      const SpeechLevel before = MeasureSpeechLevel(all_.data(), all_.size(), kCodecRate);
      record.levelBefore = before.activeLevel;
      if (!before.activeLevel) {
        record.warnings.push_back("no active speech: left at its level");
      } else {
        const uint64_t clipped = ScaleToLevel(all_, before, *options_.levelDbov);
        record.clipped += clipped;
        if (clipped > 0) record.warnings.push_back(Plural(clipped, "sample", "samples") + " clipped by --level");
        // Measured again instead of taken from the target, since clipping can move the level.
        record.levelAfter = MeasureSpeechLevel(all_.data(), all_.size(), kCodecRate).activeLevel;
      }
    }
    // In blocks, so that a stop is noticed between them: 20000 samples go as 8192, 8192 and 3616.
    for (size_t at = 0; at < all_.size(); at += kBlockSamples) {
      if (stop_()) return Fail("stopped");
      if (!writer_->Add(all_.data() + at, std::min(kBlockSamples, all_.size() - at))) return Fail(out_->Error());
    }
    record.samples = all_.size();
  } else {
    record.samples = samples_;
  }

  const bool riff = !options_.raw;
  const uint64_t dataBytes = writer_->Words() * 2;
  if (riff) {
    // With the bits already accepted in Start, only the size can fail here.
    if (!RezRiffHeader(options_.bits, dataBytes, &header_)) {
      return Fail("the output would pass the 4 GiB a RIFF file holds");
    }
    // Written over the first header at offset 0, which needs an output that can seek.
    if (!out_->WriteAt(0, header_.data(), header_.size())) return Fail(out_->Error());
  }
  if (!frame_.Commit(*out_, stop_)) {
    Release();
    // record refers into the frame, which Release leaves alone, so it is still valid here.
    return record;
  }
  // The length of the input, also when trimming has shortened the output. This and the quality
  // figures must be read before Release frees their sources.
  record.seconds = input_->Seconds();
  record.bytes = dataBytes + (riff ? kRezHeaderBytes : 0);
  if (measure_) {
    record.snr = quality_->Snr();
    record.segSnr = quality_->SegmentalSnr();
  }
  Release();
  return frame_.Written();
}

FileRecord EncodeFile(const Task& task, const EncoderOptions& options, ProgressMeter& meter,
                      const std::function<bool()>& stop) {
  FileEncoding encoding(task, options, meter, stop);
  for (;;) {
    // One call runs to the end, as SIZE_MAX sets no practical limit on the blocks.
    if (std::optional<FileRecord> record = encoding.Next(SIZE_MAX)) return std::move(*record);
  }
}

}  // namespace rez
