// The REZ RIFF header in memory: the header the library writes is the one
// the program writes, and the parse takes exactly the files the program
// decompresses, giving the words it decodes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/capi_fixture.h"
#include "tests/support/signals.h"
#include "tests/test_support.h"
#include "vctool/vctool.h"

namespace {

using capi_test::RoomFor;

using testing_support::Bytes;

// The 88 bytes of a 3-bit file of 1000 words at 7200 Hz, as the program
// writes them.
const Bytes kThreeBitHeader = {
    'R', 'I', 'F', 'F', 0x20, 0x08, 0, 0, 'W', 'A', 'V', 'E',                     // RIFF, 80 + 2000
    'f', 'm', 't', ' ', 59, 0, 0, 0,                                                 // format chunk, 59 bytes
    2, 0, 1, 0, 0x20, 0x1c, 0, 0, 0x8c, 0x0a, 0, 0, 1, 0, 3, 0, 0, 0,                // 2, mono, 7200, 2700, 1, 3, 0
    'H', 'A', 'L', 'V', 'E', 'R', 'O', 'N', ';', 'A', 'D', 'P', 'C', 'M', ';', '8',  // the compression text
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,       // its 41 bytes, and the pad
    0,
    'd', 'a', 't', 'a', 0xd0, 0x07, 0, 0};                                         // data, 2000 bytes

Bytes Header(int bits, size_t words, uint32_t rate) {
  Bytes h(VCTOOL_REZ_HEADER_SIZE);
  EXPECT_EQ(vctool_rez_header_write(h.data(), bits, words, rate), VCTOOL_OK);
  return h;
}

TEST(RezHeader, WritesTheProgramsBytes) {
  ASSERT_EQ(kThreeBitHeader.size(), 88u);
  EXPECT_EQ(Header(3, 1000, 7200), kThreeBitHeader);
}

TEST(RezHeader, WriteRefusesWhatNoFileHolds) {
  uint8_t h[VCTOOL_REZ_HEADER_SIZE];
  EXPECT_EQ(vctool_rez_header_write(nullptr, 3, 0, 7200), VCTOOL_ERROR_NULL);
  for (int bits : {0, 1, 5, 8, 16, -3}) EXPECT_EQ(vctool_rez_header_write(h, bits, 0, 7200), VCTOOL_ERROR_BITS);
  for (uint32_t rate : {0u, 65536u, 0xFFFFFFFFu}) EXPECT_EQ(vctool_rez_header_write(h, 3, 0, rate), VCTOOL_ERROR_RATE);
  // The RIFF size 80 + 2 words must stay within 32 bits.
  if (sizeof(size_t) > 4) {
    EXPECT_EQ(vctool_rez_header_write(h, 2, 2147483607u, 7200), VCTOOL_OK);
    EXPECT_EQ(testing_support::Le32(Bytes(h, h + 88), 4), 0xFFFFFFFEu);
    const size_t tooMany = static_cast<size_t>(2147483608u);
    EXPECT_EQ(vctool_rez_header_write(h, 2, tooMany, 7200), VCTOOL_ERROR_TOO_LARGE);
    EXPECT_EQ(vctool_rez_header_write(h, 2, SIZE_MAX, 7200), VCTOOL_ERROR_TOO_LARGE);
  }
  EXPECT_EQ(vctool_rez_header_write(h, 4, 0, 65535), VCTOOL_OK);
}

vctool_status Parse(const Bytes& file, vctool_rez_info* info) {
  return vctool_rez_header_parse(file.data(), file.size(), info);
}

Bytes WithWords(Bytes header, size_t words) {
  for (size_t i = 0; i < words; ++i) {
    header.push_back(static_cast<uint8_t>(i * 7));
    header.push_back(static_cast<uint8_t>(i >> 3));
  }
  return header;
}

TEST(RezHeader, ParseGivesWhatTheWriteDeclared) {
  for (int bits = 2; bits <= 4; ++bits) {
    for (uint32_t rate : {7200u, 8000u, 1u, 65535u}) {
      const Bytes file = WithWords(Header(bits, 999, rate), 999);
      vctool_rez_info info;
      ASSERT_EQ(Parse(file, &info), VCTOOL_OK);
      EXPECT_EQ(info.bits_per_sample, bits);
      EXPECT_EQ(info.rate, rate);
      EXPECT_EQ(info.data_offset, 88u);
      EXPECT_EQ(info.word_count, 999u);
    }
  }
  vctool_rez_info info;
  EXPECT_EQ(vctool_rez_header_parse(nullptr, 0, &info), VCTOOL_ERROR_FORMAT);
  EXPECT_EQ(vctool_rez_header_parse(nullptr, 10, &info), VCTOOL_ERROR_NULL);
  EXPECT_EQ(vctool_rez_header_parse(kThreeBitHeader.data(), 88, nullptr), VCTOOL_ERROR_NULL);
}

#ifdef VCTOOL_BIN
// Files the program is given, each a change to a valid 3-bit file of 300
// words: what the parse says must be what the program does with it.
struct Variant {
  const char* name;
  std::function<void(Bytes&)> change;
};
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

Bytes Chunk(const char* id, const Bytes& data) {
  const uint32_t size = static_cast<uint32_t>(data.size());
  Bytes c;
  for (int i = 0; i < 4; ++i) c.push_back(static_cast<uint8_t>(id[i]));
  for (int i = 0; i < 4; ++i) c.push_back(static_cast<uint8_t>(size >> (8 * i)));
  for (uint8_t v : data) c.push_back(v);
  if (size & 1) c.push_back(0);
  return c;
}

void FixRiffSize(Bytes& b) { Put32(b, 4, static_cast<uint32_t>(b.size() - 8)); }

const Variant kVariants[] = {
    {"AsWritten", [](Bytes&) {}},
    {"ListChunkBeforeFormat",
     [](Bytes& b) {
       const Bytes list = Chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 1, 0, 0, 0, 'x', 0});
       b.insert(b.begin() + 12, list.begin(), list.end());
       FixRiffSize(b);
     }},
    {"ChunkBetweenFormatAndData",
     [](Bytes& b) {
       const Bytes junk = Chunk("junk", Bytes(7, 0xAA));
       b.insert(b.begin() + 80, junk.begin(), junk.end());
       FixRiffSize(b);
     }},
    {"DataBeforeFormat",
     [](Bytes& b) {
       const Bytes data(b.begin() + 80, b.end());
       const Bytes format(b.begin() + 12, b.begin() + 80);
       Bytes out(b.begin(), b.begin() + 12);
       out.insert(out.end(), data.begin(), data.end());
       out.insert(out.end(), format.begin(), format.end());
       b = out;
     }},
    {"TrailingChunkAfterData",
     [](Bytes& b) {
       const Bytes tail = Chunk("LIST", {'I', 'N', 'F', 'O'});
       b.insert(b.end(), tail.begin(), tail.end());
       FixRiffSize(b);
     }},
    {"DataCutShort", [](Bytes& b) { b.resize(b.size() > 101 ? b.size() - 101 : 0); }},
    {"DataSizeOdd", [](Bytes& b) { Put32(b, 84, 599); }},
    {"OlderCompressionText",
     [](Bytes& b) {
       const char text[] = "Halveron ADPCM 1991;8";
       std::memset(b.data() + 38, 0, 41);
       std::memcpy(b.data() + 38, text, sizeof text - 1);
     }},
    {"UnknownCompressionText", [](Bytes& b) { b[38] = 'X'; }},
    {"CompressionTextUnterminated", [](Bytes& b) { std::memset(b.data() + 38, 'A', 41); }},
    {"Stereo", [](Bytes& b) { b[22] = 2; }},
    {"PcmCategory", [](Bytes& b) { b[20] = 1; }},
    {"OtherCategory", [](Bytes& b) { b[20] = 0x11; }},
    {"FiveBits", [](Bytes& b) { b[34] = 5; }},
    {"OneBit", [](Bytes& b) { b[34] = 1; }},
    {"TwoBits", [](Bytes& b) { b[34] = 2; }},
    {"RateZero", [](Bytes& b) { Put32(b, 24, 0); }},
    {"ShortFormatChunk", [](Bytes& b) { Put32(b, 16, 16); }},
    {"FormatChunkPastTheFile", [](Bytes& b) { Put32(b, 16, 0x7FFFFFF0); }},
    {"RiffSizeIsTheFileLength", [](Bytes& b) { Put32(b, 4, static_cast<uint32_t>(b.size())); }},
    {"RiffSizeSmall", [](Bytes& b) { Put32(b, 4, 40); }},
    {"RiffSizeZero", [](Bytes& b) { Put32(b, 4, 0); }},
    {"NotWave", [](Bytes& b) { b[8] = 'A'; }},
    {"NotRiff", [](Bytes& b) { b[0] = 'X'; }},
    {"NoDataChunk", [](Bytes& b) { b[80] = 'D'; }},
    {"HeaderOnly", [](Bytes& b) { b.resize(88); }},
    {"CutInTheFormat", [](Bytes& b) { b.resize(60); }},
};

