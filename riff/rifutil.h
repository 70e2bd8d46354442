// Four-character codes, the RIFF WAVE test and diagnostic printouts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "riff/rifdefs.h"

uint32_t mmioStringToFOURCC(const char* name, uint16_t flags);
// Whether the first count bytes of a source show a RIFF WAVE file: a
// "RIFF" chunk of form "WAVE" at the start, or behind leading chunks that
// lie whole within those bytes. A file that announces itself as a WAVE file
// at the start counts as one even when its sizes are unusable: opening it
// then fails with a status the user sees, instead of the file being taken
// silently for raw samples. whole: the bytes are all the source holds.
// Files and streams alike are recognised from their first bytes only, so a
// pipe and a file with the same bytes are the same.
inline constexpr size_t kRecogniseBytes = 128 * 1024;
bool RecogniseRiffWave(const unsigned char* bytes, size_t count, bool whole);
// 1 when the file is a RIFF WAVE file by RecogniseRiffWave over its first
// kRecogniseBytes, else 0. Leaves no file open.
uint16_t IsRIFFile(const char* name);

void PrintHexStr(const unsigned char* bytes, int16_t count);
void PrintSubchunkHead(const SubchunkHead* chunk, const char* title);
void PrintFormatSubchunk(const VoiceFile* voice, const char* title);
