// Binary file access by handle on POSIX.
//
// Handles are file descriptors of 3 or more (a descriptor that lands on 0, 1
// or 2 because a standard stream is closed is moved up), always close-on-exec.
// The operations go through a replaceable table so that tests can inject
// failures and fuzzers can run on memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Access in the low two bits, then modifiers.
enum FileFlags : unsigned {
  kFileRead = 0,
  kFileWrite = 1,
  kFileReadWrite = 2,
  kFileAccessMask = 3,
  kFileCreate = 4,        // create, or truncate an existing file to length 0
  kFileExclusive = 8,     // with kFileCreate: fail when the file exists
  kFileReadOnlyPerm = 16, // with kFileCreate: the new file gets read-only permission
};

enum class Whence { kStart, kCurrent, kEnd };

struct FileOps {
  int (*open)(const char* path, unsigned flags);               // handle, or -1
  int64_t (*read)(int handle, void* buffer, size_t count);     // bytes (0 at end), or -1
  int64_t (*write)(int handle, const void* buffer, size_t count);  // bytes written, or -1 when none
  int64_t (*seek)(int handle, int64_t offset, Whence whence);  // new position, or -1
  int (*close)(int handle);                                    // 0, or -1
  int (*remove)(const char* path);                             // 0, or -1
};

// The operations in use, and the plain POSIX ones.
const FileOps& CurrentFileOps();
const FileOps& PosixFileOps();
// Replaces the operations in use (nullptr restores the POSIX ones).
void SetFileOps(const FileOps* ops);

// What a transfer gives: the bytes moved, and the system's error number
// when a failure stopped it (0 when none did); a failure may follow some
// bytes. A buffered read (bufferedfile.h) that gives fewer bytes than asked
// without an error has met the end of the file.
struct IoResult {
  size_t count = 0;
  int error = 0;
};
// A position, or -1 with the error number of the failure.
struct SeekResult {
  int64_t position = -1;
  int error = 0;
};
// A new handle, or -1 with the error number of the failure.
struct OpenResult {
  int handle = -1;
  int error = 0;
};

// The calls the program makes. A failure that leaves no error number counts
// as EIO; the calls that return a plain int return 0 or that number.
OpenResult FileOpen(const char* path, unsigned flags);
// One read: as many bytes as the file delivers at once, none at its end.
IoResult FileRead(int handle, void* buffer, size_t count);
// Writes all of count bytes unless an error stops it; a write that makes no
// progress counts as a full device (ENOSPC).
IoResult FileWrite(int handle, const void* buffer, size_t count);
SeekResult FileSeek(int handle, int64_t offset, Whence whence);
int FileClose(int handle);
int FileRemove(const char* path);
// A handle of its own (3 or more, close-on-exec) on the file that the
// descriptor fd is open on, such as standard input (0) or output (1).
OpenResult FileDuplicate(int fd);

}  // namespace platform
