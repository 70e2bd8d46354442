#include "riff/rifrpcm.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/bufferedfile.h"
#include "riff/rifbfio.h"
#include "riff/rifutil.h"
#include "tests/riff_fixture.h"

namespace {

using namespace riff_test;
using testing_support::FileCall;
using testing_support::Le16;
using testing_support::Le32;
using testing_support::ReadFile;

VoiceFile NewVoice(uint16_t category, uint16_t bits, uint32_t rate, uint16_t channels = 1) {
  VoiceFile v{};
  v.FormatCategory = category;
  v.BitsPerSample = bits;
  v.SampleRate = rate;
  v.Channels = channels;
  v.SilenceDeletion = 0;
  std::strcpy(v.Compression, "HALVERON;ADPCM;8");
  // Stale derived fields must be replaced, not written.
  v.AvgBytesPerSec = 0xDEADBEEF;
  v.BlockAlignment = 0xBEEF;
  return v;
}

// Reads everything VF_ReadVoice hands out, in pieces of `piece` bytes.
Bytes ReadAll(VoiceFile* v, size_t piece = 1000) {
  Bytes out;
  Bytes buf(piece);
  for (;;) {
    const size_t n = VF_ReadVoice(v, buf.data(), piece);
    if (n == 0) break;
    out.insert(out.end(), buf.begin(), buf.begin() + n);
  }
  return out;
}

constexpr uint16_t kCreate = RIF_OPEN_CREATE | RIF_OPEN_READWRITE;

class Voice : public RiffTest {
 protected:
  // Creates a file, writes the data in one go and closes it.
  Bytes Make(VoiceFile v, const Bytes& data) {
    const std::string path = Path("made.wav");
    EXPECT_EQ(VF_OpenVoice(&v, path.c_str(), 0, kCreate), RIF_OK);
    if (!data.empty()) {
      EXPECT_EQ(VF_WriteVoice(&v, data.data(), data.size()), data.size());
    }
    EXPECT_EQ(VF_CloseVoice(&v), RIF_OK);
    made_ = v;
    return ReadFile(path);
  }
  VoiceFile made_{};
};

TEST_F(Voice, CompressedFileClosedAtOnceHas88ByteHeader) {
  const Bytes f = Make(NewVoice(RIF_CATEGORY_ADPCM, 3, 7200), {});
  ASSERT_EQ(f.size(), 88u);
  // The common fields, a pad word and the 41-byte compression text.
  const uint8_t fields[18] = {2, 0, 1, 0, 0x20, 0x1C, 0, 0, 0x8C, 0x0A, 0, 0, 1, 0, 3, 0, 0, 0};
  Bytes fmt(59, 0);
  std::memcpy(fmt.data(), fields, sizeof fields);
  std::memcpy(fmt.data() + sizeof fields, "HALVERON;ADPCM;8", 16);
  const Bytes want = Cat({ForgedChunk("RIFF", 80, {'W', 'A', 'V', 'E'}), ForgedChunk("fmt ", 59, fmt), Bytes{0},
                          ForgedChunk("data", 0)});
  EXPECT_EQ(f, want);
  EXPECT_EQ(Le32(f, 28), 2700u);
  EXPECT_EQ(Le16(f, 32), 1);
  EXPECT_EQ(f[79], 0);
  EXPECT_EQ(made_.AvgBytesPerSec, 2700u);
  EXPECT_EQ(made_.BlockAlignment, 1);
  EXPECT_EQ(made_.Data.OffsetToData, 88u);
}

TEST_F(Voice, PcmFileOf1000BytesAt22050Hz) {
  const Bytes data = Seq(1000);
  const Bytes f = Make(NewVoice(RIF_CATEGORY_PCM, 16, 22050), data);
  ASSERT_EQ(f.size(), 1044u);
  EXPECT_EQ(Le32(f, 4), 1036u);
  EXPECT_EQ(Le32(f, 16), 16u);
  EXPECT_EQ(Le16(f, 20), 1);
  EXPECT_EQ(Le32(f, 24), 22050u);
  EXPECT_EQ(Le32(f, 28), 44100u);
  EXPECT_EQ(Le16(f, 32), 2);
  EXPECT_EQ(Le16(f, 34), 16);
  // The compression text never reaches a PCM file.
  EXPECT_EQ(Bytes(f.begin() + 36, f.begin() + 40), (Bytes{'d', 'a', 't', 'a'}));
  EXPECT_EQ(Le32(f, 40), 1000u);
  EXPECT_EQ(Bytes(f.begin() + 44, f.end()), data);
}

TEST_F(Voice, OddDataGetsPadByte) {
  const Bytes f = Make(NewVoice(RIF_CATEGORY_PCM, 8, 7200), Seq(7, 0x80));
  ASSERT_EQ(f.size(), 52u);
  EXPECT_EQ(Le32(f, 4), 44u);
  EXPECT_EQ(Le32(f, 40), 7u);
  EXPECT_EQ(f[51], 0);
  EXPECT_EQ(Wave(Cat({Chunk("fmt ", PcmFormat(8, 7200)), Chunk("data", Seq(7, 0x80))})), f);
}

TEST_F(Voice, ManyWritesMakeOneDataChunk) {
  VoiceFile v = NewVoice(RIF_CATEGORY_ADPCM, 4, 7200);
  const std::string path = Path("w.rez");
  ASSERT_EQ(VF_OpenVoice(&v, path.c_str(), 0, kCreate), RIF_OK);
  const Bytes data = Seq(301);
  for (size_t at = 0; at < data.size(); at += 43) {
    const uint16_t n = static_cast<uint16_t>(std::min<size_t>(43, data.size() - at));
    ASSERT_EQ(VF_WriteVoice(&v, data.data() + at, n), n);
  }
  ASSERT_EQ(VF_CloseVoice(&v), RIF_OK);
  const Bytes f = ReadFile(path);
  EXPECT_EQ(f, Wave(Cat({Chunk("fmt ", CompressedFormat(4, 7200)), Chunk("data", data)})));
  EXPECT_EQ(Le32(f, 4), f.size() - 8);
}

struct DerivedCase {
  uint16_t category, bits;
  uint32_t rate;
  uint16_t channels;
  uint32_t avg;
  uint16_t align;
};

TEST_F(Voice, DerivedFieldsFollowRateBitsAndChannels) {
  const DerivedCase cases[] = {
      {2, 2, 7200, 1, 1800, 1},   {2, 3, 7200, 1, 2700, 1},   {2, 4, 7200, 1, 3600, 1},
      {1, 16, 7200, 1, 14400, 2}, {1, 8, 7200, 1, 7200, 1},   {1, 16, 44100, 1, 88200, 2},
      // Channels widen the frame but, as written, not the byte rate.
      {1, 16, 7200, 2, 14400, 4}, {1, 12, 8000, 3, 12000, 6},
      // The product wraps in 32 bits rather than failing.
      {1, 16, 0x20000000, 1, 0, 2},
  };
  for (const DerivedCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.category << "/" << c.bits << "/" << c.rate << "/" << c.channels);
    const Bytes f = Make(NewVoice(c.category, c.bits, c.rate, c.channels), {});
    EXPECT_EQ(made_.AvgBytesPerSec, c.avg);
    EXPECT_EQ(made_.BlockAlignment, c.align);
    ASSERT_GE(f.size(), 36u);
    EXPECT_EQ(Le32(f, 28), c.avg);
    EXPECT_EQ(Le16(f, 32), c.align);
    EXPECT_EQ(Le32(f, 16), c.category == 1 ? 16u : 59u);
  }
}

