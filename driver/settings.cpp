/*
 * Turns the command-line arguments into one CommandLine value holding settings, warnings and the
 * mode asked for. ParseCommandLine takes the long options in a first pass and returns there for
 * help, version or info. A second pass hands the classic options to ClassicParse, which writes
 * through references into the same result, and deals with bare names itself. What depends on the
 * final operation or on flags given in any order, such as default names, waits until every
 * argument is read.
 */
#include "driver/settings.h"

#include <cctype>
#include <cstdio>
#include <utility>

#include "driver/report.h"
#include "platform/path.h"

namespace {

struct OperationInfo {
  const char* name;                // as the settings report prints it
  const char* defaultSource;       // names taken when none is given
  const char* defaultDestination;
  const char* riffExtension;       // the destination's extension under -r
};

// By operation code. The test patterns read no source; theirs is the
// destination's name.
const OperationInfo kOperations[8] = {
    {"Decompress Source", "cdout723.bin", "utf3.vce", "wav"},
    {"Compress Source", "talmok1.spd", "utf3.723", "dat"},
    {"Test Pattern 7200", "utf3.vce", "utf3.vce", "wav"},
    {"Test Pattern 11000", "utf3.vce", "utf3.vce", "wav"},
    {"Decimate 11.025 kHz Source to 7.2 kHz", "cdout723.bin", "utf3.vce", "wav"},
    {"Decimate 22.050 kHz Source to 7.2 kHz", "cdout723.bin", "utf3.vce", "wav"},
    {"Decimate 22.050 kHz Source to 11.025 kHz", "cdout723.bin", "utf3.vce", "wav"},
    {"Decimate 44.100 kHz Source to 11.025 kHz", "cdout723.bin", "utf3.vce", "wav"},
};

struct RateText {
  uint16_t value = 0;
  bool digits = false;   // any digit was read
  bool wrapped = false;  // the number does not fit 0..65535 and was cut to its low 16 bits
  size_t end = 0;        // characters read
};

// Reads blanks, one optional sign and then digits, stopping at the first other character. "70000"
// gives value 4464 (70000 - 65536), wrapped true and end 5.
RateText ParseRate(const char* text) {
  RateText r;
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint16_t value = 0;
  uint64_t whole = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Cutting to 16 bits at every digit leaves the same low 16 bits as cutting the whole number
    // once, so the count of digits does not matter.
    value = static_cast<uint16_t>(value * 10u + (*p - '0'));
    // Stops growing once it has passed 65535, so a long run of digits cannot overflow it and wrap
    // back into range.
    if (whole <= 65535) whole = whole * 10 + static_cast<uint64_t>(*p - '0');
    r.digits = true;
  }
  // A minus sign wraps around: "-1" gives 65535 and counts as wrapped, while "-0" stays 0 and does
  // not.
  r.value = negative ? static_cast<uint16_t>(0u - value) : value;
  r.wrapped = whole > 65535 || (negative && whole != 0);
  // Counts blanks and sign along with the digits, so the caller can cut the argument at this
  // point. Without a digit it is 0, even if a sign was passed over.
  r.end = r.digits ? static_cast<size_t>(p - text) : 0;
  return r;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// "'-cr' is read as '-c'; the rest ('r') is ignored"
std::string ReadAs(const std::string& arg, size_t used) {
  return Quoted(arg) + " is read as " + Quoted(arg.substr(0, used)) + "; the rest (" + Quoted(arg.substr(used)) +
         ") is ignored: give each option on its own";
}

// The classic options, one argument each, with what they leave people to be
// told of.
class ClassicParse {
 public:
  // Keeps references into result, which must outlive this object.
  explicit ClassicParse(CommandLine& result) : s_(result.settings), warnings_(result.warnings) {}

