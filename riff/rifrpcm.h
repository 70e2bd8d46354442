// Voice files: RIFF WAVE files holding PCM samples or compressed words.
#pragma once

#include <cstdint>

#include "riff/rifdefs.h"

uint16_t VF_OpenVoice(VoiceFile* voice, const char* name, uint16_t reserved, uint16_t flags);
uint16_t VF_ReadVoice(VoiceFile* voice, void* buffer, uint16_t count);
uint16_t VF_WriteVoice(VoiceFile* voice, const void* buffer, uint16_t count);
uint16_t VF_CloseVoice(VoiceFile* voice);
