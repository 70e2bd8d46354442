// An output file that appears only when complete. It is written to a
// temporary file in the output's own folder (so that the rename cannot
// cross file systems) and renamed into place by Commit. Anything else (an
// error, a full disk, a stop, the object going away) removes the temporary
// file, and an existing output is never touched until the rename. Without
// permission to replace, the rename refuses an output that appeared in the
// meantime. Standard output ("-") is written straight through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rez {

class AtomicOutput {
 public:
  AtomicOutput() = default;
  ~AtomicOutput();
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  // Creates the temporary file (and the output's folder when missing).
  // False with Error() set on failure.
  bool Open(const std::string& path, bool mayReplace);
  // The descriptor to write to (or to hand to a library that writes).
  int Handle() const { return fd_; }
  bool Seekable() const { return !standardOutput_; }

  // Writes all of count bytes at the current position, or at offset with
  // WriteAt. False with Error() set on failure.
  bool Write(const void* bytes, size_t count);
  bool WriteAt(uint64_t offset, const void* bytes, size_t count);
  uint64_t BytesWritten() const { return written_; }

  // Closes the file and renames it into place. False with Error() set, and
  // the temporary file removed, on failure.
  bool Commit();
  // Removes the temporary file; nothing of it stays.
  void Abandon();

  const std::string& Error() const { return error_; }
  const std::string& TemporaryPath() const { return temporary_; }

 private:
  bool Fail(const std::string& what);
  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  int slot_ = -1;
  bool mayReplace_ = false;
  bool standardOutput_ = false;
  uint64_t written_ = 0;
  std::string error_;
};

// The permissions a new file gets under the process's umask (0666 masked),
// read once at start-up, before any thread runs.
void NoteFileCreationMask();

}  // namespace rez
