// What people are told about a source on standard error: what was found in
// it, what the operation needs, and the way from one to the other.
#pragma once

#include <cstdint>
#include <string>

#include "riff/rifdefs.h"

// "stereo, 24-bit, 48000 Hz", "REZ data at 3 bits per sample, 7200 Hz",
// "format 3 (IEEE float), stereo, 48000 Hz": the format fields of a voice
// file as a reader of this program meets them.
std::string DescribeVoice(const VoiceFile& voice);

// The sentence for a RIFF source that does not fit the operation: found,
// needed, and what to do instead.
std::string RefusalText(int16_t operation, const VoiceFile& voice, const std::string& name);
// The reason given for a WAVE source the library does not read: a format
// other than PCM and compressed data.
std::string UnreadableFormatText(int16_t operation, const VoiceFile& voice, const std::string& name);

// The warning for a PCM source the operation takes but at another rate
// (more than 1% off), or empty.
std::string RateWarning(int16_t operation, const VoiceFile& voice, const std::string& name);

// The warning for a source named like a WAV file that holds no RIFF WAVE
// header, or empty when its name says nothing of the kind.
std::string NotWaveWarning(int16_t operation, const std::string& name);

// A text read from a file as a terminal may show it: printable ASCII as it
// stands, a backslash doubled, every other byte as \xHH. Ends at the first
// zero byte or after size bytes.
std::string EscapedText(const char* text, size_t size);

// A name as a shell takes it: as it stands when it holds nothing special,
// else in single quotes.
std::string ShellWord(const std::string& name);
