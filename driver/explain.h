// What people are told about a source on standard error: what was found in
// it, what the operation needs, and the way from one to the other.
#pragma once

#include <cstdint>
#include <string>

#include "driver/modetables.h"
#include "riff/rifdefs.h"

// "stereo, 24-bit, 48000 Hz", "REZ data at 3 bits per sample, 7200 Hz",
// "format 3 (IEEE float), stereo, 48000 Hz": the format fields of a voice
// file as a reader of this program meets them.
std::string DescribeVoice(const VoiceFile& voice);

// Why a RIFF source is not taken: it does not fit the operation, or its
// format is neither PCM nor compressed data, which the library does not read.
enum class Refusal { kUnfit, kUnreadable };
// What people are told of a RIFF source the operation (what it takes in
// intake) refuses: found, needed, and what to do instead. Built in one go,
// the name asked for its forms in the path layer last.
std::string RefusalText(const Intake& intake, const VoiceFile& voice, const std::string& name, Refusal why);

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
