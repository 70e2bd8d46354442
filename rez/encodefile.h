// rezenc's job: one input to one REZ RIFF file (or bare words), written
// through a temporary file. The words are those the classic tool writes
// for the same samples. With a manifest they are also decoded again in
// memory as they are made, to measure the prompt's SNR against its 7200 Hz
// reference.
#pragma once

#include <functional>

#include "rez/filerecord.h"
#include "rez/options.h"
#include "rez/planning.h"
#include "rez/progress.h"

namespace rez {

// stop() is asked before every block; when true the output is abandoned.
FileRecord EncodeFile(const Task& task, const EncoderOptions& options, ProgressMeter& meter,
                      const std::function<bool()>& stop);

}  // namespace rez