class RezHeaderVariant : public testing::TestWithParam<Variant> {};

// The samples the library decodes from count words at file[at], as raw bytes.
Bytes Decoded(const Bytes& file, size_t at, size_t count, int bits) {
  std::vector<uint16_t> words(count);
  for (size_t i = 0; i < count; ++i) words[i] = static_cast<uint16_t>(file[at + 2 * i] | file[at + 2 * i + 1] << 8);
  vctool_decoder* d = nullptr;
  EXPECT_EQ(vctool_decoder_create(bits, &d), VCTOOL_OK);
  std::vector<int16_t> samples(RoomFor(vctool_decoder_output_room, d, count));
  size_t used = 0;
  size_t written = 0;
  EXPECT_EQ(vctool_decoder_process(d, words.data(), count, &used, samples.data(), samples.size(), &written),
            VCTOOL_OK);
  vctool_decoder_destroy(d);
  samples.resize(written);
  return testing_support::SamplesToBytes(samples);
}

// The program decompresses the file (a RIFF source is told by its content)
// when and only when the parse takes it, and decodes the words the parse
// points to.
TEST_P(RezHeaderVariant, ParseTakesWhatTheProgramDecompresses) {
  Bytes file = WithWords(Header(3, 300, 7200), 300);
  GetParam().change(file);
  testing_support::TempDir dir;
  testing_support::WriteFile(dir / "in.dat", file);
  const testing_support::RunResult run = testing_support::RunProgram(VCTOOL_BIN, {"-sin.dat", "-dout.raw"}, dir.path());
  vctool_rez_info info;
  const vctool_status status = Parse(file, &info);
  if (status != VCTOOL_OK) {
    // Refused, or taken for raw words (3 bits, the default) when it is no
    // RIFF file at all: then the whole file is decoded.
    if (run.status == 0) {
      EXPECT_EQ(testing_support::ReadFile(dir / "out.raw"), Decoded(file, 0, file.size() / 2, 3))
          << "the program took the file for an REZ RIFF file; the parse says " << vctool_status_text(status);
    }
    return;
  }
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_LE(info.data_offset + 2 * info.word_count, file.size());
  EXPECT_EQ(testing_support::ReadFile(dir / "out.raw"),
            Decoded(file, info.data_offset, info.word_count, info.bits_per_sample));
}

