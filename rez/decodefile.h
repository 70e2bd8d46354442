// rezdec's job: one REZ RIFF file (or bare words) to one PCM file, written
// through a temporary file. Decoding is the classic tool's, sample for
// sample; 14400, 21600, 11025 and 22050 Hz come from the tool's own
// interpolators (as -i1 .. -i4 give them), any other rate from libsoxr at
// its very-high-quality setting.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "rez/filerecord.h"
#include "rez/options.h"
#include "rez/planning.h"
#include "rez/progress.h"

namespace rez {

// The container the output is written in: --format, else the output's
// extension when it names one, else wav.
std::string OutputFormat(const DecoderOptions& options, const std::string& output);

// One file's decoding, done in parts of a few blocks each, so that the jobs
// can take turns on more files than there are threads (jobs.h). The parts
// run one after another, on any thread; the decoder and the rate stage
// carry their state from one to the next, so the bytes are the same however
// the file is cut. stop() is asked before every block; when true the output
// is abandoned. What the file holds is let go as soon as it ends.
class FileDecoding {
 public:
  FileDecoding(const Task& task, const DecoderOptions& options, ProgressMeter& meter, std::function<bool()> stop);
  ~FileDecoding();
  FileDecoding(const FileDecoding&) = delete;
  FileDecoding& operator=(const FileDecoding&) = delete;

  // Decodes up to blocks more blocks of 2048 code groups, opening the input
  // and the output on the first call; the record once the file has ended
  // (written or failed), nothing while more is left.
  std::optional<FileRecord> Next(size_t blocks);

 private:
  struct State;
  std::optional<FileRecord> Start();  // a record only on failure
  FileRecord Finish();
  FileRecord Fail(std::string why);

  const Task& task_;
  const DecoderOptions& options_;
  const std::function<bool()> stop_;
  std::unique_ptr<State> state_;  // gone once the file has ended
  bool started_ = false;
};

// The blocks a part of rezdec's jobs decodes: 14 to 27 seconds of audio
// (at 4 to 2 bits), a few milliseconds of work.
inline constexpr size_t kDecodeBlocksPerPart = 4;

// A whole file at once.
FileRecord DecodeFile(const Task& task, const DecoderOptions& options, ProgressMeter& meter,
                      const std::function<bool()>& stop);

}  // namespace rez
