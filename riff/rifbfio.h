// Unbuffered file access by handle. Every transfer goes straight to the
// operating system; a handle is always greater than 0, and 0 means no file.
#pragma once

#include <cstdint>

#include "riff/rifdefs.h"

// Opens (or, with RIF_OPEN_DELETE, removes) a file; 0 on failure.
uint16_t mmioOpen(const char* name, MMIOINFO* info, uint16_t flags, uint16_t reserved);
// RIF_OK, RIF_ERR_UNSUPPORTED for bit 0 in flags (file stays open), RIF_ERR_WRITE.
uint16_t mmioClose(uint16_t handle, uint16_t flags);
// Bytes transferred (0 at end of file), or -1 on failure.
int32_t mmioRead(uint16_t handle, void* buffer, uint16_t count);
int32_t mmioWrite(uint16_t handle, const void* buffer, uint16_t count);
// Seeks (whence as lseek); new 64-bit position or -1.
int64_t mmioSeek(uint16_t handle, int64_t offset, int whence);
