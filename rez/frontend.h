// The run both programs share: the plan, the jobs on every core, the lines
// for people (a progress line on a terminal, one line per file elsewhere),
// the summary, the manifest and the exit status: 0 when every input was
// written or up to date, 1 when any failed or was skipped, 2 for a command
// that cannot be carried out, 128 + n when stopped by signal n.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "rez/filerecord.h"
#include "rez/options.h"
#include "rez/planning.h"
#include "rez/progress.h"

namespace rez {

// A file's job: the function that runs its parts in turn (jobs.h), each
// asking stop() as it goes.
using FilePart = std::function<std::optional<FileRecord>()>;
using FileJob = std::function<FilePart(const Task& task, ProgressMeter& meter, const std::function<bool()>& stop)>;

// prepare, when given, runs on a thread of its own while the inputs are
// planned: what every job will need first (the audio libraries, loaded).
int RunFrontEnd(const std::string& program, const CommonOptions& options, const PlanRules& rules, const FileJob& job,
                const std::function<void()>& prepare = {});

// The rules of the plan that the options both programs take give; the
// caller adds the extensions.
PlanRules CommonRules(const CommonOptions& options);

// A parse that gave no options: its text printed where it belongs (help and
// version on standard output, errors on standard error); its exit status.
template <typename Options>
int EndOfParse(const Parsed<Options>& parsed) {
  std::fputs(parsed.text.c_str(), parsed.toStandardOutput ? stdout : stderr);
  return parsed.status;
}

// The line a file gets off a terminal: "in.wav -> in.dat: 3.000 s, 5.5 kB".
std::string FileLine(const FileRecord& record);

}  // namespace rez
