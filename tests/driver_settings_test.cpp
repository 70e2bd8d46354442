// The command line as a pure parse into one settings value, and the RIFF
// source check as the step after it.
#include <gtest/gtest.h>


#include <cstring>
#include <string>
#include <vector>

#include "driver/settings.h"
#include "driver/voicestreams.h"
#include "riff/rifrpcm.h"
#include "tests/test_support.h"

namespace {

using testing_support::FileExists;
using testing_support::TempDir;

// Each pointer in argv leads into args, which this call owns, so the pointers hold until the parse
// has returned. No program name is put in front: element 0 is already the first argument, and an
// empty list passes a count of 0 with a pointer that may be null.
CommandLine Parse(std::vector<std::string> args) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(Settings, ParsingReadsNoFileAndPrintsNothing) {
  TempDir dir;
  const std::string source = dir / "In.WAV";
  const std::string destination = dir / "Out";
  ::testing::internal::CaptureStdout();
  // Capital and small letters are mixed so that the option letters are shown to ignore case while
  // the two names keep theirs. The destination has no extension, so -R together with -C makes it
  // end in .dat.
  const CommandLine c = Parse({"-C", "-4", "-S" + source, "-d" + destination, "-R", "-z70000", "-Q", "-b", "-U"});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // The check is on the name after the extension was added, since that is the file a run would
  // create.
  EXPECT_FALSE(FileExists(destination + ".dat"));
  EXPECT_FALSE(c.usage);
  const Settings& s = c.settings;
  EXPECT_EQ(s.CompressionOperation, kOpCompress);
  EXPECT_EQ(s.BitsPerSample, 4);
  // 70000 - 65536 = 4464, the part that fits the 16-bit rate.
  EXPECT_EQ(s.SampleRate, 70000 % 65536);
  EXPECT_EQ(s.BytetoWordFlag, 1);
  EXPECT_EQ(s.SourceByteRevFlag, 1);
  EXPECT_EQ(s.DestinationByteRevFlag, 1);
  EXPECT_EQ(s.RIFFFlag, kRiffDestination) << "the source is not looked at";
  EXPECT_EQ(s.SourceName, source) << "names keep their case";
  EXPECT_EQ(s.DestinationName, destination + ".dat");
}

TEST(Settings, DefaultsNamesAndTheLastWord) {
  struct Case {
    std::vector<std::string> args;
    int16_t operation;
    const char* source;
    const char* destination;
  };
  // An extension follows from the operation and -r together: plain compression gives .723,
  // compression with -r gives .dat, and the other operations with -r give .wav. In the -v3 -c -V2
  // row the last operation named wins. Of three bare names the first becomes the destination and
  // the last the source. In the last row -r comes after -dout and still extends it, so the order
  // of those two does not matter.
  const Case cases[] = {
      {{}, kOpDecompress, "cdout723.bin", "utf3.vce"},
      {{"-c"}, kOpCompress, "talmok1.spd", "utf3.723"},
      {{"-c", "-r"}, kOpCompress, "talmok1.spd", "utf3.dat"},
      {{"-t1", "-r"}, kOpTestPattern1, "utf3.vce", "utf3.wav"},
      {{"-tx"}, kOpTestPattern0, "utf3.vce", "utf3.vce"},
      {{"-v9"}, kOpDecimate11025To7200, "cdout723.bin", "utf3.vce"},
      {{"-v3", "-c", "-V2"}, kOpDecimate22050To11025, "cdout723.bin", "utf3.vce"},
      {{"first", "second", "third"}, kOpDecompress, "third", "first"},
      {{"-dout", "-r", "-sa.b"}, kOpDecompress, "a.b", "out.wav"},
  };
  for (const Case& c : cases) {
    const Settings s = Parse(c.args).settings;
    EXPECT_EQ(s.CompressionOperation, c.operation) << c.destination;
    EXPECT_EQ(s.SourceName, c.source);
    EXPECT_EQ(s.DestinationName, c.destination);
  }
  // A digit outside 1 to 4 does not leave the earlier choice standing: -I9 puts the flag back to 0
  // after -i2 had set it.
  EXPECT_EQ(Parse({"-i2", "-I9"}).settings.InterpFlag, 0);
  EXPECT_EQ(Parse({"-I3"}).settings.InterpFlag, 3);
  EXPECT_EQ(Parse({"-2", "-3"}).settings.BitsPerSample, 2);
}

// -z reads a decimal number as a C conversion does and keeps its low 16
// bits, so a negative number wraps.
TEST(Settings, TheRateIsTheLow16BitsOfASignedDecimal) {
  // Leading blanks and one sign are accepted, and reading stops at the first character that is no
  // digit, so "-z 12 34" gives 12 and a second sign gives 0. A negative value is taken modulo
  // 65536: -7200 becomes 65536 - 7200 = 58336, and -65535 becomes 1.
  const struct {
    const char* arg;
    uint16_t rate;
  } cases[] = {
      {"-z11025", 11025}, {"-z-1", 65535},     {"-z-7200", 58336}, {"-z+8000", 8000},  {"-z  -100x", 65436},
      {"-z\t22050", 22050}, {"-z70000", 4464}, {"-z65536", 0},     {"-z-65535", 1},    {"-z-65536", 0},
      {"-z", 0},          {"-zabc", 0},        {"-z-", 0},         {"-z--5", 0},       {"-z+-5", 0},
      {"-z 12 34", 12},   {"-Z-2", 65534},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse({c.arg}).settings.SampleRate, c.rate) << c.arg;
}

// Each option letter sets its own setting and no other.
TEST(Settings, EachFlagOptionSetsItsOwnFlag) {
  // Each row names the member its option must change and the value it must get. A new flag option
  // needs a row here, and its member must also be in the list below to be watched for side
  // effects.
  const struct {
    const char* arg;
    int16_t Settings::*flag;
    int16_t value;
  } cases[] = {
      {"-b", &Settings::SourceByteRevFlag, 1},      {"-u", &Settings::DestinationByteRevFlag, 1},
      {"-w", &Settings::SBFlag, 1},                 {"-q", &Settings::BytetoWordFlag, 1},
      {"-r", &Settings::RIFFFlag, kRiffDestination}, {"-2", &Settings::BitsPerSample, 2},
      {"-4", &Settings::BitsPerSample, 4},          {"-i4", &Settings::InterpFlag, 4},
  };
  // CompressionOperation has no row of its own above; it is listed so that a flag option that
  // changed the operation would fail.
  int16_t Settings::*const all[] = {&Settings::SourceByteRevFlag, &Settings::DestinationByteRevFlag,
                                    &Settings::SBFlag,            &Settings::BytetoWordFlag,
                                    &Settings::RIFFFlag,          &Settings::BitsPerSample,
                                    &Settings::InterpFlag,        &Settings::CompressionOperation};
  // Untouched members are compared with a default-constructed value instead of literals, so a
  // changed default does not break this test.
  const Settings defaults;
  for (const auto& c : cases) {
    const Settings s = Parse({c.arg}).settings;
    for (int16_t Settings::*f : all) EXPECT_EQ(s.*f, f == c.flag ? c.value : defaults.*f) << c.arg;
  }
}

// The stop concerns the classic options only: a --help after the question mark is still found, as
// the long option test below shows.
TEST(Settings, AQuestionMarkStopsTheParse) {
  const CommandLine c = Parse({"-c", "?", "-t"});
  EXPECT_TRUE(c.usage);
  EXPECT_EQ(c.settings.CompressionOperation, kOpCompress) << "nothing after it is looked at";
}

TEST(Settings, MistakesAreNamedWithoutChangingTheSettings) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> warnings;
  };
  // The whole list must match, in number, text and order, and an empty list means that no warning
  // may appear. A digit out of range (-v5) and surplus text after a valid option (-v1x) are
  // different mistakes with different wording. The -2 -3 -4 row is silent because the final -4
  // settles the depth, while -2 -3 warns because the -3 has no effect.
  const Case cases[] = {
      {{"-c", "-r", "-sa", "-da", "-2", "-i3", "-t1", "-v2", "-z8000", "-b", "-q", "-u", "-w", "-4"}, {}},
      {{"-x"}, {"unknown option '-x' is ignored"}},
      {{"-5"}, {"unknown option '-5' is ignored"}},
      {{"--frobnicate"}, {"unknown option '--frobnicate' is ignored"}},
      {{"-"}, {"a lone '-' is ignored (standard input is -s-, standard output -d-)"}},
      {{"-cr"}, {"'-cr' is read as '-c'; the rest ('r') is ignored: give each option on its own"}},
      {{"-Wq"}, {"'-Wq' is read as '-W'; the rest ('q') is ignored: give each option on its own"}},
      {{"-i27"}, {"'-i27' is read as '-i2'; the rest ('7') is ignored: give each option on its own"}},
      {{"-v1x"}, {"'-v1x' is read as '-v1'; the rest ('x') is ignored: give each option on its own"}},
      {{"-v5"}, {"'-v5' is no decimation (-v0 to -v3); it runs as '-v0', 11025 Hz to 7200 Hz"}},
      {{"-i5"}, {"'-i5' is no interpolation (-i1 to -i4); the run interpolates nothing"}},
      {{"-i"}, {"'-i' is no interpolation (-i1 to -i4); the run interpolates nothing"}},
      {{"-tx"}, {"'-tx' is no test pattern (-t0 or -t1); it runs as '-t0'"}},
      {{"-zabc"}, {"'-zabc' gives no rate, so the destination declares the operation's own"}},
      {{"-z70000"}, {"'-z70000' is kept to its low 16 bits: the rate is 4464 Hz"}},
      {{"-z-1"}, {"'-z-1' is kept to its low 16 bits: the rate is 65535 Hz"}},
      {{"-z 8000x"}, {"'-z 8000x' is read as '-z 8000'; the rest ('x') is ignored: give each option on its own"}},
      {{"-d"}, {"'-d' names no file, so the default destination is written"}},
      {{"-s"}, {"'-s' names no file, so the default source is read"}},
      {{"-2", "-3"}, {"'-3' does not undo the '-2' before it: the run uses 2 bits per sample"}},
      {{"-c", "-4", "-3"}, {"'-3' does not undo the '-4' before it: the run uses 4 bits per sample"}},
      {{"-3", "-2"}, {}},
      {{"-2", "-3", "-4"}, {}},
      {{"-v", "-2", "-3"}, {}},  // no codec runs
      {{"-c", "--any-source", "-b"}, {"'-b' does not apply to a source read with --any-source and is ignored"}},
      {{"-x", "-cr"},
       {"unknown option '-x' is ignored", "'-cr' is read as '-c'; the rest ('r') is ignored: give each option on its own"}},
  };
  // The failure message reads the first argument, so a row must have at least one.
  for (const Case& c : cases) {
    const CommandLine line = Parse(c.args);
    EXPECT_EQ(line.warnings, c.warnings) << c.args[0];
  }
  // The settings are the classic parse's.
  EXPECT_EQ(Parse({"-cr"}).settings.RIFFFlag, 0);
  EXPECT_EQ(Parse({"-v5"}).settings.CompressionOperation, kOpDecimate11025To7200);
  EXPECT_EQ(Parse({"-2", "-3"}).settings.BitsPerSample, 2);
  EXPECT_EQ(Parse({"-z70000"}).settings.SampleRate, 4464);
  // Both flags stay 0 with --any-source, although -b and -q each set theirs when given alone.
  EXPECT_EQ(Parse({"-c", "--any-source", "-b", "-q"}).settings.SourceByteRevFlag, 0);
  EXPECT_EQ(Parse({"-c", "--any-source", "-b", "-q"}).settings.BytetoWordFlag, 0);
}

