// A file layer for tests that fails the Nth call of one kind on purpose and
// keeps count of what the program opened and wrote.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

enum class FileCall { kOpen, kRead, kWrite, kSeek, kClose };
const char* FileCallName(FileCall call);

struct Fault {
  FileCall call = FileCall::kOpen;
  int nth = 0;          // 1-based; 0: no fault
  int error = 0;        // errno the failing call leaves
  bool short_write = false;  // kWrite: write half, then the device is full
  bool sticky = false;       // every later call of the kind on the same file fails too
};

struct CallRecord {
  FileCall call;
  std::string path;  // the file the call was about
};

struct WriteRecord {
  int handle;
  int64_t position;
  size_t count;
  bool after_fault;
  int64_t written = -1;  // what the call returned
};

class FaultFileOps {
 public:
  // Installs itself as the file layer until destroyed.
  explicit FaultFileOps(const Fault& fault);
  ~FaultFileOps();

  int calls(FileCall call) const { return calls_[static_cast<int>(call)]; }
  bool fired() const { return fired_; }
  const std::map<int, std::string>& open_handles() const { return open_; }
  const std::vector<WriteRecord>& writes() const { return writes_; }
  const std::vector<CallRecord>& log() const { return log_; }
  // The per-kind number n of the which-th (1-based) call of that kind on a
  // file whose name ends in suffix (-1: the last one); 0 when there is none.
  int NthOn(FileCall call, const std::string& suffix, int which) const;
  std::string PathOf(int handle) const;

 private:
  static FaultFileOps* current_;
  static int Open(const char* path, unsigned flags);
  static int64_t Read(int handle, void* buffer, size_t count);
  static int64_t Write(int handle, const void* buffer, size_t count);
  static int64_t Seek(int handle, int64_t offset, int whence);
  static int Close(int handle);
  bool Trip(FileCall call, const std::string& path);

  Fault fault_;
  int calls_[5] = {};
  bool fired_ = false;
  std::string failing_;  // the file a sticky fault stays on
  bool device_full_ = false;
  std::map<int, std::string> open_;
  std::map<int, std::string> names_;
  std::vector<WriteRecord> writes_;
  std::vector<CallRecord> log_;
};

}  // namespace testing_support