TEST_F(Voice, CreateFailures) {
  const testing_support::Unbuffered unbuffered;  // each call meets the failure set up for it
  VoiceFile v = NewVoice(3, 16, 7200);
  const std::string path = Path("bad.wav");
  EXPECT_EQ(VF_OpenVoice(&v, path.c_str(), 0, kCreate), RIF_ERR_UNSUPPORTED);
  // What was written before the refusal stays: both headers with size 0.
  EXPECT_EQ(ReadFile(path), Cat({ForgedChunk("RIFF", 0, {'W', 'A', 'V', 'E'}), ForgedChunk("fmt ", 0)}));

  v = NewVoice(1, 16, 7200);
  EXPECT_EQ(VF_OpenVoice(&v, nullptr, 0, kCreate), RIF_ERR_BADPARAM);
  EXPECT_EQ(VF_OpenVoice(nullptr, path.c_str(), 0, kCreate), RIF_ERR_BADPARAM);
  EXPECT_EQ(VF_OpenVoice(&v, Path("no/such/dir.wav").c_str(), 0, kCreate), RIF_ERR_OPEN);
  EXPECT_EQ(VF_OpenVoice(&v, path.c_str(), 0, kCreate | RIF_OPEN_EXCLUSIVE), RIF_ERR_OPEN);
  EXPECT_EQ(v.Handle, 0) << "never opened";

  // Read access cannot write the header.
  EXPECT_EQ(VF_OpenVoice(&v, Path("ro.wav").c_str(), 0, RIF_OPEN_CREATE | RIF_OPEN_READ), RIF_ERR_WRITE);

  const struct {
    int64_t budget;
    uint16_t status;
  } writes[] = {{0, RIF_ERR_WRITE}, {15, RIF_ERR_WRITE}, {25, RIF_ERR_FMTWRITE}, {35, RIF_ERR_FMTWRITE},
                {37, RIF_ERR_WRITE}, {42, RIF_ERR_WRITE}};
  for (const auto& w : writes) {
    files_.write_budget = w.budget;
    EXPECT_EQ(VF_OpenVoice(&v, path.c_str(), 0, kCreate), w.status) << "budget " << w.budget;
    files_.write_budget = -1;
  }
  files_.seeks_left = 0;
  EXPECT_EQ(VF_OpenVoice(&v, path.c_str(), 0, kCreate), RIF_ERR_SEEK);
  files_.seeks_left = -1;
  // The fixture checks that each failure closed its file.
}

