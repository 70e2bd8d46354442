// The run settings: one value, made by a pure parse of the command line,
// then only read; what the source itself dictates comes beside it as the
// source check's SourceFacts.
//
// The driver keeps the tool's own names for its settings, buffers,
// transforms and messages, built from these parts:
//   SB          Sound Blaster form: unsigned 8-bit samples, the high byte of
//               the 16-bit sample plus 0x80 (SBFlag for -w, SBConvert)
//   UnSB        back from that form: unsigned bytes widened to 16 bits
//               (an 8-bit RIFF source, SourceFacts::unsignedBytes; UnSBConvert)
//   BytetoWord  signed 8-bit samples widened to 16 bits (-q)
//   ByteRev     the two bytes of each 16-bit word swapped (-b for the
//               source, -u for the destination)
//   BPS         bits per sample: the size of one compressed code, 2, 3 or 4
//   COM, DECOM  compress and decompress: ComBuf is named for compressed
//               words and DecomBuf for decompressed samples, though other
//               operations use them too; CompressionOperation is the code
//               of any operation
//   Interp, Decim  interpolation from 7200 Hz (-i), decimation to 7200 or
//               11025 Hz (-v)
//   REZ         a file of compressed words; a "REZ RIFF" file holds them in
//               a RIFF WAVE file with a compressed format chunk
//   module D    the codec and the sample-rate converter (codec/state.h and
//               resample/converter.h explain their names); the voice-file
//               library's are explained in riff/rifdefs.h
//   StrBuf      a text buffer for the report's numbers and a message
//   WorkBuf     a block's decoded samples waiting for the interpolator
// Helpers of this code base have CamelCase names.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

inline constexpr int16_t kRiffDestination = 2;

struct Settings {
  int16_t BitsPerSample = 3;             // bits per compressed code, 2, 3 or 4
  uint16_t SampleRate = 0;               // rate for the destination header; 0: the operation's own
  int16_t CompressionOperation = kOpDecompress;
  int16_t InterpFlag = 0;                // interpolation choice 0..4, index into InterpSampleRate
  int16_t SBFlag = 0;                    // write the output as unsigned 8-bit samples
  int16_t BytetoWordFlag = 0;            // the source holds signed 8-bit samples
  int16_t SourceByteRevFlag = 0;         // swap the bytes of every source word
  int16_t DestinationByteRevFlag = 0;    // swap the bytes of every destination word
  int16_t RIFFFlag = 0;                  // kRiffDestination: RIFF destination
  std::string SourceName;
  std::string DestinationName;
  // Long options.
  bool Quiet = false;      // --quiet: no banner, report or timing line
  bool AnySource = false;  // --any-source: the source is any recording, read through libsndfile
};

// What the source check learns from the source itself, beside the settings
// the command line gave; nothing writes it back into them.
struct SourceFacts {
  bool riff = false;           // a RIFF voice file, read through its data chunk
  int16_t bitsPerSample = 0;   // the bits per code a compressed RIFF source declares; 0: none
  bool unsignedBytes = false;  // unsigned 8-bit samples (an 8-bit PCM RIFF source)
  uint32_t rate = 0;           // the rate a RIFF source declares; 0: unknown
  uint32_t length = 0;         // the data bytes a RIFF source declares
};

// The bits per code the run decodes or encodes: those a compressed RIFF
// source declares, else the settings' own.
inline int16_t CodeBits(const Settings& settings, const SourceFacts& facts) {
  return facts.bitsPerSample != 0 ? facts.bitsPerSample : settings.BitsPerSample;
}

bool IsDecimation(int16_t operation);
bool IsTestPattern(int16_t operation);

// Names that stand for the standard streams: "-" and the system's own names.
bool NamesStandardInput(const std::string& name);
bool NamesStandardOutput(const std::string& name);
// Whether a name can only be a folder's, whatever the file system holds: it
// ends with a slash, or its last part is "." or "..".
bool NamesFolder(const std::string& name);

struct CommandLine {
  bool usage = false;    // "?" was given: show the help text, run nothing
  bool help = false;     // --help, -h: the help text, exit 0
  bool version = false;  // --version: the banner, exit 0
  bool info = false;     // --info: describe the files, run nothing
  std::vector<std::string> infoFiles;
  // The destination's name came from a bare name (the last one that set it
  // was no -d).
  bool destinationBare = false;
  // What the parse noticed and people should hear of (each one sentence,
  // without the program's name); the settings are as the classic parse
  // leaves them.
  std::vector<std::string> warnings;
  Settings settings;
};

// Parses the arguments after the program name: options, then the default
// names of the operation, then the extension a RIFF destination gets. Reads
// no file and prints nothing. Option letters count in either case; names
// keep theirs. Long options ("--help", "--quiet"...) count anywhere on the
// line; the classic options pass them over.
CommandLine ParseCommandLine(int count, const char* const* arguments);

// The operation's name as the settings report prints it.
const char* ReportedOperationName(int16_t operation);

// Prints the help text on stream; returns 1 (driver/helptext.cpp).
int Usage(std::FILE* stream);
// The long options, as --help lists them after the help text.
void PrintLongOptions(std::FILE* stream);
// Prints the settings report, with what the source check found, on the
// console (driver/settingsreport.cpp).
void PrintReport(const Settings& settings, const SourceFacts& facts);
