#include "rez/planning.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "rez/naming.h"

namespace fs = std::filesystem;

namespace rez {

namespace {

// A name as found on disk: looked at once, so that naming it and deciding
// what to do with it cost one look-up of a name that is no link.
struct Look {
  bool exists = false;
  int error = 0;  // of the look-up, when the name does not exist
  bool link = false;
  struct stat st {};  // of the file, through a link
};

Look LookAt(const std::string& path) {
  Look look;
  if (::lstat(path.c_str(), &look.st) != 0) {
    look.error = errno;
    return look;
  }
  look.exists = true;
  if (S_ISLNK(look.st.st_mode)) {
    look.link = true;
    if (::stat(path.c_str(), &look.st) != 0) {
      look.exists = false;
      look.error = errno;
    }
  }
  return look;
}

// An input and its output as found on disk, and the names of the files
// they are (empty for standard output).
struct Looked {
  Look input;
  std::string output;
  Look outputLook;
  std::string inputId;
  std::string outputId;
};

// One input with where its output goes, before the checks.
struct Candidate {
  std::string input;
  std::string output;
  std::optional<Looked> looked;  // none for standard input, and for a file of a folder until looked at
};

// A path as one file is named by any spelling of it: absolute, the
// existing part resolved through links, the rest normalised.
std::string Resolved(const fs::path& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) p = fs::absolute(path, ec).lexically_normal();
  return p.string();
}

// Resolved() for many paths in few folders. Resolving looks up every
// component of a path, which for a prompt set of thousands of files made
// the planning, done before any job starts, a large share of the run on
// many cores. A name that is no link adds nothing to its folder's
// resolution, so each folder is resolved once and only links are resolved
// on their own.
class Identities {
 public:
  std::string Of(const std::string& path, const Look& look) {
    const fs::path given(path);
    if (!given.is_absolute() && !cwd_) {
      std::error_code ec;
      cwd_ = fs::current_path(ec);
      if (ec) cwd_ = fs::path();
    }
    if (!given.is_absolute() && cwd_->empty()) return Resolved(path);
    const fs::path absolute = given.is_absolute() ? given : *cwd_ / given;
    const fs::path name = absolute.filename();
    if (name.empty() || name == "." || name == ".." || look.link || (!look.exists && look.error != ENOENT)) {
      return Resolved(absolute);
    }
    const std::string parent = absolute.parent_path().string();
    auto at = folders_.find(parent);
    if (at == folders_.end()) at = folders_.emplace(parent, fs::path(Resolved(parent))).first;
    return (at->second / name).string();
  }

 private:
  std::optional<fs::path> cwd_;  // the working folder, asked for once
  std::map<std::string, fs::path> folders_;
};

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Looks at the output of input, whose own look is taken, and names both.
void LookAtBoth(const std::string& input, Looked* l, Identities& identities) {
  l->inputId = identities.Of(input, l->input);
  if (l->output == "-") return;
  l->outputLook = LookAt(l->output);
  l->outputId = identities.Of(l->output, l->outputLook);
}

// each(i, worker) for i in [0, count), on up to threads threads, worker
// telling them apart (0 .. threads - 1). A prompt set's names are looked up
// this way: a look-up is a system call and some path arithmetic, a few
// microseconds, which for thousands of names made the planning, done
// before any job starts, a tenth of a run on every core.
template <typename Each>
void ForEachIndex(size_t count, unsigned threads, const Each& each) {
  constexpr size_t kChunk = 64;
  const size_t chunks = (count + kChunk - 1) / kChunk;
  const unsigned n = static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(threads, chunks)));
  std::atomic<size_t> next{0};
  auto run = [&](unsigned worker) {
    for (size_t c; (c = next.fetch_add(1)) < chunks;) {
      for (size_t i = c * kChunk; i < std::min(count, (c + 1) * kChunk); ++i) each(i, worker);
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(n - 1);
  for (unsigned t = 1; t < n; ++t) pool.emplace_back(run, t);
  run(0);
  for (std::thread& t : pool) t.join();
}

// The output of input when it is written into dir; relative is the input's
// path below a walked folder (its own name for a file given directly).
std::string OutputIn(const std::string& dir, const fs::path& relative, const PlanRules& rules) {
  return (fs::path(dir) / OutputName(relative.string(), *rules.inputExtensions, rules.outputExtension)).string();
}

// Files below folder with one of the input extensions, in name order.
bool Walk(const std::string& folder, const PlanRules& rules, std::vector<Candidate>* out, std::string* error) {
  std::vector<fs::path> found;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::error_code typeError;
    if (!entry.is_regular_file(typeError)) continue;
    if (!HasExtension(entry.path().filename().string(), *rules.inputExtensions)) continue;
    found.push_back(entry.path());
  }
  if (ec) {
    *error = "cannot walk the folder " + Quote(folder) + ": " + ec.message();
    return false;
  }
  std::sort(found.begin(), found.end());
  for (const fs::path& file : found) {
    const fs::path relative = file.lexically_relative(folder);
    std::string output;
    if (!rules.outputDir.empty()) {
      output = OutputIn(rules.outputDir, relative, rules);
    } else {
      output = OutputName(file.string(), *rules.inputExtensions, rules.outputExtension);
    }
    out->push_back({file.string(), output, std::nullopt});
  }
  return true;
}

}  // namespace

