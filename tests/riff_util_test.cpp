/*
 * Checks the helpers around the chunk calls: packing text into chunk codes, deciding whether a
 * file is a RIFF WAVE file, and printing records to standard output. The first two are driven by
 * tables of inputs and expected answers, the WAVE check also by read and close failures set in
 * files_. The printing tests pass a small function to Captured and compare the text it prints,
 * which fixes labels, signedness and line ends.
 */
#include "riff/rifutil.h"

#include <cerrno>
#include <cstring>

#include "riff/rifbfio.h"
#include "riff/rifbnav.h"
#include "riff/rifrpcm.h"
#include "tests/riff_fixture.h"

namespace {

using namespace riff_test;

// A bad flags value is reported through the return value itself, as 0xFFFF8002, so code holds
// either a packed name or that mark.
struct FourccCase {
  const char* name;
  uint16_t flags;
  uint32_t code;
};

// For "fmt" the bytes 66 6D 74 are followed by a blank, 20; with the first character lowest this
// reads 0x20746D66. On a little-endian machine the code therefore lies in memory in the order of
// the text.
TEST(Fourcc, PacksBlankPaddedCharactersFirstInLowestByte) {
  const FourccCase cases[] = {
      {"fmt", 0, 0x20746D66},         // 'f' 'm' 't' ' '
      {"data", 0, 0x61746164},
      {"wave", RIF_TOUPPER, 0x45564157},  // "WAVE"
      {"RiFf", RIF_TOUPPER, 0x46464952},
      {"a1-z", RIF_TOUPPER, 0x5A2D3141},  // only letters change
      {"", 0, 0x20202020},
      {"ab", RIF_TOUPPER, 0x20204241},
      {"abcdef", 0, 0x64636261},      // the first four only
      {"\xE9t", RIF_TOUPPER, 0x202054E9},  // bytes above 127 unsigned and unchanged
      {"data", 1, 0xFFFF8002},
      {"data", 8, 0xFFFF8002},
      {"data", 0xFFFF, 0xFFFF8002},
  };
  for (const FourccCase& c : cases) {
    EXPECT_EQ(mmioStringToFOURCC(c.name, c.flags), c.code) << '"' << c.name << "\" flags " << c.flags;
  }
}

struct RiffCheck {
  const char* name;
  Bytes file;
  uint16_t answer;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const RiffCheck& c, std::ostream* os) { *os << c.name; }

// The chunks take 24 and 12 bytes, so Wave(kBody) is 48 bytes long, the number
// RiffSizeIsFileLength puts into the size field.
const Bytes kBody = Cat({Chunk("fmt ", PcmFormat(16, 7200)), Chunk("data", Seq(4))});

// At the start of the file only the 12 header bytes count, so one byte less is refused and a wrong
// size is not. Behind a leading chunk the RIFF chunk is found only with a usable size: JUNK takes
// 8 + 5 + 1 = 14 bytes, and a size of 0 in the header at 14 gives the answer 0.
std::vector<RiffCheck> RiffChecks() {
  return {
      {"Pcm", Wave(kBody), 1},
      {"Compressed", Wave(Cat({Chunk("fmt ", riff_test::CompressedFormat(3, 7200)), Chunk("data", {})})), 1},
      {"HeaderOnly", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, 1},
      // A file that announces WAVE is one, whatever its size field says.
      {"RiffSizeZero", Wave(kBody, 0), 1},
      {"RiffSizeMax", Wave(kBody, 0xFFFFFFFF), 1},
      {"RiffSizeIsFileLength", Wave(kBody, 48), 1},
      {"BehindLeadingChunk", Cat({Chunk("JUNK", Seq(5)), Wave(kBody)}), 1},
      {"BrokenBehindLeadingChunk", Cat({Chunk("JUNK", Seq(5)), Wave(kBody, 0)}), 0},
      {"OtherForm", Form("RIFF", "AVI ", kBody), 0},
      {"BigEndianRiff", Form("RIFX", "WAVE", kBody), 0},
      {"LowerCase", Form("riff", "wave", kBody), 0},
      {"ListOfWave", Form("LIST", "WAVE", kBody), 0},
      {"Truncated", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V'}, 0},
      {"Empty", Bytes{}, 0},
      {"RawSamples", Seq(200), 0},
  };
}

class IsRiff : public riff_test::RiffTestP<RiffCheck> {};

TEST_P(IsRiff, AnswersAndLeavesNoFileOpen) {
  const RiffCheck& c = GetParam();
  EXPECT_EQ(IsRIFFile(Put("f", c.file).c_str()), c.answer);
  // The fixture's check of open handles covers every case.
}

INSTANTIATE_TEST_SUITE_P(Files, IsRiff, ::testing::ValuesIn(RiffChecks()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RiffTest, IsRIFFileFailures) {
  EXPECT_EQ(IsRIFFile(Path("missing.wav").c_str()), 0);
  EXPECT_EQ(IsRIFFile(nullptr), 0);
  EXPECT_EQ(IsRIFFile(dir_.path().c_str()), 0) << "a folder";
  const std::string path = Put("f.wav", Wave(kBody));
  files_.fail_close = true;
  EXPECT_EQ(IsRIFFile(path.c_str()), 0) << "a failed close spoils the answer";
  files_.fail_close = false;
  // Here -1 makes reads fail, the reverse of write_budget, where it lifts the limit; 0 is the
  // normal state.
  files_.reads_to_fail = -1;
  EXPECT_EQ(IsRIFFile(path.c_str()), 0);
  files_.reads_to_fail = 0;
  // One failed read is the answer: a file that could not be looked into is
  // not declared a RIFF file by a second attempt, and the error comes back.
  files_.reads_to_fail = 1;
  EXPECT_EQ(IsRIFFile(path.c_str()), 0);
  const int h = mmioOpen(path.c_str(), nullptr, RIF_OPEN_READ, 0);
  ASSERT_GT(h, 0);
  files_.reads_to_fail = 1;
  int error = 0;
  // Unlike IsRIFFile, which answers 0 for both, this call tells an unreadable file (-1 and an
  // error code) from one that is no WAVE file. The handle stays open and is closed by the caller.
  EXPECT_EQ(LookForRiffWave(h, &error), -1);
  EXPECT_EQ(error, EIO);
  EXPECT_EQ(mmioClose(h, 0), RIF_OK);
}

// The check looks at identifiers only, while opening has to enter the RIFF chunk, which a size of
// 0 prevents. No VF_CloseVoice follows, so the fixture also proves that the failed open released
// its file.
TEST_F(RiffTest, BrokenWaveIsFoundButDoesNotOpen) {
  const std::string path = Put("f.wav", Wave(kBody, 0));
  EXPECT_EQ(IsRIFFile(path.c_str()), 1);
  VoiceFile v{};
  EXPECT_EQ(VF_OpenVoice(&v, path.c_str(), 0, RIF_OPEN_READ), RIF_ERR_NOTFOUND);
}

// Takes a plain function pointer, so the lambdas passed in can't capture; that is why the records
// they print are static. The flush moves buffered text out before the capture ends.
std::string Captured(void (*print)()) {
  testing::internal::CaptureStdout();
  print();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

TEST(Printout, HexString) {
  static const unsigned char bytes[] = {0x00, 0x0A, 0xFF, 0x52};
  EXPECT_EQ(Captured([] { PrintHexStr(bytes, 4); }), "00 0A FF 52 \n");
  EXPECT_EQ(Captured([] { PrintHexStr(bytes, 1); }), "00 \n");
  EXPECT_EQ(Captured([] { PrintHexStr(bytes, 0); }), "\n");
  EXPECT_EQ(Captured([] { PrintHexStr(bytes, -3); }), "\n");
  // The count is signed, and zero or less prints just the line end, down to the smallest 16-bit
  // value.
  EXPECT_EQ(Captured([] { PrintHexStr(bytes, INT16_MIN); }), "\n");
}

TEST_F(RiffTest, SubchunkHeadOfFreshDataChunk) {
  static SubchunkHead data;
  const uint16_t h = mmioOpen(Path("f").c_str(), nullptr, RIF_OPEN_CREATE | RIF_OPEN_WRITE, 0);
  ASSERT_NE(h, 0);
  // Filler that puts the chunk header at 36 and so its data at 44, the offset expected in the
  // printout.
  ASSERT_EQ(mmioWrite(h, Seq(36).data(), 36), 36);
  data = SubchunkHead{mmioStringToFOURCC("data", 0), 0, 0, 0, 0};
  ASSERT_EQ(mmioCreateChunk(h, &data, RIF_CREATE_CHUNK), RIF_OK);
  ASSERT_EQ(mmioClose(h, 0), RIF_OK);
  EXPECT_EQ(Captured([] { PrintSubchunkHead(&data, "Data Chunk"); }),
            "Data Chunk\n"
            "----------\n"
            "Id:             64 61 74 61 \n"
            "Size:           0\n"
            "Form/List:      00 00 00 00 \n"
            "Offset to Data: 44\n"
            "Flags:          1\n"
            "\n");
}

// Size and offset must print as unsigned, as both would be negative in 32 signed bits. The
// underline is as long as the title, so an empty title leaves two empty lines.
TEST(Printout, SubchunkHeadOfRiffWithLargeValuesAndEmptyTitle) {
  static const SubchunkHead riff{0x46464952, 0xFFFFFFFE, 0x45564157, 0x80000000, 0};
  EXPECT_EQ(Captured([] { PrintSubchunkHead(&riff, ""); }),
            "\n"
            "\n"
            "Id:             52 49 46 46 \n"
            "Size:           4294967294\n"
            "Form/List:      57 41 56 45 \n"
            "Offset to Data: 2147483648\n"
            "Flags:          0\n"
            "\n");
  EXPECT_EQ(Captured([] { PrintSubchunkHead(nullptr, "x"); }), "");
}

// Derives the byte rate and the block size, rounded up to whole bytes: 4 bits give 1, 16 give 2.
// The compression text is set for PCM too, so the PCM test can show that it isn't printed.
VoiceFile Record(uint16_t category, uint16_t bits, uint32_t rate) {
  VoiceFile v{};
  v.FormatCategory = category;
  v.Channels = 1;
  v.SampleRate = rate;
  v.AvgBytesPerSec = rate * bits / 8;
  v.BlockAlignment = static_cast<uint16_t>((bits + 7) / 8);
  v.BitsPerSample = bits;
  std::strcpy(v.Compression, "HALVERON;ADPCM;8");
  return v;
}

TEST_F(RiffTest, FormatOfCreatedCompressedFile) {
  static VoiceFile v;
  v = Record(RIF_CATEGORY_ADPCM, 4, 7200);
  // Both fields are cleared to show that creating the file fills them in: 7200 * 4 / 8 = 3600
  // bytes a second and a block of 1.
  v.AvgBytesPerSec = 0;
  v.BlockAlignment = 0;
  ASSERT_EQ(VF_OpenVoice(&v, Path("f.rez").c_str(), 0, RIF_OPEN_CREATE | RIF_OPEN_READWRITE), RIF_OK);
  ASSERT_EQ(VF_CloseVoice(&v), RIF_OK);
  EXPECT_EQ(Captured([] { PrintFormatSubchunk(&v, "Format"); }),
            "Format\n"
            "------\n"
            "Format Category:    2\n"
            "No. of Channels:    1\n"
            "Sample Rate:        7200\n"
            "Avg. Bytes/Sec:     3600\n"
            "Block Alignment:    1\n"
            "No. of Bits/Sample: 4\n"
            "Silence Deletion:   0\n"
            "Compression:        HALVERON;ADPCM;8\n"
            "\n");
}

// 44100 and 88200 don't fit 16 signed bits, so a printout that narrows them would show other
// numbers.
TEST(Printout, FormatOfPcmShowsFullWidthRate) {
  static const VoiceFile v = Record(RIF_CATEGORY_PCM, 16, 44100);
  EXPECT_EQ(Captured([] { PrintFormatSubchunk(&v, "PCM"); }),
            "PCM\n"
            "---\n"
            "Format Category:    1\n"
            "No. of Channels:    1\n"
            "Sample Rate:        44100\n"
            "Avg. Bytes/Sec:     88200\n"
            "Block Alignment:    2\n"
            "No. of Bits/Sample: 16\n"
            "\n");
}

// Channels and block alignment print as signed 16-bit values, the two rates as unsigned 32-bit
// ones. An unknown category ends the printout early, without bits per sample or a closing empty
// line.
TEST(Printout, FormatOfUnknownCategoryAndSignedFields) {
  static VoiceFile v = Record(0, 16, 3000000000u);
  v.Channels = 0xFFFF;
  v.AvgBytesPerSec = 4000000000u;
  v.BlockAlignment = 0x8000;
  EXPECT_EQ(Captured([] { PrintFormatSubchunk(&v, "?"); }),
            "?\n"
            "-\n"
            "Format Category:    0\n"
            "No. of Channels:    -1\n"
            "Sample Rate:        3000000000\n"
            "Avg. Bytes/Sec:     4000000000\n"
            "Block Alignment:    -32768\n"
            "*** Unknown Format Category ***\n");
}

TEST(Printout, CompressionTextWithoutTerminatorStopsAtTheField) {
  static VoiceFile v = Record(RIF_CATEGORY_ADPCM, 3, 7200);
  // Leaves no terminating zero in the field, so the printout must stop by length, after 41
  // characters, and not run on into whatever follows.
  std::memset(v.Compression, 'A', sizeof v.Compression);
  v.SilenceDeletion = 0xFFFE;
  const std::string out = Captured([] { PrintFormatSubchunk(&v, "T"); });
  EXPECT_NE(out.find("Silence Deletion:   -2\n"), std::string::npos);
  EXPECT_NE(out.find("Compression:        " + std::string(41, 'A') + "\n\n"), std::string::npos);
}

}  // namespace
