/*
 * The static functions stand in for the platform's file operations and find their object through
 * current_, as they take no object argument, so one FaultyFiles may live at a time. Trip logs and
 * counts a call and decides whether the planned fault hits it; the public switches come next, and
 * what passes goes to the operations beneath. The object's own seeks and its final closes go
 * straight beneath, so they never shift the call numbers that a Fault is aimed at.
 */
#include "tests/support/faulty_files.h"

#include <cerrno>

#include "platform/bufferedfile.h"

namespace testing_support {

FaultyFiles* FaultyFiles::current_ = nullptr;

const char* FileCallName(FileCall call) {
  static const char* const names[kFileCallKinds] = {"open", "read", "write", "seek", "close", "remove"};
  return names[static_cast<int>(call)];
}

FaultyFiles::FaultyFiles(const Fault& fault, const platform::FileOps& beneath)
    : fault_(fault), beneath_(beneath), previous_(&platform::CurrentFileOps()) {
  current_ = this;
  ops_ = {Open, Read, Write, Seek, Close, Remove};
  platform::SetFileOps(&ops_);
}

FaultyFiles::~FaultyFiles() {
  platform::SetFileOps(previous_);
  // Whatever the program left open is closed here, after it was counted.
  for (const auto& [handle, path] : open_) beneath_.close(handle);
  current_ = nullptr;
}

std::string FaultyFiles::PathOf(int handle) const {
  const auto it = names_.find(handle);
  return it == names_.end() ? std::string() : it->second;
}

// The result numbers all calls of the kind, not just those on matching files, so it can serve as
// Fault::nth in a second run. After opens of a.wav, b.tmp and a.wav, which = 2 with suffix ".wav"
// gives 3. A negative which is turned into a positive one: with 3 matches, -1 becomes 3, -3
// becomes 1 and -4 gives 0.
int FaultyFiles::NthOn(FileCall call, const std::string& suffix, int which) const {
  if (which < 0) {
    // Counted from the last such call.
    int total = 0;
    for (int w = 1; NthOn(call, suffix, w) != 0; ++w) total = w;
    return total + which + 1 > 0 ? NthOn(call, suffix, total + which + 1) : 0;
  }
  int n = 0;
  for (const CallRecord& r : log_) {
    if (r.call != call) continue;
    ++n;
    if (r.path.size() >= suffix.size() && r.path.compare(r.path.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        --which == 0) {
      return n;
    }
  }
  return 0;
}

bool FaultyFiles::Trip(FileCall call, const std::string& path, size_t count) {
  log_.push_back({call, path, count});
  const int n = ++calls_[static_cast<int>(call)];
  if (fault_.nth == 0 || call != fault_.call) return false;
  // A sticky fault is tested before the number, because later calls have counts past nth and are
  // recognised by their path alone.
  if (fired_ && fault_.sticky && path == failing_) return true;
  if (n != fault_.nth) return false;
  fired_ = true;
  failing_ = path;
  return true;
}

// A full device still takes writes over bytes it already holds.
bool FaultyFiles::DeviceFullAt(int handle, int64_t position, size_t count) const {
  if (!device_full_ || position < 0) return false;
  // The file's length is found by seeking to its end, so the position must be put back before the
  // real write. With 100 bytes in the file and the position at 60, 40 bytes still fit and 41 do
  // not.
  const int64_t end = beneath_.seek(handle, 0, platform::Whence::kEnd);
  beneath_.seek(handle, position, platform::Whence::kStart);
  return end >= 0 && position + static_cast<int64_t>(count) > end;
}

int FaultyFiles::Open(const char* path, unsigned flags) {
  FaultyFiles& self = *current_;
  if (self.Trip(FileCall::kOpen, path)) {
    errno = self.fault_.error;
    return -1;
  }
  const int h = self.beneath_.open(path, flags);
  if (h >= 0) {
    self.open_[h] = path;
    self.names_[h] = path;
  }
  return h;
}

int64_t FaultyFiles::Read(int handle, void* buffer, size_t count) {
  FaultyFiles& self = *current_;
  if (self.Trip(FileCall::kRead, self.PathOf(handle), count)) {
    errno = self.fault_.error;
    return -1;
  }
  if (self.reads_to_fail != 0) {
    if (self.reads_to_fail > 0) --self.reads_to_fail;
    errno = EIO;
    return -1;
  }
  if (self.read_piece != 0 && count > self.read_piece) count = self.read_piece;
  return self.beneath_.read(handle, buffer, count);
}

int64_t FaultyFiles::Write(int handle, const void* buffer, size_t count) {
  FaultyFiles& self = *current_;
  const int64_t position = self.beneath_.seek(handle, 0, platform::Whence::kCurrent);
  // The record is added before Trip runs, so the write that sets off the fault has after_fault
  // false and only later ones have it true. Its written field stays -1 on each early return below.
  self.writes_.push_back({handle, position, count, self.fired_});
  const bool tripped = self.Trip(FileCall::kWrite, self.PathOf(handle), count);
  if (self.DeviceFullAt(handle, position, count)) {
    errno = ENOSPC;
    return -1;
  }
  if (tripped) {
    if (!self.fault_.short_write) {
      errno = self.fault_.error;
      return -1;
    }
    // The flag is set after DeviceFullAt was asked, so this write still puts down its half: 100
    // bytes become 50. Later writes that would lengthen the file then fail with ENOSPC.
    self.device_full_ = true;
    count /= 2;
  }
  if (self.writes_left == 0 || self.write_budget == 0) {
    errno = ENOSPC;
    return -1;
  }
  if (self.writes_left > 0) --self.writes_left;
  // With a budget of 10, a write of 8 leaves 2, the next write of 8 is cut to 2, and the one after
  // that fails.
  if (self.write_budget > 0 && static_cast<int64_t>(count) > self.write_budget) count = static_cast<size_t>(self.write_budget);
  if (self.write_limit >= 0 && static_cast<int64_t>(count) > self.write_limit) count = static_cast<size_t>(self.write_limit);
  const int64_t n = self.beneath_.write(handle, buffer, count);
  if (self.write_budget > 0 && n > 0) self.write_budget -= n;
  self.writes_.back().written = n;
  return n;
}

int64_t FaultyFiles::Seek(int handle, int64_t offset, platform::Whence whence) {
  FaultyFiles& self = *current_;
  if (self.Trip(FileCall::kSeek, self.PathOf(handle))) {
    errno = self.fault_.error;
    return -1;
  }
  if (self.seeks_left == 0) {
    errno = EIO;
    return -1;
  }
  if (self.seeks_left > 0) --self.seeks_left;
  return self.beneath_.seek(handle, offset, whence);
}

int FaultyFiles::Close(int handle) {
  FaultyFiles& self = *current_;
  // Only open_ forgets the handle. names_ keeps the path, so Trip below can still log the close
  // under its file name.
  self.open_.erase(handle);
  const int r = self.beneath_.close(handle);
  // The descriptor is gone either way, as with a real failing close.
  if (self.Trip(FileCall::kClose, self.PathOf(handle))) {
    errno = self.fault_.error;
    return -1;
  }
  if (self.fail_close) {
    errno = EIO;
    return -1;
  }
  return r;
}

int FaultyFiles::Remove(const char* path) {
  FaultyFiles& self = *current_;
  if (self.Trip(FileCall::kRemove, path)) {
    errno = self.fault_.error;
    return -1;
  }
  return self.beneath_.remove(path);
}

Unbuffered::Unbuffered() { platform::SetFileBuffering(false); }
Unbuffered::~Unbuffered() { platform::SetFileBuffering(true); }

}  // namespace testing_support
