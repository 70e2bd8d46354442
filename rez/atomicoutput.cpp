#include "rez/atomicoutput.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "rez/stopsignals.h"

namespace rez {

namespace {

mode_t gCreationMode = 0644;

std::string SystemError(int error) { return std::strerror(error); }

// Renames without replacing: the kernel's rename that refuses an existing
// target where the file system has it, else a hard link (which refuses
// likewise) followed by the removal of the temporary name.
int RenameNoReplace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  if (::link(from, to) != 0) return -1;
  ::unlink(from);
  return 0;
}

}  // namespace

void NoteFileCreationMask() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  gCreationMode = 0666 & ~mask;
}

AtomicOutput::~AtomicOutput() { Abandon(); }

bool AtomicOutput::Fail(const std::string& what) {
  error_ = what;
  Abandon();
  return false;
}

bool AtomicOutput::Open(const std::string& path, bool mayReplace) {
  path_ = path;
  mayReplace_ = mayReplace;
  if (path == "-") {
    standardOutput_ = true;
    fd_ = STDOUT_FILENO;
    return true;
  }
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return Fail("cannot create the folder '" + folder.string() + "': " + ec.message());
  std::string hidden = ".";
  hidden += target.filename().string();
  hidden += ".XXXXXX";
  std::string pattern = (folder / hidden).string();
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) return Fail("cannot create a file in '" + folder.string() + "': " + SystemError(errno));
  temporary_ = pattern;
  slot_ = RegisterTemporary(temporary_);
  if (::fchmod(fd_, gCreationMode) != 0) return Fail("cannot set the permissions of '" + temporary_ + "': " + SystemError(errno));
  return true;
}

bool AtomicOutput::Write(const void* bytes, size_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  while (count > 0) {
    const ssize_t n = ::write(fd_, p, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail("cannot write '" + path_ + "': " + SystemError(n < 0 ? errno : ENOSPC));
    p += n;
    count -= static_cast<size_t>(n);
    written_ += static_cast<uint64_t>(n);
  }
  return true;
}

bool AtomicOutput::WriteAt(uint64_t offset, const void* bytes, size_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  while (count > 0) {
    const ssize_t n = ::pwrite(fd_, p, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail("cannot write '" + path_ + "': " + SystemError(n < 0 ? errno : ENOSPC));
    p += n;
    offset += static_cast<uint64_t>(n);
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool AtomicOutput::Commit() {
  if (standardOutput_) {
    fd_ = -1;
    return true;
  }
  if (fd_ < 0) return Fail("'" + path_ + "' was not opened");
#ifdef SYNC_FILE_RANGE_WRITE
  // Renaming over an existing name, ext4 first starts the writeback of the
  // new file's data, so that a crash cannot leave the name with an empty
  // file; it does so inside the rename, which holds the folder locked
  // against every other job renaming into it. Started here (the same
  // writeback, waiting for nothing), it overlaps theirs, and the rename
  // finds nothing left to start. Nothing is synced: the durability is the
  // file system's, as before.
  if (mayReplace_) {
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
#endif
  // A file system that reports the last write late (a full disk over NFS,
  // say) does so at the close.
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) return Fail("cannot write '" + path_ + "': " + SystemError(errno));
  const int renamed = mayReplace_ ? ::rename(temporary_.c_str(), path_.c_str())
                                  : RenameNoReplace(temporary_.c_str(), path_.c_str());
  if (renamed != 0) {
    const int error = errno;
    return Fail(error == EEXIST ? "'" + path_ + "' appeared meanwhile and is left as it is"
                                : "cannot rename the finished output to '" + path_ + "': " + SystemError(error));
  }
  UnregisterTemporary(slot_);
  slot_ = -1;
  temporary_.clear();
  return true;
}

void AtomicOutput::Abandon() {
  if (standardOutput_) {
    fd_ = -1;
    return;
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    UnregisterTemporary(slot_);
    slot_ = -1;
    temporary_.clear();
  }
}

}  // namespace rez
