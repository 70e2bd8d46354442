/*
 * Keeps one file's record and credited bytes from its first part to its commit. Jobs call Credit
 * as they go, then Commit, and Written only if that returned true.
 */
#include "rez/jobframe.h"

#include <algorithm>

namespace rez {

JobFrame::JobFrame(const Task& task, ProgressMeter& meter) : task_(task), meter_(meter) {
  record_.input = task.input;
  record_.output = task.output;
}

FileRecord JobFrame::Fail(const std::string& why) {
  record_.outcome = Outcome::kFailed;
  record_.reason = why;
  return record_;
}

// With 1000 input bytes, done 1 of 4 credits 250 and done 2 of 4 another 250. A smaller share
// later credits nothing, as credited_ never falls.
void JobFrame::Credit(uint64_t samples, int rate, uint64_t done, uint64_t total) {
  const uint64_t bytes = total > 0 ? task_.inputBytes * std::min(done, total) / total : 0;
  meter_.Advance(samples * 1000 / static_cast<uint64_t>(rate), bytes - std::min(bytes, credited_));
  credited_ = std::max(credited_, bytes);
}

bool JobFrame::Commit(AtomicOutput& out, const std::function<bool()>& stop) {
  if (stop()) {
    Fail("stopped");
    return false;
  }
  if (!out.Commit()) {
    Fail(out.Error());
    return false;
  }
  meter_.Advance(0, task_.inputBytes - std::min(task_.inputBytes, credited_));
  return true;
}

FileRecord JobFrame::Written() {
  record_.outcome = Outcome::kWritten;
  return record_;
}

}  // namespace rez
