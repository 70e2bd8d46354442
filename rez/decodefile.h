// rezdec's job: one REZ RIFF file (or bare words) to one PCM file, written
// through a temporary file. Decoding is the classic tool's, sample for
// sample; 14400, 21600, 11025 and 22050 Hz come from the tool's own
// interpolators (as -i1 .. -i4 give them), any other rate from libsoxr at
// its very-high-quality setting.
#pragma once

#include <functional>

#include "rez/filerecord.h"
#include "rez/options.h"
#include "rez/planning.h"
#include "rez/progress.h"

namespace rez {

// The container the output is written in: --format, else the output's
// extension when it names one, else wav.
std::string OutputFormat(const DecoderOptions& options, const std::string& output);

FileRecord DecodeFile(const Task& task, const DecoderOptions& options, ProgressMeter& meter,
                      const std::function<bool()>& stop);

}  // namespace rez