  // Expects an argument that starts with '-'. Options apply in the order given and a later one
  // overwrites an earlier: "-c -t1" ends as a test pattern.
  void Option(const std::string& arg) {
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(arg[1])));
    // For a lone "-", arg[1] is the string's closing null and arg[2] would lie past it, hence the
    // test first.
    const char next = arg[1] != '\0' ? arg[2] : '\0';
    switch (letter) {
      case '2': Depth(2, arg); break;
      case '3': Depth(3, arg); break;
      case '4': Depth(4, arg); break;
      case 'b': s_.SourceByteRevFlag = 1; Single(arg); break;
      case 'c': s_.CompressionOperation = kOpCompress; Single(arg); break;
      case 'd':
        s_.DestinationName = arg.substr(2);
        if (s_.DestinationName.empty()) Warn(Quoted(arg) + " names no file, so the default destination is written");
        break;
      case 'i': Interpolation(arg, next); break;
      case 'q': s_.BytetoWordFlag = 1; Single(arg); break;
      case 'r': s_.RIFFFlag = kRiffDestination; Single(arg); break;
      case 's':
        s_.SourceName = arg.substr(2);
        if (s_.SourceName.empty()) Warn(Quoted(arg) + " names no file, so the default source is read");
        break;
      case 't':
        // Anything but '1' selects pattern 0, so "-t", "-t0" and "-t7" run alike, and only the
        // last of them warns.
        s_.CompressionOperation = next == '1' ? kOpTestPattern1 : kOpTestPattern0;
        if (next != '\0' && next != '0' && next != '1') {
          Warn(Quoted(arg) + " is no test pattern (-t0 or -t1); it runs as '-t0'");
        } else if (arg.size() > 3) {
          Warn(ReadAs(arg, 3));
        }
        break;
      case 'u': s_.DestinationByteRevFlag = 1; Single(arg); break;
      case 'v':
        s_.CompressionOperation = next == '1'   ? kOpDecimate22050To7200
                                  : next == '2' ? kOpDecimate22050To11025
                                  : next == '3' ? kOpDecimate44100To11025
                                                : kOpDecimate11025To7200;
        if (next != '\0' && (next < '0' || next > '3')) {
          Warn(Quoted(arg) + " is no decimation (-v0 to -v3); it runs as '-v0', 11025 Hz to 7200 Hz");
        } else if (arg.size() > 3) {
          Warn(ReadAs(arg, 3));
        }
        break;
      case 'w': s_.SBFlag = 1; Single(arg); break;
      case 'z': Rate(arg); break;
      default:
        if (arg.size() == 1) {
          Warn("a lone '-' is ignored (standard input is -s-, standard output -d-)");
        } else {
          Warn("unknown option " + Quoted(arg) + " is ignored");
        }
        break;
    }
  }

  // Call once after the last option: a later -c, -t or -v can still change whether the depth
  // matters, and a later -2 or -4 clears the note.
  void Finish() {
    // Only the codec runs at a depth.
    const bool depthCounts = s_.CompressionOperation == kOpCompress || s_.CompressionOperation == kOpDecompress;
    if (threeAfter_ != 0 && depthCounts) {
      Warn("'-3' does not undo the '-" + std::to_string(threeAfter_) + "' before it: the run uses " +
           std::to_string(threeAfter_) + " bits per sample");
    }
  }

 private:
  void Warn(std::string text) { warnings_.push_back(std::move(text)); }

  // An option of one letter: what follows it is not read.
  void Single(const std::string& arg) {
    if (arg.size() > 2) Warn(ReadAs(arg, 2));
  }

  // -3 selects nothing: it leaves the depth an earlier -2 or -4 chose.
  void Depth(int bits, const std::string& arg) {
    // "-2 -3" leaves the depth at 2 and notes 2 for Finish. In "-2 -3 -4" the -4 sets the depth
    // itself, so the note is dropped.
    if (bits != 3) {
      s_.BitsPerSample = static_cast<int16_t>(bits);
      threeAfter_ = 0;
    } else if (s_.BitsPerSample != 3) {
      threeAfter_ = s_.BitsPerSample;
    }
    Single(arg);
  }

  void Interpolation(const std::string& arg, char next) {
    const bool known = next >= '0' && next <= '4';
    // Keeps the flag within 0..4, since it serves as an index into InterpSampleRate. "-i0" is
    // accepted without a warning.
    s_.InterpFlag = known ? static_cast<int16_t>(next - '0') : 0;
    if (!known) {
      Warn(Quoted(arg) + " is no interpolation (-i1 to -i4); the run interpolates nothing");
    } else if (arg.size() > 3) {
      Warn(ReadAs(arg, 3));
    }
  }

  void Rate(const std::string& arg) {
    const RateText rate = ParseRate(arg.c_str() + 2);
    s_.SampleRate = rate.value;
    if (!rate.digits) {
      // The value is 0 here, which stands for the operation's own rate. "-z0" has the same effect
      // but is not warned about.
      Warn(Quoted(arg) + " gives no rate, so the destination declares the operation's own");
      return;
    }
    if (rate.wrapped) Warn(Quoted(arg) + " is kept to its low 16 bits: the rate is " + std::to_string(rate.value) + " Hz");
    // The 2 stands for "-z". In "-z8000Hz" end is 4, and 6 is less than the size 8, so "Hz" is
    // reported as ignored.
    if (2 + rate.end < arg.size()) Warn(ReadAs(arg, 2 + rate.end));
  }

  Settings& s_;
  std::vector<std::string>& warnings_;
  int16_t threeAfter_ = 0;  // the depth a -3 given after -2 or -4 did not undo
};

std::string Lower(std::string text) {
  // std::tolower is undefined for negative values, which a plain char may hold for non-ASCII
  // bytes, hence the cast.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A bare "--" is not long: it goes on to the classic options and is reported there as unknown.
bool IsLongOption(const std::string& arg) { return arg.size() > 2 && arg[0] == '-' && arg[1] == '-'; }

// The spellings people try for help; the classic options have no such letter.
bool AsksForHelp(const std::string& arg) {
  const std::string a = Lower(arg);
  return a == "--help" || a == "-h" || a == "-help" || a == "-?";
}

}  // namespace

