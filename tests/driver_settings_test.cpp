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
  const CommandLine c = Parse({"-C", "-4", "-S" + source, "-d" + destination, "-R", "-z70000", "-Q", "-b", "-U"});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(FileExists(destination + ".dat"));
  EXPECT_FALSE(c.usage);
  const Settings& s = c.settings;
  EXPECT_EQ(s.CompressionOperation, kOpCompress);
  EXPECT_EQ(s.BitsPerSample, 4);
  EXPECT_EQ(s.SampleRate, 70000 % 65536);
  EXPECT_EQ(s.BytetoWordFlag, 1);
  EXPECT_EQ(s.SourceByteRevFlag, 1);
  EXPECT_EQ(s.DestinationByteRevFlag, 1);
  EXPECT_EQ(s.UnSBFlag, 0) << "only the source check sets it";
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
  EXPECT_EQ(Parse({"-i2", "-I9"}).settings.InterpFlag, 0);
  EXPECT_EQ(Parse({"-I3"}).settings.InterpFlag, 3);
  EXPECT_EQ(Parse({"-2", "-3"}).settings.BitsPerSample, 2);
}

// -z reads a decimal number as a C conversion does and keeps its low 16
// bits, so a negative number wraps.
TEST(Settings, TheRateIsTheLow16BitsOfASignedDecimal) {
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
  int16_t Settings::*const all[] = {&Settings::SourceByteRevFlag, &Settings::DestinationByteRevFlag,
                                    &Settings::SBFlag,            &Settings::BytetoWordFlag,
                                    &Settings::RIFFFlag,          &Settings::BitsPerSample,
                                    &Settings::InterpFlag,        &Settings::UnSBFlag,
                                    &Settings::CompressionOperation};
  const Settings defaults;
  for (const auto& c : cases) {
    const Settings s = Parse({c.arg}).settings;
    for (int16_t Settings::*f : all) EXPECT_EQ(s.*f, f == c.flag ? c.value : defaults.*f) << c.arg;
  }
}

TEST(Settings, AQuestionMarkStopsTheParse) {
  const CommandLine c = Parse({"-c", "?", "-t"});
  EXPECT_TRUE(c.usage);
  EXPECT_EQ(c.settings.CompressionOperation, kOpCompress) << "nothing after it is looked at";
}

// A compressed voice file of depth bits with a few words of data.
void WriteCompressedSource(const std::string& path, uint16_t bits) {
  VoiceFile v{};
  v.FormatCategory = 2;
  v.Channels = 1;
  v.SampleRate = 7200;
  v.BitsPerSample = bits;
  std::strcpy(v.Compression, "HALVERON;ADPCM;8");
  ASSERT_EQ(VF_OpenVoice(&v, path.c_str(), 0, RIF_OPEN_CREATE | RIF_OPEN_READWRITE), RIF_OK);
  ASSERT_EQ(VF_WriteVoice(&v, "abcdef", 6), 6);
  ASSERT_EQ(VF_CloseVoice(&v), RIF_OK);
}

TEST(Settings, TheSourceCheckAdoptsWhatARiffSourceDictates) {
  TempDir dir;
  const std::string path = dir / "src.rez";
  WriteCompressedSource(path, 4);
  Settings s = Parse({"-2", "-s" + path}).settings;
  VoiceSource source;
  ASSERT_EQ(CheckRIFFSource(s, source), 0);
  EXPECT_EQ(s.BitsPerSample, 4);
  EXPECT_EQ(s.RIFFFlag & kRiffSource, kRiffSource);
  // The source stays open at its data for the operation.
  ASSERT_GT(source.Handle(), 0);
  unsigned char data[8];
  EXPECT_EQ(source.ReadSource(data, 8), 6);
  EXPECT_EQ(source.CloseSource(), 0);
  EXPECT_EQ(source.Handle(), -1);

  // A raw file, and no file at all, are left for the operation.
  for (const char* name : {"raw.bin", "missing.bin"}) {
    if (std::string(name) == "raw.bin") testing_support::WriteFile(dir / name, {1, 2, 3});
    Settings raw = Parse({"-s" + (dir / name)}).settings;
    VoiceSource none;
    EXPECT_EQ(CheckRIFFSource(raw, none), 0);
    EXPECT_EQ(raw.RIFFFlag, 0);
    EXPECT_EQ(none.Handle(), -1);
  }
}

}  // namespace
