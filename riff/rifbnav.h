// RIFF chunk creation, ascent and descent on top of the file access.
#pragma once

#include <cstdint>

#include "riff/rifdefs.h"

uint16_t mmioCreateChunk(int handle, SubchunkHead* chunk, uint16_t kind);
uint16_t mmioAscend(int handle, SubchunkHead* chunk, uint16_t flags);
uint16_t mmioDescend(int handle, SubchunkHead* chunk, const SubchunkHead* parent, uint16_t mode);
