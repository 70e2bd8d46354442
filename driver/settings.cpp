#include "driver/settings.h"

#include <cctype>
#include <cstdio>

#include "driver/modetables.h"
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

const char* const UsageText[31] = {
    "\nUsage <Source File> <Destination File> -<Option> -<Options>\n\n",
    "Example command lines:\n",
    "-sxxx.xxx -r -w decompresses a test file (*.bin) to a UTF3.WAV file.\n",
    "-sxxx.xxx -b -r -w decompresses a REZ file to a UTF3.WAV file.\n",
    "-sxxx.xxx -c -r -u compresses a test file (*.spd) to a REZ RIFF UTF3.DAT.\n",
    "-sXXX.XXX -v -r -w converts a 11.025 kHz WAV file to a 7.2 kHz UTF3.WAV file.\n",
    "\nThis program supports a WAV file compression to a REZ RIFF file by using\n",
    "the two following commands.\n",
    "-sXXX.XXX -v converts a 11.025 kHz WAV file to a 7.2 kHz UTF3.VCE file.\n",
    "-sutf3.vce -c -r -u compresses a binary UTF3.VCE to a REZ RIFF UTF3.DAT.\n\n",
    "-c          Compress, default is decompress\n",
    "-t or -t0   Generate Test Pattern 0\n",
    "-t1         Generate Test Pattern 1\n",
    "-2          2 Bits per Sample\n",
    "-3          3 Bits per Sample, default\n",
    "-4          4 Bits per Sample\n",
    "-i1         Interpolate to 14.4 kHz, default is no interpolation\n",
    "-i2         Interpolate to 21.1 kHz\n",
    "-i3/-i4     Interpolate to 11.025 kHz/22.050\n",
    "-dXXX.XXX   Destination file declaration\n",
    "-sXXX.XXX   Source file declaration\n",
    "-w          Decompressed data converted to Sound Blaster format\n",
    "-r          RIFF destination file\n",
    "-b          Source data bytes in a word reversed\n",
    "-u          Destination data bytes in a word reversed\n",
    "-q          Change a byte to a word for compress and decimate only\n",
    "-v or v0    Decimate from 11.025 kHz to 7.2 kHz\n",
    "-v1         Decimate from 22.050 kHz to 7.2 kHz\n",
    "-v2         Decimate from 22.050 kHz to 11.025 kHz\n",
    "-v3         Decimate from 44.100 kHz to 11.025 kHz\n",
    "-z          Override sample rate setting for a RIFF file\n",
};

// The decimal number at the start of text, as a C conversion reads it
// (leading blanks, an optional sign, digits up to the first other character;
// 0 when there are none), kept to its low 16 bits.
uint16_t ParseRate(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  uint16_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = static_cast<uint16_t>(value * 10u + (*text - '0'));
  return negative ? static_cast<uint16_t>(0u - value) : value;
}

void ApplyOption(Settings& s, const std::string& arg) {
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(arg[1])));
  const char next = arg[1] != '\0' ? arg[2] : '\0';
  switch (letter) {
    case '2': s.BitsPerSample = 2; break;
    case '4': s.BitsPerSample = 4; break;
    case 'b': s.SourceByteRevFlag = 1; break;
    case 'c': s.CompressionOperation = kOpCompress; break;
    case 'd': s.DestinationName = arg.substr(2); break;
    case 'i': s.InterpFlag = (next >= '0' && next <= '4') ? static_cast<int16_t>(next - '0') : 0; break;
    case 'q': s.BytetoWordFlag = 1; break;
    case 'r': s.RIFFFlag = kRiffDestination; break;
    case 's': s.SourceName = arg.substr(2); break;
    case 't': s.CompressionOperation = next == '1' ? kOpTestPattern1 : kOpTestPattern0; break;
    case 'u': s.DestinationByteRevFlag = 1; break;
    case 'v':
      s.CompressionOperation = next == '1'   ? kOpDecimate22050To7200
                               : next == '2' ? kOpDecimate22050To11025
                               : next == '3' ? kOpDecimate44100To11025
                                             : kOpDecimate11025To7200;
      break;
    case 'w': s.SBFlag = 1; break;
    case 'z': s.SampleRate = ParseRate(arg.c_str() + 2); break;
    default: break;  // unknown options are ignored without a message
  }
}