TEST_F(Voice, TheHeaderGoesOutAtTheOpenInOneWrite) {
  VoiceFile v = NewVoice(RIF_CATEGORY_ADPCM, 3, 7200);
  const std::string path = Path("h.rez");
  ASSERT_EQ(VF_OpenVoice(&v, path.c_str(), 0, kCreate), RIF_OK);
  EXPECT_EQ(files_.calls(FileCall::kWrite), 1);
  EXPECT_EQ(ReadFile(path).size(), 88u);
  ASSERT_EQ(VF_WriteVoice(&v, "abcdef", 6), 6);
  EXPECT_EQ(files_.calls(FileCall::kWrite), 1) << "samples wait in the buffer";
  ASSERT_EQ(VF_CloseVoice(&v), RIF_OK);
  EXPECT_EQ(ReadFile(path), Wave(Cat({Chunk("fmt ", CompressedFormat(3, 7200)), Chunk("data", Seq(6, 'a'))})));

  // A device that cannot take the whole header refuses the open; what it
  // took stays.
  files_.write_budget = 30;
  EXPECT_EQ(VF_OpenVoice(&v, path.c_str(), 0, kCreate), RIF_ERR_WRITE);
  files_.write_budget = -1;
  EXPECT_EQ(ReadFile(path).size(), 30u);
}

TEST_F(Voice, SamplesThatCannotGoOutLeaveSizesOfWhatDid) {
  VoiceFile v = NewVoice(RIF_CATEGORY_PCM, 16, 7200);
  const std::string path = Path("c.wav");
  ASSERT_EQ(VF_OpenVoice(&v, path.c_str(), 0, kCreate), RIF_OK);
  const Bytes data = Seq(3000);
  ASSERT_EQ(VF_WriteVoice(&v, data.data(), 3000), 3000);
  // 956 of the samples' bytes reach the file behind its header, the rest
  // are lost; what is written next follows them.
  files_.write_budget = 956;
  EXPECT_EQ(mmioFlush(v.Handle, 0), RIF_ERR_WRITE);
  files_.write_budget = -1;
  ASSERT_EQ(VF_WriteVoice(&v, "xy", 2), 2);
  EXPECT_EQ(VF_CloseVoice(&v), RIF_OK);
  const Bytes f = ReadFile(path);
  EXPECT_EQ(f.size(), 1002u);
  EXPECT_EQ(Le32(f, 40), 958u);
  EXPECT_EQ(Le32(f, 4), f.size() - 8);
  EXPECT_EQ(Bytes(f.begin() + 44, f.begin() + 1000), Bytes(data.begin(), data.begin() + 956));

  // The close makes the same flush and says when it failed.
  ASSERT_EQ(VF_OpenVoice(&v, path.c_str(), 0, kCreate), RIF_OK);
  ASSERT_EQ(VF_WriteVoice(&v, data.data(), 3000), 3000);
  files_.write_budget = 0;
  EXPECT_EQ(VF_CloseVoice(&v), RIF_ERR_WRITE);
  files_.write_budget = -1;
  EXPECT_EQ(ReadFile(path).size(), 44u);
}

struct ReadCase {
  const char* name;
  Bytes file;
  uint16_t status;
  uint16_t category = 0;
  uint16_t bits = 0;
  uint32_t rate = 0;
  Bytes data = {};  // everything VF_ReadVoice hands out
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

const Bytes kPcm16Payload = PcmFormat(16, 7200);
const Bytes kPcm16 = Chunk("fmt ", kPcm16Payload);
const Bytes kRez3 = Chunk("fmt ", CompressedFormat(3, 7200));

// A chunk whose id and size read as category 1, one channel, 7192 Hz, and
// whose first bytes as the rest of a 16-bit PCM format.
const Bytes kCategory1Chunk = Cat({Bytes{1, 0, 1, 0, 0x18, 0x1C, 0, 0, 0, 0, 0, 0, 2, 0, 16, 0}, Seq(7184)});

Bytes Head(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); }

Bytes Fmt18() {
  Bytes p = PcmFormat(8, 11025);
  p.push_back(0xAA);
  p.push_back(0xBB);
  return Chunk("fmt ", p);
}

