// Four-character codes, the RIFF WAVE test and diagnostic printouts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "riff/rifdefs.h"

uint32_t mmioStringToFOURCC(const char* name, uint16_t flags);
// A RIFF WAVE file is told from raw samples by its first bytes alone, at
// most kRecogniseBytes of them, so that a pipe and a file holding the same
// bytes are the same: a "RIFF" chunk of form "WAVE" at the start, or behind
// leading chunks that lie whole within those bytes. A file that announces
// itself as a WAVE file at the start counts as one even when its sizes are
// unusable: opening it then fails with a status the user sees, instead of
// the file being taken silently for raw samples.
inline constexpr size_t kRecogniseBytes = 128 * 1024;
struct Recognition {
  enum Verdict { kWave, kNotWave, kMore } verdict;
  size_t need;  // kMore: the bytes from the start that tell more
};
// What the first count bytes show; whole: they are all the source holds.
Recognition RecogniseRiffWave(const unsigned char* bytes, size_t count, bool whole);
// Looks into the file open at handle through its buffer (platform/
// bufferedfile.h), reading as many bytes as the recognition needs whatever
// each read delivers, and without moving the position: 1 for a RIFF WAVE
// file, 0 for none, -1 when a read failed, whose error number goes to
// *error when given (0 there otherwise). The buffer then holds what was
// looked at: all of kRecogniseBytes, or the whole source when shorter, for a
// RIFF WAVE file, so that its header can be read from a stream too.
int LookForRiffWave(int handle, int* error = nullptr);
// 1 when the file is a RIFF WAVE file by LookForRiffWave, else 0. Leaves no
// file open.
uint16_t IsRIFFile(const char* name);

void PrintHexStr(const unsigned char* bytes, int16_t count);
void PrintSubchunkHead(const SubchunkHead* chunk, const char* title);
void PrintFormatSubchunk(const VoiceFile* voice, const char* title);
