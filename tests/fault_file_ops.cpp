/*
 * Puts counting, fault-injecting wrappers in front of the POSIX file operations while a
 * FaultFileOps object lives. The constructor installs a table of static functions, which reach the
 * object through current_, so two instances must not overlap. Each wrapper asks Trip whether to
 * fail; otherwise the call goes on to the real operation. The log Trip builds is also what NthOn
 * searches to turn "the nth call on this file" into a call number.
 */
#include "tests/fault_file_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"

namespace testing_support {

FaultFileOps* FaultFileOps::current_ = nullptr;

namespace {

platform::FileOps gOps;

int64_t SeekThrough(int handle, int64_t offset, platform::Whence whence) {
  return platform::PosixFileOps().seek(handle, offset, whence);
}

}  // namespace

const char* FileCallName(FileCall call) {
  static const char* const names[] = {"open", "read", "write", "seek", "close"};
  return names[static_cast<int>(call)];
}

FaultFileOps::FaultFileOps(const Fault& fault) : fault_(fault) {
  current_ = this;
  // Starting from a full copy keeps the real function in any entry not replaced below.
  gOps = platform::PosixFileOps();
  gOps.open = Open;
  gOps.read = Read;
  gOps.write = Write;
  gOps.seek = [](int handle, int64_t offset, platform::Whence whence) -> int64_t {
    return Seek(handle, offset, static_cast<int>(whence));
  };
  gOps.close = Close;
  platform::SetFileOps(&gOps);
}

FaultFileOps::~FaultFileOps() {
  platform::SetFileOps(nullptr);
  // Whatever the program left open is closed here, after it was counted.
  for (const auto& [handle, path] : open_) ::close(handle);
  current_ = nullptr;
}

std::string FaultFileOps::PathOf(int handle) const {
  const auto it = names_.find(handle);
  return it == names_.end() ? std::string() : it->second;
}

// Returns a position among all calls of this kind, the same numbering Trip compares with
// fault_.nth, or 0 if there is no match. With three matches, which = -1 becomes 3 + -1 + 1 = 3,
// the last one, while -4 becomes 0 and finds nothing.
int FaultFileOps::NthOn(FileCall call, const std::string& suffix, int which) const {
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

bool FaultFileOps::Trip(FileCall call, const std::string& path) {
  log_.push_back({call, path});
  const int n = ++calls_[static_cast<int>(call)];
  if (fault_.nth == 0 || call != fault_.call) return false;
  // A sticky fault follows the path, not the handle, and repeats only for the same kind of call.
  if (fired_ && fault_.sticky && path == failing_) return true;
  if (n != fault_.nth) return false;
  fired_ = true;
  failing_ = path;
  return true;
}

int FaultFileOps::Open(const char* path, unsigned flags) {
  FaultFileOps& self = *current_;
  if (self.Trip(FileCall::kOpen, path)) {
    errno = self.fault_.error;
    return -1;
  }
  const int h = platform::PosixFileOps().open(path, flags);
  if (h >= 0) {
    self.open_[h] = path;
    self.names_[h] = path;
  }
  return h;
}

int64_t FaultFileOps::Read(int handle, void* buffer, size_t count) {
  FaultFileOps& self = *current_;
  if (self.Trip(FileCall::kRead, self.PathOf(handle))) {
    errno = self.fault_.error;
    return -1;
  }
  return platform::PosixFileOps().read(handle, buffer, count);
}

int64_t FaultFileOps::Write(int handle, const void* buffer, size_t count) {
  FaultFileOps& self = *current_;
  // Asking for the position through SeekThrough keeps this probe out of the log and the seek
  // count, which would otherwise shift fault_.nth.
  const int64_t position = SeekThrough(handle, 0, platform::Whence::kCurrent);
  self.writes_.push_back({handle, position, count, self.fired_});
  if (self.device_full_) {
    // A full device still takes writes over bytes it already holds.
    struct stat st {};
    if (::fstat(handle, &st) == 0 && position >= 0 && position + static_cast<int64_t>(count) > st.st_size) {
      errno = ENOSPC;
      return -1;
    }
  }
  if (self.Trip(FileCall::kWrite, self.PathOf(handle))) {
    if (!self.fault_.short_write) {
      errno = self.fault_.error;
      return -1;
    }
    self.device_full_ = true;
    // A 100-byte write stores 50 and reports 50 without an error; later writes that would extend a
    // file then fail with ENOSPC.
    count /= 2;
  }
  const int64_t n = platform::PosixFileOps().write(handle, buffer, count);
  self.writes_.back().written = n;
  return n;
}

int64_t FaultFileOps::Seek(int handle, int64_t offset, int whence) {
  FaultFileOps& self = *current_;
  if (self.Trip(FileCall::kSeek, self.PathOf(handle))) {
    errno = self.fault_.error;
    return -1;
  }
  return SeekThrough(handle, offset, static_cast<platform::Whence>(whence));
}

int FaultFileOps::Close(int handle) {
  FaultFileOps& self = *current_;
  self.open_.erase(handle);
  const int r = platform::PosixFileOps().close(handle);
  // names_ still holds the path although open_ has dropped the handle, so the call is logged under
  // its file.
  if (self.Trip(FileCall::kClose, self.PathOf(handle))) {
    // The descriptor is gone all the same, as with a real failing close.
    errno = self.fault_.error;
    return -1;
  }
  return r;
}

}  // namespace testing_support
