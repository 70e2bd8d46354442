// The frame both programs' per-file jobs share: the record the job returns,
// the progress it credits as it goes, and the end of a file, which commits
// the output written through a temporary file. Each job brings its own
// work between the two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "rez/atomicoutput.h"
#include "rez/filerecord.h"
#include "rez/planning.h"
#include "rez/progress.h"
#include "vctool/vctool.h"

namespace rez {

// The room a library object asks for; SIZE_MAX, which no buffer takes, for
// a size it cannot give.
template <typename Object>
size_t RoomFor(vctool_status (*room)(const Object*, size_t, size_t*), const Object* object, size_t n) {
  size_t r = 0;
  return room(object, n, &r) == VCTOOL_OK ? r : SIZE_MAX;
}

class JobFrame {
 public:
  JobFrame(const Task& task, ProgressMeter& meter);

  FileRecord& Record() { return record_; }
  // The record of a job that failed for why.
  FileRecord Fail(const std::string& why);

  // Credits the meter with samples at rate, and with the share of the
  // input's bytes that done of total stand for (total 0: unknown until the
  // end).
  void Credit(uint64_t samples, int rate, uint64_t done, uint64_t total);

  // Ends the file: asks stop() once more, commits out and credits what is
  // left of the input's bytes. False, with the record failed, when stopped
  // or when the commit fails.
  bool Commit(AtomicOutput& out, const std::function<bool()>& stop);
  // The record of a job whose output was committed.
  FileRecord Written();

 private:
  const Task& task_;
  ProgressMeter& meter_;
  FileRecord record_;
  uint64_t credited_ = 0;  // bytes of the input credited so far
};

}  // namespace rez