const char* YesNo(int16_t flag) { return flag ? "Yes" : "No"; }

}  // namespace

bool IsDecimation(int16_t operation) {
  return operation >= kOpDecimate11025To7200 && operation <= kOpDecimate44100To11025;
}

bool IsTestPattern(int16_t operation) { return operation == kOpTestPattern0 || operation == kOpTestPattern1; }

CommandLine ParseCommandLine(int count, const char* const* arguments) {
  CommandLine result;
  Settings& s = result.settings;
  bool haveDestination = false;
  for (int i = 0; i < count; ++i) {
    const std::string arg = arguments[i];
    if (arg[0] == '?') {
      result.usage = true;
      return result;
    }
    if (arg[0] != '-') {
      // The first bare name is the destination, every later one the source.
      if (!haveDestination) {
        s.DestinationName = arg;
        haveDestination = true;
      } else {
        s.SourceName = arg;
      }
      continue;
    }
    ApplyOption(s, arg);
  }
  const OperationInfo& op = kOperations[s.CompressionOperation];
  if (s.SourceName.empty()) s.SourceName = op.defaultSource;
  if (s.DestinationName.empty()) s.DestinationName = op.defaultDestination;
  if (s.RIFFFlag & kRiffDestination) s.DestinationName = platform::ReplaceExtension(s.DestinationName, op.riffExtension);
  return result;
}

int Usage() {
  for (const char* line : UsageText) std::fputs(line, stdout);
  return 1;
}

void PrintReport(const Settings& s) {
  const int16_t op = s.CompressionOperation;
  const char* riff = " (Riff file format)";
  std::printf("\n");
  if (!IsDecimation(op)) std::printf("Bits Per Sample: %d\n", s.BitsPerSample);
  if (s.SampleRate != 0) std::printf("Sample Rate: %u\n", s.SampleRate);
  std::printf("Operation: %s\n", kOperations[op].name);
  if (!IsTestPattern(op)) std::printf("Source file: %s%s\n", s.SourceName.c_str(), (s.RIFFFlag & kRiffSource) ? riff : "");
  std::printf("Destination file: %s%s\n", s.DestinationName.c_str(), (s.RIFFFlag & kRiffDestination) ? riff : "");
  if (op != kOpCompress) {
    char StrBuf[40];
    if (s.InterpFlag != 0) {
      std::snprintf(StrBuf, sizeof StrBuf, "%u", InterpSampleRate[s.InterpFlag]);
      std::printf("Interpolation: %s\n", StrBuf);
    } else {
      std::printf("Interpolation: %s\n", "No");
    }
    std::printf("SB Conversion: %s\n", YesNo(s.SBFlag));
    if (IsDecimation(op)) {
      std::snprintf(StrBuf, sizeof StrBuf, "%u", InterpSampleRate[op - 1]);
      std::printf("Decimation: %s\n", StrBuf);
    } else {
      std::printf("Decimation: %s\n", "No");
    }
  }
  if (!IsTestPattern(op)) std::printf("Unmake SB Conversion: %s\n", YesNo(s.UnSBFlag));
  if (op == kOpCompress || IsDecimation(op)) std::printf("Change Byte to a Word: %s\n", YesNo(s.BytetoWordFlag));
  std::printf("Source Byte in a Word Reversal: %s\n", YesNo(s.SourceByteRevFlag));
  std::printf("Destination Byte in a Word Reversal: %s\n", YesNo(s.DestinationByteRevFlag));
}
