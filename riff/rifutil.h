// Four-character codes, the RIFF WAVE test and diagnostic printouts.
#pragma once

#include <cstdint>

#include "riff/rifdefs.h"

uint32_t mmioStringToFOURCC(const char* name, uint16_t flags);
// 1 when the file is a RIFF WAVE file, else 0. Leaves no file open.
uint16_t IsRIFFile(const char* name);

void PrintHexStr(const unsigned char* bytes, int16_t count);
void PrintSubchunkHead(const SubchunkHead* chunk, const char* title);
void PrintFormatSubchunk(const VoiceFile* voice, const char* title);