bool IsDecimation(int16_t operation) {
  // Relies on the four decimation codes being consecutive, 4 to 7.
  return operation >= kOpDecimate11025To7200 && operation <= kOpDecimate44100To11025;
}

bool IsTestPattern(int16_t operation) { return operation == kOpTestPattern0 || operation == kOpTestPattern1; }

bool NamesStandardInput(const std::string& name) {
  // Compares the text alone. IsStandardInput in driver/streams.cpp also recognises a file that
  // descriptor 0 is open on.
  return name == "-" || name == "/dev/stdin" || name == "/dev/fd/0" || name == "/proc/self/fd/0";
}

bool NamesFolder(const std::string& name) {
  const std::string last = platform::SplitPath(name).base;
  return (!name.empty() && name.back() == '/') || last == "." || last == "..";
}

bool NamesStandardOutput(const std::string& name) {
  return name == "-" || name == "/dev/stdout" || name == "/dev/fd/1" || name == "/proc/self/fd/1";
}

CommandLine ParseCommandLine(int count, const char* const* arguments) {
  CommandLine result;
  Settings& s = result.settings;

  // The long options first, wherever they stand.
  for (int i = 0; i < count; ++i) {
    const std::string arg = arguments[i];
    const std::string a = Lower(arg);
    // Tested before IsLongOption, because "-h", "-help" and "-?" have a single dash and would be
    // skipped as classic options.
    if (AsksForHelp(arg)) {
      result.help = true;
    } else if (!IsLongOption(arg)) {
      continue;
    } else if (a == "--version") {
      result.version = true;
    } else if (a == "--info") {
      result.info = true;
    } else if (a == "--quiet") {
      s.Quiet = true;
    } else if (a == "--any-source") {
      s.AnySource = true;
    } else {
      result.warnings.push_back("unknown option '" + arg + "' is ignored");
    }
  }
  // Help and version win over --info, and the classic options are then never looked at.
  if (result.help || result.version) return result;
  if (result.info) {
    // Every other argument names a file, "-" standard input.
    for (int i = 0; i < count; ++i) {
      const std::string arg = arguments[i];
      // Classic options get no special treatment here: "-c" after --info is listed as a file name.
      if (!IsLongOption(arg)) result.infoFiles.push_back(arg);
    }
    return result;
  }

  ClassicParse classic(result);
  bool haveDestination = false;
  int bareSources = 0;  // bare names taken as the source so far
  for (int i = 0; i < count; ++i) {
    const std::string arg = arguments[i];
    // Ends the parse at once, so the settings keep what came before it and get no default names.
    if (arg[0] == '?') {
      result.usage = true;
      return result;
    }
    if (arg[0] != '-') {
      // The first bare name is the destination, every later one the source.
      if (!haveDestination) {
        s.DestinationName = arg;
        haveDestination = true;
        result.destinationBare = true;
      } else {
        // For "a b c", a is the destination, b the source, and c then replaces b with a warning.
        // Replacing a name given by -s does not warn, as only bare names are counted.
        if (bareSources > 0) {
          result.warnings.push_back(Quoted(arg) + " replaces " + Quoted(s.SourceName) +
                                    " as the source: a bare name after the second names the source again");
        }
        s.SourceName = arg;
        ++bareSources;
      }
      continue;
    }
    if (IsLongOption(arg)) continue;
    // haveDestination is left alone, so in "-dx y" the bare y still becomes the destination and
    // sets destinationBare again.
    if (std::tolower(static_cast<unsigned char>(arg[1])) == 'd') result.destinationBare = false;
    classic.Option(arg);
  }
  classic.Finish();
  // Checked after the loop because -b and -q may stand anywhere on the line.
  if (s.AnySource && (s.SourceByteRevFlag != 0 || s.BytetoWordFlag != 0)) {
    // A recording says itself how its samples are stored.
    result.warnings.push_back(std::string(s.SourceByteRevFlag ? "'-b'" : "'-q'") +
                              " does not apply to a source read with --any-source and is ignored");
    s.SourceByteRevFlag = 0;
    s.BytetoWordFlag = 0;
  }
  // The index stays in range: the operation starts as kOpDecompress and the parse assigns it only
  // the named codes 0 to 7.
  const OperationInfo& op = kOperations[s.CompressionOperation];
  if (s.SourceName.empty()) s.SourceName = op.defaultSource;
  if (s.DestinationName.empty()) s.DestinationName = op.defaultDestination;
  // Standard output keeps its name: it has no extension to give. So does a
  // name of a folder, which is refused when it is created.
  if ((s.RIFFFlag & kRiffDestination) && !NamesStandardOutput(s.DestinationName) &&
      !NamesFolder(s.DestinationName)) {
    // Has to follow the default names, so that a destination nobody named gets the extension too:
    // "wav", or "dat" when compressing.
    s.DestinationName = platform::ReplaceExtension(s.DestinationName, op.riffExtension);
  }
  return result;
}

// The operation must be a code from 0 to 7, as it indexes the table directly.
const char* ReportedOperationName(int16_t operation) { return kOperations[operation].name; }
