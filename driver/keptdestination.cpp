#include "driver/keptdestination.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "driver/report.h"

DestinationClaim::~DestinationClaim() {
  if (fd_ >= 0) ::close(fd_);
}

int DestinationClaim::Take(const std::string& name) {
  if (IsStandardOutput(name)) return 0;
  struct stat st {};
  const bool exists = ::stat(name.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return 0;
  // Opening for writing neither truncates nor blocks here; a file that
  // does not exist yet is created, as the destination's creation would.
  fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd_ < 0) return 0;
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) {
      ::close(fd_);
      fd_ = -1;
      return ReportError(site::kDestinationLocked, error);
    }
    // A file system without locks: the run goes on unguarded.
  }
  existed_ = exists;
  return 0;
}

int KeepingSink::OpenDestination(uint16_t bits, uint16_t category, uint16_t rate) {
  bits_ = bits;
  category_ = category;
  rate_ = rate;
  return pending_ ? 0 : sink_.OpenDestination(bits, category, rate);
}

int KeepingSink::Create() {
  pending_ = false;
  return sink_.OpenDestination(bits_, category_, rate_);
}

int KeepingSink::WriteDestination(const void* buffer, size_t count) {
  if (pending_ && Create() != 0) return 1;
  return sink_.WriteDestination(buffer, count);
}

int KeepingSink::FlushDestination() {
  if (pending_ && Create() != 0) return 1;
  return sink_.FlushDestination();
}

int KeepingSink::CloseDestination() { return pending_ ? 0 : sink_.CloseDestination(); }