std::vector<ReadCase> ReadCases() {
  return {
      {"Pcm", Wave(Cat({kPcm16, Chunk("data", Seq(10))})), RIF_OK, 1, 16, 7200, Seq(10)},
      {"Compressed", Wave(Cat({kRez3, Chunk("data", Seq(9))})), RIF_OK, 2, 3, 7200, Seq(9)},
      {"FormatChunkOf18Bytes", Wave(Cat({Fmt18(), Chunk("data", Seq(4))})), RIF_OK, 1, 8, 11025, Seq(4)},
      {"EmptyDataChunk", Wave(Cat({kPcm16, Chunk("data", {})})), RIF_OK, 1, 16, 7200, {}},
      {"EmptyChunkBeforeData", Wave(Cat({kPcm16, Chunk("zero", {}), Chunk("data", Seq(4))})), RIF_OK, 1, 16,
       7200, Seq(4)},
      {"EmptyChunkBeforeFormat", Wave(Cat({Chunk("zero", {}), kPcm16, Chunk("data", Seq(4))})), RIF_OK, 1, 16,
       7200, Seq(4)},
      {"ListBetweenFormatAndData",
       Wave(Cat({kPcm16, Form("LIST", "INFO", Chunk("INAM", Seq(5))), Chunk("data", Seq(6))})), RIF_OK, 1, 16,
       7200, Seq(6)},
      {"ChunkAfterDataIsNotData", Wave(Cat({kPcm16, Chunk("data", Seq(5)), Chunk("LIST", Seq(20, 0x40))})),
       RIF_OK, 1, 16, 7200, Seq(5)},
      {"BytesAfterRiffAreNotData", Cat({Wave(Cat({kPcm16, Chunk("data", Seq(4))})), Seq(12, 0x70)}), RIF_OK, 1,
       16, 7200, Seq(4)},
      {"DataLongerThanFileReadsToTheEnd",
       Wave(Cat({kPcm16, ForgedChunk("data", 40, Seq(6))})), RIF_OK, 1, 16, 7200, Seq(6)},
      {"LeadingChunkBeforeRiff", Cat({Chunk("JUNK", Seq(3)), Wave(Cat({kPcm16, Chunk("data", Seq(2))}))}), RIF_OK,
       1, 16, 7200, Seq(2)},
      {"DataBeforeFormat", Wave(Cat({Chunk("data", Seq(4)), kPcm16})), RIF_ERR_NOTFOUND},
      {"NoDataChunk", Wave(kPcm16), RIF_ERR_NOTFOUND},
      {"NoFormatChunk", Wave(Chunk("data", Seq(4))), RIF_ERR_NOTFOUND},
      {"DataOutsideRiff", Cat({Wave(kPcm16), Chunk("data", Seq(4))}), RIF_ERR_NOTFOUND},
      {"Category3", Wave(Cat({Chunk("fmt ", PcmFormat(16, 7200, 1, 3)), Chunk("data", Seq(4))})),
       RIF_ERR_UNSUPPORTED},
      {"Category0", Wave(Cat({Chunk("fmt ", PcmFormat(16, 7200, 1, 0)), Chunk("data", Seq(4))})),
       RIF_ERR_UNSUPPORTED},
      {"OtherForm", Form("RIFF", "AVI ", Cat({kPcm16, Chunk("data", Seq(4))})), RIF_ERR_NOTFOUND},
      {"RiffSizeZero", Wave(Cat({kPcm16, Chunk("data", Seq(4))}), 0), RIF_ERR_NOTFOUND},
      {"RiffSizeMax", Wave(Cat({kPcm16, Chunk("data", Seq(4))}), 0xFFFFFFFF), RIF_ERR_NOTFOUND},
      {"RiffSizeIsFileLength", Wave(Cat({kPcm16, Chunk("data", Seq(4))}), 48), RIF_ERR_NOTFOUND},
      {"FormatCutShort", Wave(ForgedChunk("fmt ", 16, Seq(10))), RIF_ERR_FMTREAD},
      // The file ends inside a format chunk that declares its full size.
      {"CompressedFormatCutShort",
       Wave(ForgedChunk("fmt ", 59, Head(CompressedFormat(3, 7200), 40))),
       RIF_ERR_FMTREAD},
      // The fields take 16 or 59 bytes whatever the chunk's size says; those
      // of a shorter chunk come from the bytes behind it, and the data chunk is
      // found behind the declared size.
      {"CompressedFormatOf58Bytes",
       Wave(Cat({Chunk("fmt ", Head(CompressedFormat(3, 7200), 58)), Chunk("data", Seq(20))})), RIF_OK, 2, 3,
       7200, Seq(20)},
      {"CompressedFormatOf50Bytes",
       Wave(Cat({Chunk("fmt ", Head(CompressedFormat(3, 7200), 50)), Chunk("data", Seq(20))})), RIF_OK, 2, 3,
       7200, Seq(20)},
      // Bits per sample from the data chunk's id: "da".
      {"PcmFormatOf14Bytes", Wave(Cat({Chunk("fmt ", Head(kPcm16Payload, 14)), Chunk("data", Seq(20))})), RIF_OK,
       1, 0x6164, 7200, Seq(20)},
      // An empty format chunk reads its fields from the chunk behind it.
      {"EmptyFormatReadsTheNextChunk", Wave(Cat({Chunk("fmt ", {}), kCategory1Chunk, Chunk("data", Seq(6))})),
       RIF_OK, 1, 16, 7192, Seq(6)},
      // There the next chunk's id "data" is the category.
      {"EmptyFormatBeforeData", Wave(Cat({Chunk("fmt ", {}), Chunk("data", Seq(20))})), RIF_ERR_UNSUPPORTED},
      // A file that ends inside the 59 bytes.
      {"ShortCompressedFormatAtEnd", Wave(Chunk("fmt ", Head(CompressedFormat(3, 7200), 50))), RIF_ERR_FMTREAD},
      {"Extensible", Wave(Cat({Chunk("fmt ", PcmFormat(16, 7200, 1, 0xFFFE)), Chunk("data", Seq(4))})),
       RIF_ERR_UNSUPPORTED},
      {"EmptyFormatAtEnd", Wave(Chunk("fmt ", {})), RIF_ERR_FMTREAD},
      {"OddDataPadThenChunk", Wave(Cat({kPcm16, Chunk("data", Seq(3)), Chunk("next", Seq(2))})), RIF_OK, 1, 16,
       7200, Seq(3)},
      {"TruncatedRiffHeader", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V'}, RIF_ERR_NOTFOUND},
      {"Empty", Bytes{}, RIF_ERR_NOTFOUND},
  };
}

class VoiceRead : public riff_test::RiffTestP<ReadCase> {};

TEST_P(VoiceRead, OpensReadsAndCloses) {
  const ReadCase& c = GetParam();
  const std::string path = Put("in.wav", c.file);
  VoiceFile v{};
  std::strcpy(v.Compression, "kept");
  v.SilenceDeletion = 77;
  ASSERT_EQ(VF_OpenVoice(&v, path.c_str(), 0, RIF_OPEN_READ), c.status);
  EXPECT_EQ(OpenFiles(), c.status == RIF_OK ? 1 : 0);
  if (c.status != RIF_OK) return;
  EXPECT_EQ(v.FormatCategory, c.category);
  EXPECT_EQ(v.BitsPerSample, c.bits);
  EXPECT_EQ(v.SampleRate, c.rate);
  if (c.category == RIF_CATEGORY_PCM) {
    EXPECT_STREQ(v.Compression, "kept");
    EXPECT_EQ(v.SilenceDeletion, 77);
  } else {
    EXPECT_STREQ(v.Compression, "HALVERON;ADPCM;8");
    EXPECT_EQ(v.SilenceDeletion, 0);
  }
  EXPECT_EQ(v.Data.Id, mmioStringToFOURCC("data", 0));
  EXPECT_EQ(ReadAll(&v, 3), c.data);
  EXPECT_EQ(VF_CloseVoice(&v), RIF_OK);
}

INSTANTIATE_TEST_SUITE_P(Files, VoiceRead, ::testing::ValuesIn(ReadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Voice, RoundTripKeepsEveryField) {
  VoiceFile w = NewVoice(RIF_CATEGORY_ADPCM, 2, 7200);
  w.SilenceDeletion = 1;
  w.Channels = 1;
  const Bytes data = Seq(64);
  const std::string path = Path("rt.rez");
  ASSERT_EQ(VF_OpenVoice(&w, path.c_str(), 0, kCreate), RIF_OK);
  ASSERT_EQ(VF_WriteVoice(&w, data.data(), 64), 64);
  ASSERT_EQ(VF_CloseVoice(&w), RIF_OK);

  VoiceFile r{};
  ASSERT_EQ(VF_OpenVoice(&r, path.c_str(), 0, RIF_OPEN_READ), RIF_OK);
  EXPECT_EQ(r.FormatCategory, w.FormatCategory);
  EXPECT_EQ(r.Channels, w.Channels);
  EXPECT_EQ(r.SampleRate, w.SampleRate);
  EXPECT_EQ(r.AvgBytesPerSec, 1800u);
  EXPECT_EQ(r.BlockAlignment, w.BlockAlignment);
  EXPECT_EQ(r.BitsPerSample, 2);
  EXPECT_EQ(r.SilenceDeletion, 1);
  EXPECT_EQ(std::memcmp(r.Compression, w.Compression, sizeof r.Compression), 0);
  EXPECT_EQ(r.Data.OffsetToData, 88u);
  EXPECT_EQ(r.Data.Size, 64u);
  EXPECT_EQ(r.Riff.Size, 80u + 64);
  EXPECT_EQ(mmioSeek(r.Handle, 0, SEEK_CUR), 88) << "positioned at the first data byte";
  EXPECT_EQ(ReadAll(&r), data);
  EXPECT_EQ(VF_CloseVoice(&r), RIF_OK);
}

// Counts are not limited to 16 bits: one call moves far more than 65535
// bytes, whole and in order, and a read still stops at the end of the data.
TEST_F(Voice, OneCallMovesMoreThan65535BytesWhole) {
  constexpr size_t kBytes = 3 * 65536 + 7;
  Bytes data(kBytes);
  for (size_t i = 0; i < kBytes; ++i) data[i] = static_cast<uint8_t>(i ^ (i >> 8) ^ (i >> 16));
  VoiceFile w = NewVoice(RIF_CATEGORY_PCM, 16, 7200);
  const std::string path = Path("big.wav");
  ASSERT_EQ(VF_OpenVoice(&w, path.c_str(), 0, kCreate), RIF_OK);
  ASSERT_EQ(VF_WriteVoice(&w, data.data(), kBytes), kBytes);
  ASSERT_EQ(VF_CloseVoice(&w), RIF_OK);

  VoiceFile r{};
  ASSERT_EQ(VF_OpenVoice(&r, path.c_str(), 0, RIF_OPEN_READ), RIF_OK);
  EXPECT_EQ(r.Data.Size, kBytes);
  Bytes back(kBytes + 1000);
  ASSERT_EQ(VF_ReadVoice(&r, back.data(), back.size()), kBytes);
  back.resize(kBytes);
  EXPECT_EQ(back, data);
  EXPECT_EQ(VF_ReadVoice(&r, back.data(), back.size()), 0u);
  EXPECT_EQ(VF_CloseVoice(&r), RIF_OK);
}

TEST_F(Voice, ReadStopsAtTheEndOfDataWhateverTheCount) {
  const std::string path = Put("in.wav", Wave(Cat({kPcm16, Chunk("data", Seq(10)), Chunk("tail", Seq(30))})));
  VoiceFile v{};
  ASSERT_EQ(VF_OpenVoice(&v, path.c_str(), 0, RIF_OPEN_READ), RIF_OK);
  Bytes buf(100);
  EXPECT_EQ(VF_ReadVoice(&v, buf.data(), 4), 4);
  EXPECT_EQ(VF_ReadVoice(&v, buf.data(), 100), 6);
  EXPECT_EQ(buf[5], 10);
  int error = -1;
  EXPECT_EQ(VF_ReadVoice(&v, buf.data(), 100, &error), 0);
  EXPECT_EQ(error, 0) << "the end is no error";
  error = -1;
  EXPECT_EQ(VF_ReadVoice(&v, buf.data(), 100, &error), 0);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(VF_CloseVoice(&v), RIF_OK);
}

TEST_F(Voice, ReadFailureIsZeroWithItsErrorNumber) {
  const testing_support::Unbuffered unbuffered;  // each call meets the failure set up for it
  const std::string path = Put("in.wav", Wave(Cat({kPcm16, Chunk("data", Seq(10))})));
  VoiceFile v{};
  ASSERT_EQ(VF_OpenVoice(&v, path.c_str(), 0, RIF_OPEN_READ), RIF_OK);
  char buf[4];
  files_.reads_to_fail = -1;
  int error = 0;
  EXPECT_EQ(VF_ReadVoice(&v, buf, 4, &error), 0);
  EXPECT_EQ(error, EIO);
  files_.reads_to_fail = 0;
  files_.seeks_left = 0;
  error = 0;
  EXPECT_EQ(VF_ReadVoice(&v, buf, 4, &error), 0);
  EXPECT_EQ(error, EIO);
  files_.seeks_left = -1;
  EXPECT_EQ(VF_ReadVoice(&v, buf, 4, &error), 4);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(VF_CloseVoice(&v), RIF_OK);
}

TEST_F(Voice, ClosedRecordTouchesNoFile) {
  VoiceFile v{};
  char buf[8] = {};
  EXPECT_EQ(VF_ReadVoice(&v, buf, 8), 0);
  EXPECT_EQ(VF_WriteVoice(&v, buf, 8), 0);
  EXPECT_EQ(VF_ReadVoice(nullptr, buf, 8), 0);
  EXPECT_EQ(VF_WriteVoice(nullptr, buf, 8), 0);
  EXPECT_EQ(VF_CloseVoice(nullptr), RIF_ERR_BADPARAM);
  EXPECT_EQ(files_.total_calls(), 0);
  EXPECT_EQ(VF_CloseVoice(&v), RIF_ERR_SEEK) << "nothing to ascend";
}

TEST_F(Voice, WriteFailureIsZero) {
  const testing_support::Unbuffered unbuffered;  // each call meets the failure set up for it
  VoiceFile v = NewVoice(RIF_CATEGORY_PCM, 16, 7200);
  ASSERT_EQ(VF_OpenVoice(&v, Path("w.wav").c_str(), 0, kCreate), RIF_OK);
  files_.write_budget = 0;
  EXPECT_EQ(VF_WriteVoice(&v, "abcd", 4), 0);
  files_.write_budget = 2;
  EXPECT_EQ(VF_WriteVoice(&v, "abcd", 4), 2) << "a short write says how much";
  files_.write_budget = -1;
  EXPECT_EQ(VF_CloseVoice(&v), RIF_OK);
  EXPECT_EQ(Le32(ReadFile(Path("w.wav")), 40), 2u);
}

TEST_F(Voice, CloseFailuresAreReportedYetTheFileIsClosed) {
  const testing_support::Unbuffered unbuffered;  // each call meets the failure set up for it
  // A failed step is reported, and the steps after it are still taken: a
  // file left open would leak its handle and keep its sizes unpatched.
  VoiceFile v = NewVoice(RIF_CATEGORY_PCM, 16, 7200);
  ASSERT_EQ(VF_OpenVoice(&v, Path("c.wav").c_str(), 0, kCreate), RIF_OK);
  ASSERT_EQ(VF_WriteVoice(&v, "abcd", 4), 4);
  files_.seeks_left = 0;
  int error = 0;
  EXPECT_EQ(VF_CloseVoice(&v, &error), RIF_ERR_SEEK) << "no seek works";
  EXPECT_EQ(error, EIO);
  EXPECT_EQ(OpenFiles(), 0);
  files_.seeks_left = -1;

  ASSERT_EQ(VF_OpenVoice(&v, Path("d.wav").c_str(), 0, kCreate), RIF_OK);
  ASSERT_EQ(VF_WriteVoice(&v, "abc", 3), 3);
  files_.write_budget = 4;  // the data size goes in, the pad byte does not
  error = 0;
  EXPECT_EQ(VF_CloseVoice(&v, &error), RIF_ERR_SEEK) << "data pad byte";
  EXPECT_EQ(error, ENOSPC);
  EXPECT_EQ(OpenFiles(), 0);
  files_.write_budget = -1;
  const Bytes d = ReadFile(Path("d.wav"));
  ASSERT_EQ(d.size(), 47u);
  EXPECT_EQ(Le32(d, 40), 3u);

  ASSERT_EQ(VF_OpenVoice(&v, Path("e.wav").c_str(), 0, kCreate), RIF_OK);
  ASSERT_EQ(VF_WriteVoice(&v, "abcd", 4), 4);
  files_.fail_close = true;
  error = 0;
  EXPECT_EQ(VF_CloseVoice(&v, &error), RIF_ERR_WRITE);
  EXPECT_EQ(error, EIO);
  files_.fail_close = false;
  // The sizes were complete before the close failed.
  EXPECT_EQ(ReadFile(Path("e.wav")), Wave(Cat({Chunk("fmt ", PcmFormat(16, 7200)), Chunk("data", Seq(4, 'a'))})));
}

TEST_F(Voice, IsRIFFileLeavesTheFileForOpening) {
  const std::string path = Put("in.wav", Wave(Cat({kPcm16, Chunk("data", Seq(4))})));
  ASSERT_EQ(IsRIFFile(path.c_str()), 1);
  EXPECT_EQ(OpenFiles(), 0);
  VoiceFile v{};
  ASSERT_EQ(VF_OpenVoice(&v, path.c_str(), 0, RIF_OPEN_READ), RIF_OK);
  EXPECT_EQ(ReadAll(&v), Seq(4));
  EXPECT_EQ(VF_CloseVoice(&v), RIF_OK);
}

// Writes at the edge of the 32-bit RIFF size on a sparse file: the file
// position is moved near 4 GiB without writing anything in between.
TEST_F(Voice, WriteNeverTakesTheRiffSizePast32Bits) {
  const std::string path = Path("big.wav");
  VoiceFile v = NewVoice(RIF_CATEGORY_PCM, 16, 7200);
  ASSERT_EQ(VF_OpenVoice(&v, path.c_str(), 0, kCreate), RIF_OK);
  // RIFF size = end + pad - 8, and the data start at 44, so the last end
  // whose size still fits is 0x100000006 (even data, no pad).
  const int64_t lastEnd = 0x100000006LL;
  ASSERT_EQ(mmioSeek(v.Handle, lastEnd - 10, SEEK_SET), lastEnd - 10);
  EXPECT_EQ(VF_WriteVoice(&v, "0123456789abcdef", 16), 0) << "straddles the limit";
  EXPECT_EQ(mmioSeek(v.Handle, 0, SEEK_END), 44) << "nothing written";
  ASSERT_EQ(mmioSeek(v.Handle, lastEnd - 10, SEEK_SET), lastEnd - 10);
  EXPECT_EQ(VF_WriteVoice(&v, "0123456789", 10), 10);
  EXPECT_EQ(VF_WriteVoice(&v, "x", 1), 0) << "one more byte needs a pad byte too";
  ASSERT_EQ(VF_CloseVoice(&v), RIF_OK);

  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  Bytes head(44);
  ASSERT_EQ(::pread(fd, head.data(), 44, 0), 44);
  char tail[10];
  ASSERT_EQ(::pread(fd, tail, 10, lastEnd - 10), 10);
  EXPECT_EQ(::lseek(fd, 0, SEEK_END), lastEnd);
  ::close(fd);
  EXPECT_EQ(Le32(head, 4), 0xFFFFFFFEu);
  EXPECT_EQ(Le32(head, 40), static_cast<uint32_t>(lastEnd - 44));
  EXPECT_EQ(std::memcmp(tail, "0123456789", 10), 0);
}

TEST_F(Voice, WriteLimitCountsThePadByteOfOddData) {
  const std::string path = Path("big.rez");
  VoiceFile v = NewVoice(RIF_CATEGORY_ADPCM, 4, 7200);
  ASSERT_EQ(VF_OpenVoice(&v, path.c_str(), 0, kCreate), RIF_OK);
  // Data from 88: an end of 0x100000007 would leave odd data whose pad byte
  // makes the RIFF size 2^32.
  ASSERT_EQ(mmioSeek(v.Handle, 0x100000000LL, SEEK_SET), 0x100000000LL);
  EXPECT_EQ(VF_WriteVoice(&v, "1234567", 7), 0);
  EXPECT_EQ(VF_WriteVoice(&v, "123456", 6), 6);
  ASSERT_EQ(VF_CloseVoice(&v), RIF_OK);
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  Bytes head(88);
  ASSERT_EQ(::pread(fd, head.data(), 88, 0), 88);
  ::close(fd);
  EXPECT_EQ(Le32(head, 4), 0xFFFFFFFEu);
}

}  // namespace

namespace {

// A voice file arriving through a pipe, as from standard input: its header
// is read from the handle's buffer, whatever sizes a writer that could not
// seek put into it, and the data are read to the end of the stream.
TEST_F(Voice, AttachedPipeIsReadWithoutSeekingBack) {
  const Bytes data = Seq(3000);
  // More than a buffer holds: the close cannot step past it, and need not.
  const Bytes longData = Seq(300000, 7);
  struct Case {
    const char* name;
    Bytes file;
    const Bytes& data;
  };
  const Case cases[] = {
      {"true sizes", Wave(Cat({Chunk("fmt ", PcmFormat(16, 7200)), Chunk("data", data)})), data},
      // A stream writer's placeholders, the data size past the stream's end.
      {"placeholder sizes",
       Form("RIFF", "WAVE", Cat({Chunk("fmt ", PcmFormat(16, 7200)), ForgedChunk("data", 0x7FFFF000u, data)}),
            0x7FFFF024),
       data},
      {"list before the data",
       Wave(Cat({Chunk("fmt ", PcmFormat(16, 22050)), Form("LIST", "INFO", Chunk("ICMT", Seq(40))), Chunk("data", data)})),
       data},
      {"long data", Wave(Cat({Chunk("fmt ", PcmFormat(16, 7200)), Chunk("data", longData)})), longData},
  };
  for (const Case& c : cases) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer([&c, fd = fds[1]] {
      EXPECT_EQ(::write(fd, c.file.data(), c.file.size()), static_cast<ssize_t>(c.file.size()));
      ::close(fd);
    });
    // Opened through the counted table, as the program's files are.
    const int h = platform::FileOpen(("/proc/self/fd/" + std::to_string(fds[0])).c_str(), platform::kFileRead).handle;
    ::close(fds[0]);
    ASSERT_GT(h, 0);
    ASSERT_TRUE(platform::BufferedAttach(h, platform::kFileRead));
    VoiceFile v{};
    EXPECT_EQ(VF_AttachVoice(&v, static_cast<uint16_t>(h), RIF_OPEN_READ), RIF_OK) << c.name;
    EXPECT_EQ(v.FormatCategory, RIF_CATEGORY_PCM);
    EXPECT_EQ(v.BitsPerSample, 16);
    const Bytes got = ReadAll(&v, 512);
    EXPECT_EQ(got, c.data) << c.name;
    EXPECT_EQ(VF_CloseVoice(&v), RIF_OK) << c.name;
    writer.join();
  }
}

// A stream has no length to ask for: that is no failure of the file, so a
// stream that lacks a chunk is refused for its content alone.
TEST_F(Voice, AStreamWithoutItsChunksFailsWithoutAnErrorNumber) {
  const Bytes file = Wave(Chunk("junk", Seq(40)));
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], file.data(), file.size()), static_cast<ssize_t>(file.size()));
  ::close(fds[1]);
  const int h = platform::FileOpen(("/proc/self/fd/" + std::to_string(fds[0])).c_str(), platform::kFileRead).handle;
  ::close(fds[0]);
  ASSERT_GT(h, 0);
  ASSERT_TRUE(platform::BufferedAttach(h, platform::kFileRead));
  EXPECT_EQ(LookForRiffWave(h), 1);
  VoiceFile v{};
  int error = -1;
  EXPECT_EQ(VF_AttachVoice(&v, h, RIF_OPEN_READ, &error), RIF_ERR_NOTFOUND);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(mmioClose(h, 0), RIF_OK);
}

