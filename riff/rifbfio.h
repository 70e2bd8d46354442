// File access by handle, through the platform's buffered file layer: reads
// and writes are served from a buffer per handle and reach the operating
// system in large pieces, and positions are always those the caller sees. A
// handle is always greater than 0, and 0 means no file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "riff/rifdefs.h"

// Each call takes at its end an optional place for the system's error
// number: it receives the error of the failure that stopped the call, or 0
// when none did (a call refused for its arguments, or a read that met the end
// of the file, leaves 0 there).

// Opens (or, with RIF_OPEN_DELETE, removes) a file; 0 on failure.
int mmioOpen(const char* name, MMIOINFO* info, uint16_t flags, uint16_t reserved, int* error = nullptr);
// Writes out what the handle's buffer holds, then closes: RIF_OK,
// RIF_ERR_UNSUPPORTED for bit 0 in flags (file stays open), RIF_ERR_WRITE
// when the last bytes could not be written or the close failed.
uint16_t mmioClose(int handle, uint16_t flags, int* error = nullptr);
// Bytes transferred (0 at end of file), or -1 on failure. A write is taken
// into the buffer; a failure to write it out shows at a later write, a seek
// that leaves the buffer, the flush or the close.
int64_t mmioRead(int handle, void* buffer, size_t count, int* error = nullptr);
int64_t mmioWrite(int handle, const void* buffer, size_t count, int* error = nullptr);
// Seeks (whence as lseek); new 64-bit position or -1.
int64_t mmioSeek(int handle, int64_t offset, int whence, int* error = nullptr);
// Writes out what the handle's buffer holds: RIF_OK, RIF_ERR_WRITE when that
// failed (those bytes are then lost and the position is back at the end of
// what the file holds), RIF_ERR_BADPARAM for handle 0.
uint16_t mmioFlush(int handle, uint16_t flags, int* error = nullptr);
