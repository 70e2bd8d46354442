// The run settings: one value, made by a pure parse of the command line,
// completed by the RIFF source check, then only read.
#pragma once

#include <cstdint>
#include <string>

// Operation codes.
enum : int16_t {
  kOpDecompress = 0,
  kOpCompress = 1,
  kOpTestPattern0 = 2,
  kOpTestPattern1 = 3,
  kOpDecimate11025To7200 = 4,
  kOpDecimate22050To7200 = 5,
  kOpDecimate22050To11025 = 6,
  kOpDecimate44100To11025 = 7,
};

inline constexpr int16_t kRiffSource = 1;
inline constexpr int16_t kRiffDestination = 2;

struct Settings {
  int16_t BitsPerSample = 3;             // bits per compressed code, 2, 3 or 4
  uint16_t SampleRate = 0;               // rate for the destination header; 0: the operation's own
  int16_t CompressionOperation = kOpDecompress;
  int16_t InterpFlag = 0;                // interpolation choice 0..4, index into InterpSampleRate
  int16_t SBFlag = 0;                    // write the output as unsigned 8-bit samples
  int16_t UnSBFlag = 0;                  // the source holds unsigned 8-bit samples (8-bit RIFF source)
  int16_t BytetoWordFlag = 0;            // the source holds signed 8-bit samples
  int16_t SourceByteRevFlag = 0;         // swap the bytes of every source word
  int16_t DestinationByteRevFlag = 0;    // swap the bytes of every destination word
  int16_t RIFFFlag = 0;                  // kRiffSource: RIFF source open; kRiffDestination: RIFF destination
  std::string SourceName;
  std::string DestinationName;
};

bool IsDecimation(int16_t operation);
bool IsTestPattern(int16_t operation);

struct CommandLine {
  bool usage = false;  // "?" was given: show the help text, run nothing
  Settings settings;
};

// Parses the arguments after the program name: options, then the default
// names of the operation, then the extension a RIFF destination gets. Reads
// no file and prints nothing. Option letters count in either case; names
// keep theirs.
CommandLine ParseCommandLine(int count, const char* const* arguments);

// Prints the help text; returns 1.
int Usage();
// Prints the settings report.
void PrintReport(const Settings& settings);
