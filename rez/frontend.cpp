/*
 * Carries a run from its options to its exit status: it plans the tasks, opens the manifest, lets
 * worker threads run the file jobs and reports each result on standard error in input order. A bad
 * plan or manifest ends the run before any job starts. Tasks that need no work pass through the
 * same queue, so that the summary and the manifest see them too. The calling thread alone touches
 * the summary, the manifest and the progress line, which therefore need no lock here.
 */
#include "rez/frontend.h"

#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <chrono>
#include <cstdio>
#include <thread>

#include "rez/atomicoutput.h"
#include "rez/jobs.h"
#include "rez/manifest.h"
#include "rez/stopsignals.h"
#include "rez/summary.h"

namespace rez {

namespace {

constexpr int kCannotRun = 2;

// The record of a task that is settled by the plan alone. RunFrontEnd calls this only for tasks
// other than kWork, so that case merely completes the switch.
FileRecord FromDisposition(const Task& task) {
  FileRecord record;
  record.input = task.input;
  record.output = task.output;
  record.reason = task.reason;
  switch (task.disposition) {
    case Disposition::kExists:
      record.outcome = Outcome::kSkipped;
      break;
    case Disposition::kUpToDate:
      record.outcome = Outcome::kUpToDate;
      break;
    case Disposition::kMissing:
    case Disposition::kWork:
      record.outcome = Outcome::kFailed;
      break;
  }
  return record;
}

std::string Shown(const std::string& name, bool output) {
  if (name == "-") return output ? "standard output" : "standard input";
  return name;
}

}  // namespace

std::string FileLine(const FileRecord& r) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f s", r.seconds);
  std::string line = Shown(r.input, false) + " -> " + Shown(r.output, true) + ": " + seconds + ", " + ByteCount(r.bytes);
  for (const std::string& w : r.warnings) line += "; " + w;
  return line;
}

PlanRules CommonRules(const CommonOptions& options) {
  PlanRules rules;
  rules.recursive = options.recursive;
  rules.outputFile = options.outputFile;
  rules.outputDir = options.outputDir;
  rules.force = options.force;
  rules.update = options.update;
  return rules;
}

int RunFrontEnd(const std::string& program, const CommonOptions& options, const PlanRules& rules, const FileJob& job,
                const std::function<void()>& prepare) {
  NoteFileCreationMask();
  InstallStopSignals();
#ifdef __GLIBC__
  // Each file's buffers (the resampler's above all) are large enough that
  // the C library would map them afresh for every file and hand them back
  // after it, at the cost of a page fault per page each time; kept, they
  // serve the next file. Measured on 3-second prompts: a third less system
  // time.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // Free memory at the top of the heap goes back to the system only beyond 64 MiB, twice the 32
  // MiB from which a block gets a mapping of its own.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
  const auto started = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };

  const unsigned threads = options.jobs != 0 ? options.jobs : OnlineProcessors();
  PlanRules planRules = rules;
  planRules.threads = threads;
  std::thread preparing;
  if (prepare) preparing = std::thread(prepare);
  const Plan plan = PlanTasks(options.inputs, planRules);
  // Joined before any return below: destroying a thread that is still joinable would terminate the
  // program. It also means that prepare has finished before the first job begins.
  if (preparing.joinable()) preparing.join();
  if (!plan.error.empty()) {
    std::fprintf(stderr, "%s: %s; nothing was written\n", program.c_str(), plan.error.c_str());
    return kCannotRun;
  }
  Manifest manifest;
  if (!options.manifest.empty()) {
    std::string error;
    if (!manifest.Open(options.manifest, &error)) {
      std::fprintf(stderr, "%s: %s; nothing was written\n", program.c_str(), error.c_str());
      return kCannotRun;
    }
  }

  const std::vector<Task>& tasks = plan.tasks;
  uint64_t totalBytes = 0;
  // Only the tasks with work to do count, since the others never credit the meter with bytes.
  for (const Task& t : tasks) totalBytes += t.disposition == Disposition::kWork ? t.inputBytes : 0;
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  ProgressLine progress(stderr, terminal && !options.quiet, program, tasks.size(), totalBytes);
  ProgressMeter meter;
  Summary summary;
  size_t filesDone = 0;
  const std::function<bool()> stop = [] { return StopSignal() != 0; };

  // Runs on a worker thread. The parts refer to the task in place, which holds because the plan is
  // neither changed nor destroyed until RunInParts has returned.
  auto begin = [&](size_t i) -> FilePart {
    const Task& task = tasks[i];
    if (task.disposition != Disposition::kWork) return [&task] { return std::optional<FileRecord>(FromDisposition(task)); };
    return job(task, meter, stop);
  };
  // Runs on the calling thread, one record at a time, whatever order the workers finish in. A
  // failed manifest write is not reported here: the manifest remembers it and Finish tells of it
  // at the end.
  auto deliver = [&](size_t, FileRecord& record) {
    ++filesDone;
    summary.Add(record);
    if (!options.manifest.empty()) manifest.Add(record);
    progress.Clear();
    const std::string input = Shown(record.input, false);
    switch (record.outcome) {
      case Outcome::kWritten:
        // Off a terminal the file's line already includes its warnings; on one, the progress line
        // stands for the file and only the warnings are printed.
        if (!options.quiet && !terminal) {
          std::fprintf(stderr, "%s\n", FileLine(record).c_str());
        } else if (!options.quiet) {
          for (const std::string& w : record.warnings)
            std::fprintf(stderr, "%s: %s: warning: %s\n", program.c_str(), input.c_str(), w.c_str());
        }
        break;
      case Outcome::kUpToDate:
        if (!options.quiet && !terminal) std::fprintf(stderr, "%s: up to date\n", input.c_str());
        break;
      // Skipped and failed inputs are reported even when quiet is set, as both affect the exit
      // status.
      case Outcome::kSkipped:
        std::fprintf(stderr, "%s: %s: skipped: '%s' exists; give -f to replace it\n", program.c_str(), input.c_str(),
                     record.output.c_str());
        break;
      case Outcome::kFailed:
        // JobFrame gives "stopped" to a file cut short by a signal; the single line after the run
        // speaks for all of those.
        if (record.reason != "stopped")
          std::fprintf(stderr, "%s: %s: failed: %s\n", program.c_str(), input.c_str(), record.reason.c_str());
        break;
    }
    progress.Draw(filesDone, meter, elapsed());
  };
  auto tick = [&] { progress.Draw(filesDone, meter, elapsed()); };
  Jobs<FileRecord>::RunInParts(tasks.size(), threads, JobsUnderWay(threads), begin, deliver, tick,
                               std::chrono::milliseconds(200), stop);
  progress.Clear();

  // A stopped run leaves no manifest either: its temporary file goes with it.
  if (const int signal = StopSignal(); signal != 0) {
    std::fprintf(stderr, "%s: stopped by signal %d; %llu written, no partial file left\n", program.c_str(), signal,
                 static_cast<unsigned long long>(summary.Written()));
    // An interrupt, signal 2, gives 130, whatever the files' own outcomes were.
    return 128 + signal;
  }
  int status = summary.ExitStatus();
  if (!options.manifest.empty()) {
    std::string error;
    // The manifest takes its final name only here, after the last record; if that fails, the
    // status becomes 1 even though every file may have been written.
    if (!manifest.Finish(&error)) {
      std::fprintf(stderr, "%s: cannot write the manifest: %s\n", program.c_str(), error.c_str());
      status = 1;
    }
  }
  if (!options.quiet) std::fprintf(stderr, "%s\n", summary.Line(program, elapsed()).c_str());
  return status;
}

}  // namespace rez