// The program's own REZ RIFF files, at each depth and a declared rate: the
// header is the library's, and the parse finds all the words.
TEST(RezHeader, TheProgramsFilesStartWithTheLibrarysHeader) {
  const std::vector<int16_t> speech = testing_support::SpeechLike(7200, 12000.0, 5);
  testing_support::TempDir dir;
  testing_support::WriteFile(dir / "in.raw", testing_support::SamplesToBytes(speech));
  for (const char* depth : {"-2", "-3", "-4"}) {
    for (const char* rate : {"", "-z8000"}) {
      SCOPED_TRACE(std::string(depth) + " " + rate);
      std::vector<std::string> args = {"-c", depth, "-sin.raw", "-dout.dat", "-r"};
      if (*rate != '\0') args.emplace_back(rate);
      const testing_support::RunResult run = testing_support::RunProgram(VCTOOL_BIN, args, dir.path());
      ASSERT_EQ(run.status, 0) << run.err;
      const Bytes file = testing_support::ReadFile(dir / "out.dat");
      ASSERT_GT(file.size(), 88u);
      const size_t words = (file.size() - 88) / 2;
      const Bytes head(file.begin(), file.begin() + 88);
      EXPECT_EQ(head, Header(depth[1] - '0', words, *rate != '\0' ? 8000 : 7200));
      vctool_rez_info info;
      ASSERT_EQ(Parse(file, &info), VCTOOL_OK);
      EXPECT_EQ(info.word_count, words);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RezHeader, RezHeaderVariant, testing::ValuesIn(kVariants),
                         [](const testing::TestParamInfo<Variant>& info) { return info.param.name; });
#endif

}  // namespace
