// The command line end to end: banner, usage, settings report, exit status.
#include <gtest/gtest.h>

#include "tests/e2e_support.h"

namespace {

using namespace testing_support;

// Checks what the command line alone decides: the settings report, the usage text, the exit status
// and the errors raised while opening or writing files. A table pairs arguments with the report
// they must produce, and one parameterized test runs the tool on each row in a fresh directory. In
// most rows the source does not exist, which does no harm because the report is printed before the
// source is opened. The remaining tests compare whole outputs or look for one error line, then
// inspect the directory to see what was created or left alone.
struct ReportCase {
  const char* name;
  std::vector<std::string> args;
  const char* report;
};

// Makes a failing case show its name instead of a byte dump.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }


// Rows may stop early, but what they list must match from the first character. Numbers are parsed
// loosely and cut to 16 bits: -z70000 reports 70000 - 65536 = 4464, -z-1 reports 65535, and "-z
// +8000x" still gives 8000. A rate of zero prints no rate line. For -i just the next character
// counts, so -i27 acts as -i2. The first row is complete and is reused by index in a test below,
// so it has to stay first.
const ReportCase kReportCases[] = {
    {"NoArguments", {},
     "\nBits Per Sample: 3\nOperation: Decompress Source\nSource file: cdout723.bin\nDestination file: utf3.vce\n"
     "Interpolation: No\nSB Conversion: No\nDecimation: No\nUnmake SB Conversion: No\n"
     "Source Byte in a Word Reversal: No\nDestination Byte in a Word Reversal: No\n"},
    {"CompressRiffDefaults", {"-c", "-r"},
     "\nBits Per Sample: 3\nOperation: Compress Source\nSource file: talmok1.spd\n"
     "Destination file: utf3.dat (Riff file format)\nUnmake SB Conversion: No\nChange Byte to a Word: No\n"
     "Source Byte in a Word Reversal: No\nDestination Byte in a Word Reversal: No\n"},
    {"EveryDecimateOptionInCapitals", {"-V2", "-Z11025", "-W", "-I3", "-Q", "-B", "-U", "-sIn.Raw", "-dOut"},
     "\nSample Rate: 11025\nOperation: Decimate 22.050 kHz Source to 11.025 kHz\nSource file: In.Raw\n"
     "Destination file: Out\nInterpolation: 11025\nSB Conversion: Yes\nDecimation: 22050\n"
     "Unmake SB Conversion: No\nChange Byte to a Word: Yes\nSource Byte in a Word Reversal: Yes\n"
     "Destination Byte in a Word Reversal: Yes\n"},
    {"TestPatternRiffUnderMissingFolder", {"-t1", "-i2", "-4", "-r", "-dno-such-dir/pat"},
     "\nBits Per Sample: 4\nOperation: Test Pattern 11000\nDestination file: no-such-dir/pat.wav (Riff file format)\n"
     "Interpolation: 21100\nSB Conversion: No\nDecimation: No\nSource Byte in a Word Reversal: No\n"
     "Destination Byte in a Word Reversal: No\n"},
    {"TwoBareNamesDestinationFirst", {"dest.raw", "src.raw"},
     "\nBits Per Sample: 3\nOperation: Decompress Source\nSource file: src.raw\nDestination file: dest.raw\n"},
    {"LaterBareNamesReplaceTheSource", {"d", "s1", "S2"},
     "\nBits Per Sample: 3\nOperation: Decompress Source\nSource file: S2\nDestination file: d\n"},
    {"TwoThenThreeStaysTwo", {"-2", "-3"},
     "\nBits Per Sample: 2\nOperation: Decompress Source\nSource file: cdout723.bin\nDestination file: utf3.vce\n"},
    {"FourBits", {"-4"},
     "\nBits Per Sample: 4\nOperation: Decompress Source\nSource file: cdout723.bin\nDestination file: utf3.vce\n"},
    {"RateKeepsLow16Bits", {"-z70000"},
     "\nBits Per Sample: 3\nSample Rate: 4464\nOperation: Decompress Source\nSource file: cdout723.bin\n"
     "Destination file: utf3.vce\n"},
    {"NegativeRateWraps", {"-z-1"},
     "\nBits Per Sample: 3\nSample Rate: 65535\nOperation: Decompress Source\nSource file: cdout723.bin\n"
     "Destination file: utf3.vce\n"},
    {"RateWithBlanksSignAndTrailer", {"-z  +8000x"},
     "\nBits Per Sample: 3\nSample Rate: 8000\nOperation: Decompress Source\nSource file: cdout723.bin\n"
     "Destination file: utf3.vce\n"},
    {"RateWithoutDigitsIsZero", {"-zabc"},
     "\nBits Per Sample: 3\nOperation: Decompress Source\nSource file: cdout723.bin\nDestination file: utf3.vce\n"},
    {"InterpLooksAtOneCharacter", {"-i27"},
     "\nBits Per Sample: 3\nOperation: Decompress Source\nSource file: cdout723.bin\nDestination file: utf3.vce\n"
     "Interpolation: 21100\n"},
    {"InterpOutOfRangeIsNone", {"-i5"},
     "\nBits Per Sample: 3\nOperation: Decompress Source\nSource file: cdout723.bin\nDestination file: utf3.vce\n"
     "Interpolation: No\n"},
    {"UnknownOptionsIgnored", {"-x", "-", "-3", "-Y", "-sa"},
     "\nBits Per Sample: 3\nOperation: Decompress Source\nSource file: a\nDestination file: utf3.vce\n"},
    {"LastOperationWins", {"-c", "-t", "-v1", "-sx"},
     "\nOperation: Decimate 22.050 kHz Source to 7.2 kHz\nSource file: x\nDestination file: utf3.vce\n"
     "Interpolation: No\nSB Conversion: No\nDecimation: 22050\nUnmake SB Conversion: No\n"
     "Change Byte to a Word: No\n"},
    {"DecimateDefaultAndUnknownDigit", {"-v9", "-sx"},
     "\nOperation: Decimate 11.025 kHz Source to 7.2 kHz\nSource file: x\nDestination file: utf3.vce\n"
     "Interpolation: No\nSB Conversion: No\nDecimation: 11025\n"},
    {"QuarterDecimation", {"-v3", "-sx"},
     "\nOperation: Decimate 44.100 kHz Source to 11.025 kHz\nSource file: x\nDestination file: utf3.vce\n"
     "Interpolation: No\nSB Conversion: No\nDecimation: 44100\n"},
    {"RiffRenameAddsExtension", {"-r", "-ddir.x/name", "-sx"},
     "\nBits Per Sample: 3\nOperation: Decompress Source\nSource file: x\n"
     "Destination file: dir.x/name.wav (Riff file format)\n"},
    {"RiffRenameReplacesExtensionKeepsCase", {"-c", "-r", "-dSome/Take.Raw", "-sx"},
     "\nBits Per Sample: 3\nOperation: Compress Source\nSource file: x\n"
     "Destination file: Some/Take.dat (Riff file format)\n"},
    {"RiffRenameHiddenName", {"-r", "-d.hidden", "-sx"},
     "\nBits Per Sample: 3\nOperation: Decompress Source\nSource file: x\n"
     "Destination file: .hidden.wav (Riff file format)\n"},
    {"EmptyDestinationTakesDefault", {"-d", "-sx"},
     "\nBits Per Sample: 3\nOperation: Decompress Source\nSource file: x\nDestination file: utf3.vce\n"},
};

class ReportTest : public ::testing::TestWithParam<ReportCase> {};

// The exit status is not checked, as many rows name sources that are absent and the run then ends
// in an error after its report.
TEST_P(ReportTest, PrintsExactReport) {
  TempDir dir;
  const ReportCase& c = GetParam();
  const RunResult r = RunTool(dir, c.args);
  // The comparison below cuts this text to the length of the expected one. A report that is too
  // short is left as it is by substr and so fails as a mismatch.
  const std::string report = ReportOf(r.out);
  // Cases list the report up to the line that matters; the complete ones
  // end with the byte-reversal lines.
  EXPECT_EQ(report.substr(0, std::string(c.report).size()), c.report) << r.out;
}

// The lambda supplies the test name, which GoogleTest requires to be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Cases, ReportTest, ::testing::ValuesIn(kReportCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Cli, CompleteReportOfNoArgumentsAndMissingSource) {
  TempDir dir;
  const RunResult r = RunTool(dir, {});
  // Compares all of standard output, so nothing may come between banner, report and error line.
  // Code 2 is ENOENT, for the default source cdout723.bin that the empty directory lacks.
  EXPECT_EQ(r.out, Banner(VCTOOL_BIN) + kReportCases[0].report + "Error -- Open, Module: vctool, Line: 745, Code: 2\n");
  EXPECT_EQ(r.status, 1);
  // The destination must not be created when the source cannot be opened.
  EXPECT_FALSE(FileExists(dir / "utf3.vce"));
}

