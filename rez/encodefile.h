// rezenc's job: one input to one REZ RIFF file (or bare words), written
// through a temporary file. The words are those the classic tool writes
// for the same samples. With a manifest they are also decoded again in
// memory as they are made, to measure the prompt's SNR against its 7200 Hz
// reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rez/filerecord.h"
#include "rez/jobframe.h"
#include "rez/options.h"
#include "rez/planning.h"
#include "rez/progress.h"

namespace rez {

class EncoderInput;
class QualityMeter;
class WordWriter;

// One file's encoding, done in parts of a few blocks each, so that the jobs
// can take turns on more files than there are threads (jobs.h). The parts
// run one after another, on any thread; the encoder and the resampler carry
// their state from one to the next, so the words are the same however the
// file is cut. stop() is asked before every block; when true the output is
// abandoned. Everything the file holds (its input, the temporary output,
// the buffers) is let go as soon as it ends.
class FileEncoding {
 public:
  FileEncoding(const Task& task, const EncoderOptions& options, ProgressMeter& meter, std::function<bool()> stop);
  ~FileEncoding();
  FileEncoding(const FileEncoding&) = delete;
  FileEncoding& operator=(const FileEncoding&) = delete;

  // Encodes up to blocks more blocks of 8192 samples, opening the input and
  // the output on the first call; the record once the file has ended
  // (written or failed), nothing while more is left.
  std::optional<FileRecord> Next(size_t blocks);

 private:
  std::optional<FileRecord> Start();  // a record only on failure
  FileRecord Finish();
  FileRecord Fail(std::string why);
  void Release();

  const Task& task_;
  const EncoderOptions& options_;
  const std::function<bool()> stop_;
  JobFrame frame_;
  std::unique_ptr<EncoderInput> input_;
  std::unique_ptr<AtomicOutput> out_;
  std::unique_ptr<QualityMeter> quality_;
  std::unique_ptr<WordWriter> writer_;  // writes to out_, feeds quality_
  std::vector<uint8_t> header_;
  std::vector<int16_t> block_;
  std::vector<int16_t> all_;  // the whole prompt, for --trim and --level
  uint64_t expected_ = 0;
  uint64_t samples_ = 0;
  bool measure_ = false;
  bool whole_ = false;
};

// The blocks a part of rezenc's jobs encodes: about nine seconds of audio,
// a few milliseconds of work, so that a three-second prompt takes one part.
inline constexpr size_t kBlocksPerPart = 8;

// A whole file at once.
FileRecord EncodeFile(const Task& task, const EncoderOptions& options, ProgressMeter& meter,
                      const std::function<bool()>& stop);

}  // namespace rez
