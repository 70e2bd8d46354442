// The settings report: what a run is about to do, printed on the console
// before it starts.
#include <cstdio>

#include "driver/modetables.h"
#include "driver/report.h"
#include "driver/settings.h"

namespace {

const char* YesNo(int16_t flag) { return flag ? "Yes" : "No"; }

}  // namespace

// Mixes two origins: settings show what was asked for, facts what the source declares. Lines that
// do not apply to the operation are left out.
void PrintReport(const Settings& s, const SourceFacts& facts) {
  std::FILE* out = Console();
  const int16_t op = s.CompressionOperation;
  const char* riff = " (Riff file format)";
  std::fprintf(out, "\n");
  // A depth declared by a compressed RIFF source takes the place of the one from -2 or -4.
  if (!IsDecimation(op)) std::fprintf(out, "Bits Per Sample: %d\n", CodeBits(s, facts));
  if (s.SampleRate != 0) std::fprintf(out, "Sample Rate: %u\n", s.SampleRate);
  std::fprintf(out, "Operation: %s\n", ReportedOperationName(op));
  // A test pattern has a SourceName too, filled in by default, but reads no source, so the name is
  // not shown.
  if (!IsTestPattern(op)) std::fprintf(out, "Source file: %s%s\n", s.SourceName.c_str(), facts.riff ? riff : "");
  std::fprintf(out, "Destination file: %s%s\n", s.DestinationName.c_str(), (s.RIFFFlag & kRiffDestination) ? riff : "");
  // Compression writes codes, not samples, so these output conversions are not listed for it.
  if (op != kOpCompress) {
    char StrBuf[40];
    if (s.InterpFlag != 0) {
      std::snprintf(StrBuf, sizeof StrBuf, "%u", InterpSampleRate[s.InterpFlag]);
      std::fprintf(out, "Interpolation: %s\n", StrBuf);
    } else {
      std::fprintf(out, "Interpolation: %s\n", "No");
    }
    std::fprintf(out, "SB Conversion: %s\n", YesNo(s.SBFlag));
    if (IsDecimation(op)) {
      // Decimation codes 4 to 7 pick entries 3 to 6 of the table that interpolation indexes with 1
      // to 4, so renumbering the codes would shift the rate shown.
      std::snprintf(StrBuf, sizeof StrBuf, "%u", InterpSampleRate[op - 1]);
      std::fprintf(out, "Decimation: %s\n", StrBuf);
    } else {
      std::fprintf(out, "Decimation: %s\n", "No");
    }
  }
  if (!IsTestPattern(op)) std::fprintf(out, "Unmake SB Conversion: %s\n", YesNo(facts.unsignedBytes));
  if (op == kOpCompress || IsDecimation(op)) std::fprintf(out, "Change Byte to a Word: %s\n", YesNo(s.BytetoWordFlag));
  std::fprintf(out, "Source Byte in a Word Reversal: %s\n", YesNo(s.SourceByteRevFlag));
  std::fprintf(out, "Destination Byte in a Word Reversal: %s\n", YesNo(s.DestinationByteRevFlag));
}