Plan PlanTasks(const std::vector<std::string>& names, const PlanRules& rules) {
  Plan plan;
  if (!rules.outputFile.empty() && names.size() != 1) {
    plan.error = "-o names the output of a single input; use -O DIR for several";
    return plan;
  }
  // Each name, its output and the files they are looked at side by side
  // (each thread resolving the folders it meets once); what a folder or
  // standard input makes of a name is decided in order below.
  std::vector<Identities> identities(std::max(1u, rules.threads));
  std::vector<Looked> named(names.size());
  ForEachIndex(names.size(), rules.threads, [&](size_t i, unsigned worker) {
    const std::string& name = names[i];
    if (name == "-") return;
    Looked& l = named[i];
    l.input = LookAt(name);
    if (l.input.exists && S_ISDIR(l.input.st.st_mode)) return;
    if (!rules.outputFile.empty()) {
      l.output = rules.outputFile;
    } else if (!rules.outputDir.empty()) {
      l.output = OutputIn(rules.outputDir, fs::path(name).filename(), rules);
    } else {
      l.output = OutputName(name, *rules.inputExtensions, rules.outputExtension);
    }
    LookAtBoth(name, &l, identities[worker]);
  });
  std::vector<Candidate> candidates;
  candidates.reserve(names.size());
  for (size_t n = 0; n < names.size(); ++n) {
    const std::string& name = names[n];
    if (name == "-") {
      if (rules.outputFile.empty()) {
        plan.error = "standard input needs -o FILE to name its output";
        return plan;
      }
      candidates.push_back({name, rules.outputFile, std::nullopt});
      continue;
    }
    Looked& l = named[n];
    if (l.input.exists && S_ISDIR(l.input.st.st_mode)) {
      if (!rules.recursive) {
        plan.error = Quote(name) + " is a folder; give -r to encode the files it holds";
        return plan;
      }
      if (!rules.outputFile.empty()) {
        plan.error = "-o names the output of a single input, not of a folder; use -O DIR";
        return plan;
      }
      if (!Walk(name, rules, &candidates, &plan.error)) return plan;
      continue;
    }
    std::string output = l.output;
    candidates.push_back({name, std::move(output), std::move(l)});
  }
  // The files found in folders, likewise.
  const bool walked = std::any_of(candidates.begin(), candidates.end(),
                                  [](const Candidate& c) { return !c.looked && c.input != "-"; });
  ForEachIndex(walked ? candidates.size() : 0, rules.threads, [&](size_t i, unsigned worker) {
    Candidate& c = candidates[i];
    if (c.looked || c.input == "-") return;
    c.looked.emplace();
    c.looked->input = LookAt(c.input);
    c.looked->output = c.output;
    LookAtBoth(c.input, &*c.looked, identities[worker]);
  });
  std::vector<Look> inputLooks(candidates.size()), outputLooks(candidates.size());
  std::vector<std::string> inputIds(candidates.size()), outputIds(candidates.size());
  for (size_t i = 0; i < candidates.size(); ++i) {
    Candidate& c = candidates[i];
    if (c.looked) {
      inputLooks[i] = c.looked->input;
      outputLooks[i] = c.looked->outputLook;
      inputIds[i] = std::move(c.looked->inputId);
      outputIds[i] = std::move(c.looked->outputId);
    } else if (c.output != "-") {
      // Standard input, whose output is -o's.
      outputLooks[i] = LookAt(c.output);
      outputIds[i] = identities[0].Of(c.output, outputLooks[i]);
    }
  }

  // No two inputs to one output, and no output that is an input.
  std::unordered_map<std::string, size_t> inputs;
  inputs.reserve(candidates.size());
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].input == "-") continue;
    const auto [at, fresh] = inputs.emplace(std::move(inputIds[i]), i);
    if (!fresh) {
      plan.error = Quote(candidates[i].input) + " is given twice (also as " + Quote(candidates[at->second].input) + ")";
      return plan;
    }
  }
  std::unordered_map<std::string, size_t> outputs;
  outputs.reserve(candidates.size());
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].output == "-") continue;
    const std::string& id = outputIds[i];
    const auto [at, fresh] = outputs.emplace(id, i);
    if (!fresh) {
      plan.error = Quote(candidates[at->second].input) + " and " + Quote(candidates[i].input) +
                   " would both be written to " + Quote(candidates[i].output);
      return plan;
    }
    if (const auto in = inputs.find(id); in != inputs.end()) {
      plan.error = "the output of " + Quote(candidates[i].input) + " would overwrite the input " +
                   Quote(candidates[in->second].input);
      return plan;
    }
  }

  for (size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    Task task;
    task.input = c.input;
    task.output = c.output;
    const struct stat& in = inputLooks[i].st;
    if (c.input != "-") {
      if (!inputLooks[i].exists) {
        task.disposition = Disposition::kMissing;
        task.reason = std::strerror(inputLooks[i].error);
        plan.tasks.push_back(task);
        continue;
      }
      if (S_ISREG(in.st_mode)) task.inputBytes = static_cast<uint64_t>(in.st_size);
    }
    if (c.output != "-" && outputLooks[i].exists) {
      const struct stat& out = outputLooks[i].st;
      const bool asNew = c.input != "-" &&
                         (out.st_mtim.tv_sec > in.st_mtim.tv_sec ||
                          (out.st_mtim.tv_sec == in.st_mtim.tv_sec && out.st_mtim.tv_nsec >= in.st_mtim.tv_nsec));
      if (rules.update && asNew) {
        task.disposition = Disposition::kUpToDate;
        task.reason = "the output is as new as the input";
      } else if (rules.force || rules.update) {
        task.replaces = true;
      } else {
        task.disposition = Disposition::kExists;
        task.reason = "the output exists; give -f to replace it";
      }
    }
    plan.tasks.push_back(task);
  }
  return plan;
}

}  // namespace rez
