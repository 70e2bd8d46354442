// The help text and the long options, as --help and a wrong command line
// show them.
#include <cstdio>

#include "driver/settings.h"

namespace {

const char* const UsageText[31] = {
    "\nUsage <Destination File> <Source File> -<Option> -<Options>\n\n",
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

// The long options, as --help lists them.
const char* const LongOptionsText[] = {
    "\nLong options, and the standard streams:\n",
    "--help, -h    Print this text and exit\n",
    "--version     Print the version banner and exit\n",
    "--info FILE.. Show how each file looks to this program; writes nothing\n",
    "--quiet       Leave out the banner, the settings report and the timing line\n",
    "--any-source  With -c: compress any recording (WAV of any kind, FLAC, Ogg...;\n",
    "              any rate, any channels), mixed to mono and resampled to 7.2 kHz\n",
    "-s- / -d-     Read standard input / write standard output\n",
    "\nThe first bare name is the destination, a second one the source.\n",
    "Warnings and explanations go to standard error.\n",
};

// The decimal number at the start of text, as a C conversion reads it
// (leading blanks, an optional sign, digits up to the first other character;
// 0 when there are none), kept to its low 16 bits.

}  // namespace

int Usage(std::FILE* stream) {
  for (const char* line : UsageText) std::fputs(line, stream);
  return 1;
}

void PrintLongOptions(std::FILE* stream) {
  for (const char* line : LongOptionsText) std::fputs(line, stream);
}