// Long options ignore case as well, and --help is honoured even behind a question mark that ends
// the classic parse.
TEST(Settings, LongOptionsCountAnywhereAndTheClassicOptionsPassThemOver) {
  EXPECT_TRUE(Parse({"-c", "--HELP"}).help);
  EXPECT_TRUE(Parse({"-h"}).help);
  EXPECT_TRUE(Parse({"-?"}).help);
  EXPECT_TRUE(Parse({"?", "--help"}).help) << "help wins over the usage stop";
  EXPECT_TRUE(Parse({"-sx", "--version"}).version);
  const CommandLine quiet = Parse({"-c", "--quiet", "-sx"});
  EXPECT_TRUE(quiet.settings.Quiet);
  EXPECT_TRUE(quiet.warnings.empty());
  EXPECT_EQ(quiet.settings.CompressionOperation, kOpCompress);
  EXPECT_TRUE(Parse({"--any-source", "-c"}).settings.AnySource);
  // --info takes every other argument as a file.
  const CommandLine info = Parse({"a.wav", "--info", "-", "b.dat"});
  // Files are collected from both sides of --info in the order given, and a lone dash counts as a
  // file here instead of drawing the warning it gets elsewhere.
  EXPECT_TRUE(info.info);
  EXPECT_EQ(info.infoFiles, (std::vector<std::string>{"a.wav", "-", "b.dat"}));
}

