#include "driver/settings.h"

#include <cctype>
#include <cstdio>

#include "driver/riffio.h"
#include "platform/path.h"

int16_t BitsPerSample = 3;
uint16_t SampleRate = 0;
int16_t CompressionOperation = kOpDecompress;
int16_t InterpFlag = 0;
int16_t SBFlag = 0;
int16_t UnSBFlag = 0;
int16_t BytetoWordFlag = 0;
int16_t SourceByteRevFlag = 0;
int16_t DestinationByteRevFlag = 0;
int16_t RIFFFlag = 0;
std::string SourceName;
std::string DestinationName;

namespace {

const char* const OperationName[8] = {
    "Decompress Source",
    "Compress Source",
    "Test Pattern 7200",
    "Test Pattern 11000",
    "Decimate 11.025 kHz Source to 7.2 kHz",
    "Decimate 22.050 kHz Source to 7.2 kHz",
    "Decimate 22.050 kHz Source to 11.025 kHz",
    "Decimate 44.100 kHz Source to 11.025 kHz",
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

bool IsDecimation(int16_t op) { return op >= kOpDecimate11025To7200 && op <= kOpDecimate44100To11025; }
bool IsTestPattern(int16_t op) { return op == kOpTestPattern0 || op == kOpTestPattern1; }

void ResetSettings() {
  BitsPerSample = 3;
  SampleRate = 0;
  CompressionOperation = kOpDecompress;
  InterpFlag = 0;
  SBFlag = 0;
  UnSBFlag = 0;
  BytetoWordFlag = 0;
  SourceByteRevFlag = 0;
  DestinationByteRevFlag = 0;
  RIFFFlag = 0;
  SourceName.clear();
  DestinationName.clear();
}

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

void ApplyOption(const char* arg) {
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(arg[1])));
  const char next = arg[1] != '\0' ? arg[2] : '\0';
  switch (letter) {
    case '2': BitsPerSample = 2; break;
    case '4': BitsPerSample = 4; break;
    case 'b': SourceByteRevFlag = 1; break;
    case 'c': CompressionOperation = kOpCompress; break;
    case 'd': DestinationName = arg + 2; break;
    case 'i': InterpFlag = (next >= '0' && next <= '4') ? static_cast<int16_t>(next - '0') : 0; break;
    case 'q': BytetoWordFlag = 1; break;
    case 'r': RIFFFlag = kRiffDestination; break;
    case 's': SourceName = arg + 2; break;
    case 't': CompressionOperation = next == '1' ? kOpTestPattern1 : kOpTestPattern0; break;
    case 'u': DestinationByteRevFlag = 1; break;
    case 'v':
      CompressionOperation = next == '1'   ? kOpDecimate22050To7200
                             : next == '2' ? kOpDecimate22050To11025
                             : next == '3' ? kOpDecimate44100To11025
                                           : kOpDecimate11025To7200;
      break;
    case 'w': SBFlag = 1; break;
    case 'z': SampleRate = ParseRate(arg + 2); break;
    default: break;  // unknown options are ignored without a message
  }
}

void FillDefaultNames() {
  const char* source = "cdout723.bin";
  const char* destination = "utf3.vce";
  if (CompressionOperation == kOpCompress) {
    source = "talmok1.spd";
    destination = "utf3.723";
  } else if (IsTestPattern(CompressionOperation)) {
    source = "utf3.vce";
  }
  if (SourceName.empty()) SourceName = source;
  if (DestinationName.empty()) DestinationName = destination;
}

const char* YesNo(int16_t flag) { return flag ? "Yes" : "No"; }

void PrintReport() {
  const int16_t op = CompressionOperation;
  const char* riff = " (Riff file format)";
  std::printf("\n");
  if (!IsDecimation(op)) std::printf("Bits Per Sample: %d\n", BitsPerSample);
  if (SampleRate != 0) std::printf("Sample Rate: %u\n", SampleRate);
  std::printf("Operation: %s\n", OperationName[op]);
  if (!IsTestPattern(op)) std::printf("Source file: %s%s\n", SourceName.c_str(), (RIFFFlag & kRiffSource) ? riff : "");
  std::printf("Destination file: %s%s\n", DestinationName.c_str(), (RIFFFlag & kRiffDestination) ? riff : "");
  if (op != kOpCompress) {
    char StrBuf[40];
    if (InterpFlag != 0) {
      std::snprintf(StrBuf, sizeof StrBuf, "%u", InterpSampleRate[InterpFlag]);
      std::printf("Interpolation: %s\n", StrBuf);
    } else {
      std::printf("Interpolation: %s\n", "No");
    }
    std::printf("SB Conversion: %s\n", YesNo(SBFlag));
    if (IsDecimation(op)) {
      std::snprintf(StrBuf, sizeof StrBuf, "%u", InterpSampleRate[op - 1]);
      std::printf("Decimation: %s\n", StrBuf);
    } else {
      std::printf("Decimation: %s\n", "No");
    }
  }
  if (!IsTestPattern(op)) std::printf("Unmake SB Conversion: %s\n", YesNo(UnSBFlag));
  if (op == kOpCompress || IsDecimation(op)) std::printf("Change Byte to a Word: %s\n", YesNo(BytetoWordFlag));
  std::printf("Source Byte in a Word Reversal: %s\n", YesNo(SourceByteRevFlag));
  std::printf("Destination Byte in a Word Reversal: %s\n", YesNo(DestinationByteRevFlag));
}

}  // namespace

int Usage() {
  for (const char* line : UsageText) std::fputs(line, stdout);
  return 1;
}

int ParseCommandLine(int count, char** arguments) {
  ResetSettings();
  bool haveDestination = false;
  for (int i = 0; i < count; ++i) {
    const char* arg = arguments[i];
    if (arg[0] == '?') return Usage();
    if (arg[0] != '-') {
      // The first bare name is the destination, every later one the source.
      if (!haveDestination) {
        DestinationName = arg;
        haveDestination = true;
      } else {
        SourceName = arg;
      }
      continue;
    }
    ApplyOption(arg);
  }
  FillDefaultNames();
  if (CheckRIFFSource() != 0) return 1;
  if (RIFFFlag & kRiffDestination) {
    DestinationName = platform::ReplaceExtension(DestinationName, CompressionOperation == kOpCompress ? "dat" : "wav");
  }
  PrintReport();
  return 0;
}
