// The file layer for tests: the platform's file operations, counted and
// logged, with failures injected on demand. A test fails the Nth call of one
// kind (a Fault, given at the start), or switches failures on and off as it
// goes (the public switches); both can meet any call of the program, the
// RIFF library or the buffered layer. Runs over the POSIX operations unless
// given others (a fuzzer gives its in-memory ones).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/file.h"

namespace testing_support {

enum class FileCall { kOpen, kRead, kWrite, kSeek, kClose, kRemove };
inline constexpr int kFileCallKinds = 6;
const char* FileCallName(FileCall call);

// The Nth call of one kind fails.
struct Fault {
  FileCall call = FileCall::kOpen;
  int nth = 0;               // 1-based; 0: no fault
  int error = 0;             // errno the failing call leaves (0: the layer counts it as EIO)
  bool short_write = false;  // kWrite: write half, then the device is full
  bool sticky = false;       // every later call of the kind on the same file fails too
};

struct CallRecord {
  FileCall call;
  std::string path;  // the file the call was about
  size_t count = 0;  // bytes asked for (read, write)
};

struct WriteRecord {
  int handle;
  int64_t position;      // where the write began; -1 where that cannot be told
  size_t count;
  bool after_fault;      // the Fault had fired before
  int64_t written = -1;  // what the call returned
};

class FaultyFiles {
 public:
  // Installs itself as the file layer until destroyed, then puts back the
  // operations that were in use.
  explicit FaultyFiles(const Fault& fault = {}, const platform::FileOps& beneath = platform::PosixFileOps());
  ~FaultyFiles();
  FaultyFiles(const FaultyFiles&) = delete;
  FaultyFiles& operator=(const FaultyFiles&) = delete;

  // Switches, off as they start.
  int64_t write_budget = -1;  // bytes still writable; a write beyond it is cut short, at 0 writes fail (ENOSPC)
  int64_t write_limit = -1;   // bytes one write takes at most: longer ones are cut short
  int writes_left = -1;       // writes that still succeed; after them every write fails (ENOSPC)
  int seeks_left = -1;        // seeks that still succeed; after them every seek fails (EIO)
  int reads_to_fail = 0;      // the next this many reads fail (EIO); -1: every read
  bool fail_close = false;    // a close releases the descriptor but reports failure (EIO)
  size_t read_piece = 0;      // reads deliver at most this many bytes; 0: as many as asked

  int calls(FileCall call) const { return calls_[static_cast<int>(call)]; }
  int64_t total_calls() const { return static_cast<int64_t>(log_.size()); }
  bool fired() const { return fired_; }
  // Handles opened through the table and not closed, with their paths.
  const std::map<int, std::string>& open_handles() const { return open_; }
  const std::vector<WriteRecord>& writes() const { return writes_; }
  const std::vector<CallRecord>& log() const { return log_; }
  // The per-kind number n of the which-th (1-based) call of that kind on a
  // file whose name ends in suffix (-1: the last one); 0 when there is none.
  int NthOn(FileCall call, const std::string& suffix, int which) const;
  std::string PathOf(int handle) const;

 private:
  static FaultyFiles* current_;
  static int Open(const char* path, unsigned flags);
  static int64_t Read(int handle, void* buffer, size_t count);
  static int64_t Write(int handle, const void* buffer, size_t count);
  static int64_t Seek(int handle, int64_t offset, platform::Whence whence);
  static int Close(int handle);
  static int Remove(const char* path);
  // Logs and counts the call; true when the Fault makes it fail.
  bool Trip(FileCall call, const std::string& path, size_t count = 0);
  bool DeviceFullAt(int handle, int64_t position, size_t count) const;

  Fault fault_;
  platform::FileOps beneath_;
  const platform::FileOps* previous_;
  platform::FileOps ops_{};
  int calls_[kFileCallKinds] = {};
  bool fired_ = false;
  std::string failing_;  // the file a sticky fault stays on
  bool device_full_ = false;
  std::map<int, std::string> open_;
  std::map<int, std::string> names_;
  std::vector<WriteRecord> writes_;
  std::vector<CallRecord> log_;
};

// While it lives, files are opened without a buffer, so that every call of
// the library reaches the table and a failure set up for the next physical
// call meets the library call that makes it.
class Unbuffered {
 public:
  Unbuffered();
  ~Unbuffered();
  Unbuffered(const Unbuffered&) = delete;
  Unbuffered& operator=(const Unbuffered&) = delete;
};

}  // namespace testing_support
