// Voice files: RIFF WAVE files holding PCM samples or compressed words.
#pragma once

#include <cstdint>

#include "riff/rifdefs.h"

// One open voice file. The fields from FormatCategory to Compression are,
// little-endian and in this order, the format chunk's payload: 16 bytes for
// PCM, 59 for compressed data.
struct VoiceFile {
  SubchunkHead Riff;        // the "RIFF" chunk of form "WAVE"
  SubchunkHead Format;      // the "fmt " chunk
  SubchunkHead Data;        // the "data" chunk
  uint16_t Handle;          // open file; 0 until the first successful open
  uint16_t FormatCategory;  // RIF_CATEGORY_PCM or RIF_CATEGORY_ADPCM
  uint16_t Channels;
  uint32_t SampleRate;
  uint32_t AvgBytesPerSec;  // computed when a file is created
  uint16_t BlockAlignment;  // computed when a file is created
  uint16_t BitsPerSample;   // 8 or 16 for PCM; 2, 3 or 4 compressed
  uint16_t SilenceDeletion; // compressed files only
  char Compression[41];     // compressed files only: NUL-terminated id text
};

uint16_t VF_OpenVoice(VoiceFile* voice, const char* name, uint16_t reserved, uint16_t flags);
uint16_t VF_ReadVoice(VoiceFile* voice, void* buffer, uint16_t count);
uint16_t VF_WriteVoice(VoiceFile* voice, const void* buffer, uint16_t count);
uint16_t VF_CloseVoice(VoiceFile* voice);
