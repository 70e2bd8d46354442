// The driver's RIFF side: the check of a RIFF source and the voice-file form
// of the source and destination streams.
#pragma once

#include <cstdint>

#include "riff/rifrpcm.h"

extern VoiceFile SourceVoice;
extern VoiceFile DestinationVoice;

// Known compression id texts, ended by the empty text; entry 0 is written
// into every new voice file.
extern const char* const CompressionIdStr[3];

// Decides whether SourceName is a RIFF voice file; if so opens it, judges
// its format against the operation and adopts what it dictates. 0: go on;
// 1: stop (the error is printed).
int CheckRIFFSource();

// Voice-file forms of the stream functions.
int32_t ReadVoiceSource(uint16_t count, void* buffer);
void CloseVoiceSource();
int OpenVoiceDestination(uint16_t bits, uint16_t category, uint16_t rate);
int WriteVoiceDestination(uint16_t count, const void* buffer);
void CloseVoiceDestination();
