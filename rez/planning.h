// Output planning: from the names on the command line to one task per
// input, each with its output and what is to be done with it, decided before
// any work starts. Folders (with --recursive) are walked in name order, so
// the tasks come in the same order on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rez {

struct PlanRules {
  const std::vector<std::string>* inputExtensions = nullptr;  // replaced in output names; chosen in folders
  std::string outputExtension;  // without the dot
  bool recursive = false;       // folders are walked
  std::string outputFile;       // -o: the output of the single input ("-": standard output)
  std::string outputDir;        // -O: the folder of all outputs, mirroring walked folders
  bool force = false;           // an existing output is replaced
  bool update = false;          // an output as new as its input is left; an older one replaced
  unsigned threads = 1;         // the names are looked up on this many threads at once
};

enum class Disposition {
  kWork,      // to be written
  kExists,    // the output exists and may not be replaced: skipped
  kUpToDate,  // --update, and the output is as new as the input
  kMissing,   // the input cannot be found or read: failed
};

struct Task {
  std::string input;   // as given or found ("-": standard input)
  std::string output;  // "-": standard output
  Disposition disposition = Disposition::kWork;
  std::string reason;       // why a task is not kWork
  uint64_t inputBytes = 0;  // the input's size, 0 when unknown (a pipe)
  bool replaces = false;    // the output exists and is to be replaced
};

struct Plan {
  std::vector<Task> tasks;
  std::string error;  // set when the command cannot be carried out at all
};

// The tasks for names. An error, with no tasks, for: -o with several inputs,
// standard input without -o, a folder without --recursive, and two inputs
// that would be written to one output or an output that is one of the
// inputs. Outputs of inputs that cannot be found are still planned, so that
// they take part in the collision check.
Plan PlanTasks(const std::vector<std::string>& names, const PlanRules& rules);

}  // namespace rez