// Must equal the tool's text to the last blank, because the tests below compare it whole. A change
// to the help in the program needs the same change here.
const char* const kUsage =
    "\nUsage <Destination File> <Source File> -<Option> -<Options>\n\n"
    "Example command lines:\n"
    "-sxxx.xxx -r -w decompresses a test file (*.bin) to a UTF3.WAV file.\n"
    "-sxxx.xxx -b -r -w decompresses a REZ file to a UTF3.WAV file.\n"
    "-sxxx.xxx -c -r -u compresses a test file (*.spd) to a REZ RIFF UTF3.DAT.\n"
    "-sXXX.XXX -v -r -w converts a 11.025 kHz WAV file to a 7.2 kHz UTF3.WAV file.\n"
    "\nThis program supports a WAV file compression to a REZ RIFF file by using\n"
    "the two following commands.\n"
    "-sXXX.XXX -v converts a 11.025 kHz WAV file to a 7.2 kHz UTF3.VCE file.\n"
    "-sutf3.vce -c -r -u compresses a binary UTF3.VCE to a REZ RIFF UTF3.DAT.\n\n"
    "-c          Compress, default is decompress\n"
    "-t or -t0   Generate Test Pattern 0\n"
    "-t1         Generate Test Pattern 1\n"
    "-2          2 Bits per Sample\n"
    "-3          3 Bits per Sample, default\n"
    "-4          4 Bits per Sample\n"
    "-i1         Interpolate to 14.4 kHz, default is no interpolation\n"
    "-i2         Interpolate to 21.1 kHz\n"
    "-i3/-i4     Interpolate to 11.025 kHz/22.050\n"
    "-dXXX.XXX   Destination file declaration\n"
    "-sXXX.XXX   Source file declaration\n"
    "-w          Decompressed data converted to Sound Blaster format\n"
    "-r          RIFF destination file\n"
    "-b          Source data bytes in a word reversed\n"
    "-u          Destination data bytes in a word reversed\n"
    "-q          Change a byte to a word for compress and decimate only\n"
    "-v or v0    Decimate from 11.025 kHz to 7.2 kHz\n"
    "-v1         Decimate from 22.050 kHz to 7.2 kHz\n"
    "-v2         Decimate from 22.050 kHz to 11.025 kHz\n"
    "-v3         Decimate from 44.100 kHz to 11.025 kHz\n"
    "-z          Override sample rate setting for a RIFF file\n";

