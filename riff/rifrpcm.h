// Voice files: RIFF WAVE files holding PCM samples or compressed words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "riff/rifdefs.h"

// Each takes at its end an optional place for the system's error number of
// the file call that made it fail, as the file access does (0 when none
// did). A read or a write gives its count: a read 0 at the end of the data
// and on a failure, which that error number tells apart.
uint16_t VF_OpenVoice(VoiceFile* voice, const char* name, uint16_t reserved, uint16_t flags, int* error = nullptr);
// VF_OpenVoice on a file the caller opened already through the buffered file
// layer (standard input or output, say): handle greater than 0, flags as for
// VF_OpenVoice. From a successful attach on the voice file owns the handle,
// and VF_CloseVoice closes it; after a failed one the handle is still open
// and the caller's, to look into further or to close. A source that cannot
// seek (a pipe) is read from the handle's buffer, as long as its header lies
// within it.
uint16_t VF_AttachVoice(VoiceFile* voice, int handle, uint16_t flags, int* error = nullptr);
size_t VF_ReadVoice(VoiceFile* voice, void* buffer, size_t count, int* error = nullptr);
size_t VF_WriteVoice(VoiceFile* voice, const void* buffer, size_t count, int* error = nullptr);
uint16_t VF_CloseVoice(VoiceFile* voice, int* error = nullptr);
