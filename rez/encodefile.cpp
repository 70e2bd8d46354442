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

// The encoder and its in-memory decoder, fed in blocks.
class WordWriter {
 public:
  // quality, when given, is fed the words decoded again.
  WordWriter(int bits, AtomicOutput& out, QualityMeter* quality) : out_(out), quality_(quality) {
    vctool_encoder_create(bits, &encoder_);
    if (quality_ != nullptr) vctool_decoder_create(bits, &decoder_);
  }
  ~WordWriter() {
    vctool_encoder_destroy(encoder_);
    vctool_decoder_destroy(decoder_);
  }
  bool Valid() const { return encoder_ != nullptr && (quality_ == nullptr || decoder_ != nullptr); }

  bool Add(const int16_t* samples, size_t count) {
    if (quality_ != nullptr) reference_.insert(reference_.end(), samples, samples + count);
    words_.resize(RoomFor(vctool_encoder_output_room, encoder_, count));
    size_t used = 0, written = 0;
    vctool_encoder_process(encoder_, samples, count, &used, words_.data(), words_.size(), &written);
    if (written == 0) return true;
    bytes_.resize(written * 2);
    for (size_t i = 0; i < written; ++i) {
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

std::string Plural(uint64_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

}  // namespace

FileRecord EncodeFile(const Task& task, const EncoderOptions& options, ProgressMeter& meter,
                      const std::function<bool()>& stop) {
  JobFrame frame(task, meter);
  FileRecord& record = frame.Record();
  record.bits = options.bits;
  record.outputRate = kCodecRate;
  auto fail = [&](const std::string& why) { return frame.Fail(why); };

  std::string error;
  std::unique_ptr<EncoderInput> input = options.rawInput ? EncoderInput::OpenRawSamples(task.input, options.bigEndian, &error)
                                                         : EncoderInput::OpenRecording(task.input, &error);
  if (!input) return fail(error);
  record.format = input->Format();
  record.channels = input->Channels();
  record.rate = input->Rate();

  AtomicOutput out;
  if (!out.Open(task.output, task.replaces || options.common.force)) return fail(out.Error());
  const bool riff = !options.raw;
  std::vector<uint8_t> header;
  if (riff) {
    if (!RezRiffHeader(options.bits, 0, &header)) {
      return fail("no REZ RIFF file holds " + std::to_string(options.bits) + " bits");
    }
    if (!out.Write(header.data(), header.size())) return fail(out.Error());
  }
  // The decoded prompt is measured against its reference for the manifest.
  QualityMeter quality(kCodecRate);
  const bool measure = !options.common.manifest.empty();
  WordWriter writer(options.bits, out, measure ? &quality : nullptr);
  if (!writer.Valid()) return fail("out of memory");

  // Progress counts the input's bytes in proportion to the samples read.
  const uint64_t expected = input->ExpectedSamples().value_or(0);
  uint64_t samples = 0;
  const bool whole = options.trimDb || options.levelDbov;
  std::vector<int16_t> block(kBlockSamples);
  std::vector<int16_t> all;  // the whole prompt, for --trim and --level
  for (;;) {
    if (stop()) return fail("stopped");
    const size_t n = input->Read(block.data(), block.size());
    if (n == 0) break;
    if (whole) {
      all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    } else if (!writer.Add(block.data(), n)) {
      return fail(out.Error());
    }
    samples += n;
    frame.Credit(n, kCodecRate, samples, expected);
  }
  if (!input->Error().empty()) return fail("cannot read: " + input->Error());
  record.clipped = input->Clipped();
  if (record.clipped > 0) {
    record.warnings.push_back(Plural(record.clipped, "sample", "samples") + " clipped after mixing and resampling");
  }

  if (whole) {
    if (options.trimDb) {
      const TrimRange range = FindTrim(all.data(), all.size(), *options.trimDb, kCodecRate);
      if (range.begin == range.end) record.warnings.push_back("nothing above the trim level: all of it is cut");
      all = std::vector<int16_t>(all.begin() + static_cast<std::ptrdiff_t>(range.begin),
                                 all.begin() + static_cast<std::ptrdiff_t>(range.end));
    }
    if (options.levelDbov) {
      const SpeechLevel before = MeasureSpeechLevel(all.data(), all.size(), kCodecRate);
      record.levelBefore = before.activeLevel;
      if (!before.activeLevel) {
        record.warnings.push_back("no active speech: left at its level");
      } else {
        const uint64_t clipped = ScaleToLevel(all, before, *options.levelDbov);
        record.clipped += clipped;
        if (clipped > 0) record.warnings.push_back(Plural(clipped, "sample", "samples") + " clipped by --level");
        record.levelAfter = MeasureSpeechLevel(all.data(), all.size(), kCodecRate).activeLevel;
      }
    }
    for (size_t at = 0; at < all.size(); at += kBlockSamples) {
      if (stop()) return fail("stopped");
      if (!writer.Add(all.data() + at, std::min(kBlockSamples, all.size() - at))) return fail(out.Error());
    }
    record.samples = all.size();
  } else {
    record.samples = samples;
  }

  const uint64_t dataBytes = writer.Words() * 2;
  if (riff) {
    if (!RezRiffHeader(options.bits, dataBytes, &header)) {
      return fail("the output would pass the 4 GiB a RIFF file holds");
    }
    if (!out.WriteAt(0, header.data(), header.size())) return fail(out.Error());
  }
  if (!frame.Commit(out, stop)) return record;
  record.seconds = input->Seconds();
  record.bytes = dataBytes + (riff ? kRezHeaderBytes : 0);
  if (measure) {
    record.snr = quality.Snr();
    record.segSnr = quality.SegmentalSnr();
  }
  return frame.Written();
}

}  // namespace rez
