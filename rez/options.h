// The command lines of rezenc and rezdec, parsed strictly: an unknown
// option, a value that is not one, or a single-dash spelling of a long
// option is an error before any work, with a suggestion where one fits.
// "--" ends the options.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rez {

// What both programs share.
struct CommonOptions {
  std::vector<std::string> inputs;
  bool recursive = false;
  std::string outputFile;  // -o
  std::string outputDir;   // -O
  bool force = false;
  bool update = false;
  unsigned jobs = 0;  // 0: the online processors
  bool quiet = false;
  std::string manifest;
};

struct EncoderOptions {
  CommonOptions common;
  int bits = 3;
  bool raw = false;       // bare words (.rez) instead of REZ RIFF (.dat)
  bool rawInput = false;  // headerless 16-bit samples at 7200 Hz
  bool bigEndian = false; // of the raw input
  std::optional<double> trimDb;
  std::optional<double> levelDbov;
};

struct DecoderOptions {
  CommonOptions common;
  bool raw = false;  // bare words; bits from --bits
  int bits = 0;      // 0: from the header
  int rate = 7200;
  std::string format;  // empty: from the output's extension, else wav
};

// The outcome of a parse: options to run with, or a text to print and the
// exit status to leave with (0 for --help and --version).
template <typename Options>
struct Parsed {
  std::optional<Options> options;
  std::string text;
  bool toStandardOutput = false;  // help and version; errors go to standard error
  int status = 0;
};

Parsed<EncoderOptions> ParseEncoderOptions(int argc, const char* const* argv);
Parsed<DecoderOptions> ParseDecoderOptions(int argc, const char* const* argv);

}  // namespace rez