TEST(Settings, StandardOutputKeepsItsNameUnderRiff) {
  // Neither name has an extension, so the rule that adds .wav or .dat under -r would otherwise
  // turn standard output into an ordinary file.
  EXPECT_EQ(Parse({"-d-", "-r"}).settings.DestinationName, "-");
  EXPECT_EQ(Parse({"-c", "-d/dev/stdout", "-r"}).settings.DestinationName, "/dev/stdout");
  EXPECT_EQ(Parse({"-s-", "-d-"}).settings.SourceName, "-");
  EXPECT_TRUE(NamesStandardInput("/dev/stdin"));
  EXPECT_FALSE(NamesStandardInput("/dev/stdout"));
  EXPECT_TRUE(NamesStandardOutput("/dev/fd/1"));
}

// A compressed voice file of depth bits with a few words of data.
void WriteCompressedSource(const std::string& path, uint16_t bits) {
  // The ASSERT macros below return from this helper alone; a caller goes on after a failure here
  // and meets it again when it reads the file.
  VoiceFile v{};
  v.FormatCategory = 2;
  v.Channels = 1;
  v.SampleRate = 7200;
  v.BitsPerSample = bits;
  std::strcpy(v.Compression, "HALVERON;ADPCM;8");
  ASSERT_EQ(VF_OpenVoice(&v, path.c_str(), 0, RIF_OPEN_CREATE | RIF_OPEN_READWRITE), RIF_OK);
  // These six bytes are the length of 6 and the read count of 6 that the source check test
  // expects.
  ASSERT_EQ(VF_WriteVoice(&v, "abcdef", 6), 6);
  ASSERT_EQ(VF_CloseVoice(&v), RIF_OK);
}