// A failed attach leaves the handle to its caller, who may still look into
// the file; a failed open closes what it opened.
TEST_F(Voice, AFailedAttachLeavesTheHandleOpenAndAFailedOpenClosesIt) {
  const std::string path = Path("not.wav");
  testing_support::WriteFile(path, Seq(100));
  const int h = mmioOpen(path.c_str(), nullptr, RIF_OPEN_READ, 0);
  ASSERT_GT(h, 0);
  VoiceFile v{};
  int error = -1;
  EXPECT_EQ(VF_AttachVoice(&v, h, RIF_OPEN_READ, &error), RIF_ERR_NOTFOUND);
  EXPECT_EQ(error, 0) << "the content failed, no file call";
  ASSERT_EQ(mmioSeek(h, 0, SEEK_SET), 0) << "still open";
  unsigned char first[4];
  EXPECT_EQ(mmioRead(h, first, 4), 4);
  EXPECT_EQ(first[3], 4);
  EXPECT_EQ(mmioClose(h, 0), RIF_OK);
  EXPECT_EQ(VF_AttachVoice(&v, 0, RIF_OPEN_READ), RIF_ERR_BADPARAM);
  EXPECT_EQ(VF_AttachVoice(nullptr, 5, RIF_OPEN_READ), RIF_ERR_BADPARAM);

  EXPECT_EQ(VF_OpenVoice(&v, path.c_str(), 0, RIF_OPEN_READ), RIF_ERR_NOTFOUND);
  EXPECT_EQ(VF_OpenVoice(&v, Path("missing.wav").c_str(), 0, RIF_OPEN_READ, &error), RIF_ERR_OPEN);
  EXPECT_EQ(error, ENOENT);
  EXPECT_TRUE(files_.open_handles().empty());
}

}  // namespace
