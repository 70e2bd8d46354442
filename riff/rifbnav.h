// RIFF chunk creation, ascent and descent on top of the file access.
#pragma once

#include <cstdint>

#include "riff/rifdefs.h"

// Each takes at its end an optional place for the system's error number of
// the file call that made it fail, as the file access does (0 when none
// did: a status that comes from the file's content or the arguments).
uint16_t mmioCreateChunk(int handle, SubchunkHead* chunk, uint16_t kind, int* error = nullptr);
uint16_t mmioAscend(int handle, SubchunkHead* chunk, uint16_t flags, int* error = nullptr);
uint16_t mmioDescend(int handle, SubchunkHead* chunk, const SubchunkHead* parent, uint16_t mode,
                     int* error = nullptr);