TEST(Settings, TheSourceCheckGivesWhatARiffSourceDictates) {
  TempDir dir;
  const std::string path = dir / "src.rez";
  WriteCompressedSource(path, 4);
  // The command line says 2 bits and the file says 4, so the test can tell which one decides:
  // CodeBits must follow the file.
  const Settings s = Parse({"-2", "-s" + path}).settings;
  const Settings before = s;
  VoiceSource source;
  RawSource raw(s.SourceName);
  // The check does not write its findings into the settings but returns them as facts, and it
  // leaves the file open in the voice source.
  const std::optional<SourceFacts> facts = CheckRIFFSource(s, source, raw);
  ASSERT_TRUE(facts.has_value());
  EXPECT_TRUE(facts->riff);
  EXPECT_EQ(facts->bitsPerSample, 4);
  EXPECT_EQ(CodeBits(s, *facts), 4);
  EXPECT_EQ(facts->rate, 7200u);
  EXPECT_EQ(facts->length, 6u);
  EXPECT_EQ(s.BitsPerSample, before.BitsPerSample) << "the settings stay as parsed";
  EXPECT_EQ(raw.Handle(), -1) << "the one open handle went on to the voice source";
  // The source stays open at its data for the operation.
  ASSERT_GT(source.Handle(), 0);
  unsigned char data[8];
  // Eight bytes are asked for and six exist, so the read must stop at the end of the data with a
  // short count.
  EXPECT_EQ(source.ReadSource(data, 8).count, 6u);
  EXPECT_EQ(source.CloseSource(), 0);
  EXPECT_EQ(source.Handle(), -1);

  // A raw file, and no file at all, are left for the operation.
  for (const char* name : {"raw.bin", "missing.bin"}) {
    // Only raw.bin is created. The missing file must give the same result, a value with riff
    // false, because the check does not treat a failed open as its own error.
    if (std::string(name) == "raw.bin") testing_support::WriteFile(dir / name, {1, 2, 3});
    const Settings plain = Parse({"-s" + (dir / name)}).settings;
    VoiceSource none;
    // A new raw source is made for each name, separate from the one above whose handle was given
    // away.
    RawSource raw(plain.SourceName);
    const std::optional<SourceFacts> rawFacts = CheckRIFFSource(plain, none, raw);
    ASSERT_TRUE(rawFacts.has_value());
    EXPECT_FALSE(rawFacts->riff);
    EXPECT_EQ(none.Handle(), -1);
  }
}

}  // namespace
