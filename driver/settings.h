// Run settings, decided once by the command line and read by the operations.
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

extern int16_t BitsPerSample;          // bits per compressed code, 2, 3 or 4
extern uint16_t SampleRate;            // rate for the destination header; 0: the operation's own
extern int16_t CompressionOperation;   // operation code
extern int16_t InterpFlag;             // interpolation choice 0..4, index into InterpSampleRate
extern int16_t SBFlag;                 // write the output as unsigned 8-bit samples
extern int16_t UnSBFlag;               // the source holds unsigned 8-bit samples (8-bit RIFF source)
extern int16_t BytetoWordFlag;         // the source holds signed 8-bit samples
extern int16_t SourceByteRevFlag;      // swap the bytes of every source word
extern int16_t DestinationByteRevFlag; // swap the bytes of every destination word
extern int16_t RIFFFlag;               // bit 0: RIFF source open; bit 1: RIFF destination

inline constexpr int16_t kRiffSource = 1;
inline constexpr int16_t kRiffDestination = 2;

extern std::string SourceName;
extern std::string DestinationName;

// Output rates of the interpolation choices 0..4; entry op - 1 is the
// source rate of decimation op (4..7).
inline constexpr uint16_t InterpSampleRate[7] = {7200, 14400, 21100, 11025, 22050, 22050, 44100};

// Parses the arguments after the program name into the settings, fills in
// default names, checks a RIFF source, renames a RIFF destination and prints
// the settings report. 0: an operation is to run; 1: usage shown or the
// source check failed.
int ParseCommandLine(int count, char** arguments);
// Prints the help text; returns 1.
int Usage();