// The question mark wins wherever it stands: alone, between options with text behind it, or after
// a bare name that would otherwise be the destination. Asking this way ends with status 1.
TEST(Cli, QuestionMarkPrintsUsageAnywhere) {
  TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"?"}, {"-c", "?anything", "-t"}, {"dest", "?"}}) {
    const RunResult r = RunTool(dir, args);
    EXPECT_EQ(r.out, Banner(VCTOOL_BIN) + kUsage);
    EXPECT_EQ(r.status, 1);
  }
  EXPECT_FALSE(FileExists(dir / "utf3.vce"));
}

TEST(Cli, ShortFilterBuildShowsItsVersion) {
  TempDir dir;
  // Runs a second binary, whose banner differs; the flag passed to Banner selects that form. The
  // usage text is shared by both builds.
  const RunResult r = RunProgram(VCTOOL_SHORT_BIN, {"?"}, dir.path());
  EXPECT_EQ(r.out, Banner(VCTOOL_SHORT_BIN, true) + kUsage);
}

TEST(Cli, DestinationUnderMissingFolderFailsToOpen) {
  TempDir dir;
  // Twelve bytes are two whole code groups at the default 3 bits, so the source is usable and the
  // failure comes from the destination alone.
  WriteFile(dir / "in.723", Bytes(12, 0));
  const RunResult r = RunTool(dir, {"-sin.723", "-dmissing/out.raw"});
  EXPECT_NE(r.out.find("Error -- Open, Module: vctool, Line: 539, Code: 2\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 1);
}

TEST(Cli, FullDeviceGivesWriteError) {
  TempDir dir;
  // At 3 bits these 600 bytes are 100 groups, which decode to 1600 samples or 3200 bytes, so there
  // is output to be written.
  WriteFile(dir / "in.723", Bytes(600, 0x5a));
  // On Linux /dev/full can be opened like a file but fails writes with ENOSPC, code 28. That
  // reaches the write error without filling a disk.
  const RunResult r = RunTool(dir, {"-sin.723", "-d/dev/full"});
  EXPECT_NE(r.out.find("Error -- Write, Module: vctool, Line: 583, Code: 28\n"), std::string::npos) << r.out;
  // A failed run must not print the timing line of a finished one.
  EXPECT_EQ(r.out.find("Time delta"), std::string::npos);
  EXPECT_EQ(r.status, 1);
}

TEST(Cli, SourceAndDestinationTheSameFileAreRefused) {
  TempDir dir;
  const Bytes recording(3000, 0x11);
  WriteFile(dir / "utf3.723", recording);
  WriteFile(dir / "a.723", recording);
  // Three ways to hit the same file: the default destination of -c, which is utf3.723; the same
  // name given twice; and a different spelling, ./a.723, which a comparison of the names as text
  // would miss.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-c", "-sutf3.723"},
                                               {"-sa.723", "-da.723"},
                                               {"-v", "-sa.723", "-d./a.723"}}) {
    const RunResult r = RunTool(dir, args);
    EXPECT_NE(r.out.find("Error -- Source and destination are the same file, Module: vctool, Line: 750\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.status, 1);
  }
  // Opening the destination for writing would have emptied the source, so the check has to come
  // before that. Unchanged contents prove the order.
  EXPECT_EQ(ReadFile(dir / "utf3.723"), recording);
  EXPECT_EQ(ReadFile(dir / "a.723"), recording);
}

TEST(Cli, NamesKeepTheirCase) {
  TempDir dir;
  // Six bytes are one code group at the default depth. The names also contain blanks, which have
  // to survive as part of a single argument.
  WriteFile(dir / "Take One.723", Bytes(6, 0));
  const RunResult r = RunTool(dir, {"-sTake One.723", "-dOut File.Raw"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadFile(dir / "Out File.Raw").size(), 32u);  // one group of 16 samples
}

}  // namespace
