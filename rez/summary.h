// The counts of a run and the line that ends it.
#pragma once

#include <cstdint>
#include <string>

#include "rez/filerecord.h"

namespace rez {

class Summary {
 public:
  void Add(const FileRecord& record);
  // "rezenc: 35 written, 1 up to date, 1 skipped, 0 failed; 0:04:12.5 of audio, 1.2 MB, 78.3x real time"
  std::string Line(const std::string& program, double elapsedSeconds) const;
  // 0 when every input was written or up to date, else 1.
  int ExitStatus() const { return skipped_ + failed_ > 0 ? 1 : 0; }

  uint64_t Written() const { return written_; }
  uint64_t Failed() const { return failed_; }
  double AudioSeconds() const { return seconds_; }

 private:
  uint64_t written_ = 0;
  uint64_t upToDate_ = 0;
  uint64_t skipped_ = 0;
  uint64_t failed_ = 0;
  double seconds_ = 0;
  uint64_t bytes_ = 0;
};

// 3725.5 s as "1:02:05.5"; under an hour "2:05.5".
std::string Clock(double seconds);
// A byte count in B, kB, MB or GB (powers of 1000), one decimal.
std::string ByteCount(uint64_t bytes);

}  // namespace rez
