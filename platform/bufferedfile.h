// Buffered file access by handle, beneath the raw streams and the RIFF
// library.
//
// A handle opened here gets a buffer of kFileBufferBytes: reads are served
// from it and one physical read fills it; writes fill it and go out in one
// physical write when it is full, before a seek that leaves it, at a flush and
// at the close. A seek or position query that stays within the buffered bytes
// makes no physical call, so a writer may go back to patch a field it wrote a
// moment ago and a reader of a pipe may go back to what it has looked at.
// Positions are always those of the caller's view of the file.
//
// A failed physical write drops the bytes it should have written; what went
// out before it stays, and the position moves back to the end of what the
// file really holds, so that nothing the caller does afterwards can leave
// bytes of its own behind the gap.
//
// Handles without a buffer (opened elsewhere, or when every buffer is taken)
// pass straight through to the file layer. Each call reports its failure in
// its result, as the file layer does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

namespace platform {

// Measured on an hour of audio: from 32 KiB on the reads cost no more CPU,
// and up to 128 KiB every doubling still saves some 5% of the system's time
// for a written file (the kernel's cost per write call); beyond that the
// gain is small while two buffers grow the memory of a run towards 4 MiB.
// An hour at 44.1 kHz then takes about 2,400 reads.
inline constexpr size_t kFileBufferBytes = 128 * 1024;

// Whether BufferedOpen gives new handles a buffer (it does unless turned
// off). Tests that make single physical calls fail on purpose turn it off to
// see each call's failure where it happens.
void SetFileBuffering(bool on);

// FileOpen with a buffer in front of the new handle.
OpenResult BufferedOpen(const char* path, unsigned flags);
// Puts a buffer in front of a handle that is already open (standard input,
// say) with the access of flags; its current position counts as where the
// buffered view starts when the handle cannot tell it. Such a stream (a pipe,
// a terminal) ends at the first end it reports: a terminal's Ctrl+D is not
// followed by a wait for more. False when every buffer is taken; the handle
// then stays unbuffered.
bool BufferedAttach(int handle, unsigned flags);

// As FileRead, but transfers the whole count unless the file ends or a call
// fails first; the bytes transferred before a failure come with its error.
IoResult BufferedRead(int handle, void* buffer, size_t count);
// As FileWrite: count bytes accepted, or none and the error of a physical
// write that failed (the bytes of the buffer are then lost, as said above).
IoResult BufferedWrite(int handle, const void* buffer, size_t count);
// As FileSeek.
SeekResult BufferedSeek(int handle, int64_t offset, Whence whence);
// Makes the next count bytes (at most kFileBufferBytes) available without
// moving the position, reading from the file as needed; also on a pipe or a
// terminal, whose bytes are then read later from the buffer, none lost.
// Points *bytes at them and gives how many there are: fewer only at the end
// of the file or when a read failed, which the error then tells (EBADF and
// none for a handle without a buffer).
IoResult BufferedPeek(int handle, size_t count, const unsigned char** bytes);
// Writes out what the buffer holds: 0, or the error number.
int BufferedFlush(int handle);
// Flushes and closes: 0, or the error number of the flush or else of the
// close (the handle is closed either way).
int BufferedClose(int handle);

}  // namespace platform
