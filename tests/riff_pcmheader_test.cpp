#include "riff/pcmheader.h"

#include <cstring>
#include <string>

#include "riff/rifrpcm.h"
#include "riff/waveheader.h"
#include "tests/riff_fixture.h"

namespace {

using riff_test::Bytes;
using riff_test::RiffTest;
using riff_test::Seq;

// What the voice-file library writes for a mono PCM file of bits at rate
// holding data, as the program creates its RIFF destinations.
Bytes ByTheLibrary(const std::string& path, uint16_t bits, uint32_t rate, const Bytes& data) {
  VoiceFile v{};
  v.FormatCategory = RIF_CATEGORY_PCM;
  v.Channels = 1;
  v.SampleRate = rate;
  v.BitsPerSample = bits;
  std::strcpy(v.Compression, "HALVERON;ADPCM;8");  // never reaches a PCM file
  EXPECT_EQ(VF_OpenVoice(&v, path.c_str(), 0, RIF_OPEN_CREATE | RIF_OPEN_READWRITE), RIF_OK);
  if (!data.empty()) {
    EXPECT_EQ(VF_WriteVoice(&v, data.data(), data.size()), data.size());
  }
  EXPECT_EQ(VF_CloseVoice(&v), RIF_OK);
  return testing_support::ReadFile(path);
}

class PcmHeader : public RiffTest {};

TEST_F(PcmHeader, IsTheHeaderTheLibraryWrites) {
  const struct {
    int bits;
    uint32_t rate;
    size_t dataBytes;
  } cases[] = {{16, 7200, 0}, {16, 22050, 1000}, {16, 11025, 2}, {8, 7200, 7}, {8, 44100, 0}, {16, 65535, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.rate << " Hz, " << c.dataBytes << " bytes");
    const Bytes data = Seq(c.dataBytes);
    const Bytes file = ByTheLibrary(Path("made.wav"), static_cast<uint16_t>(c.bits), c.rate, data);
    Bytes header(pcmheader::kHeaderBytes, 0xEE);
    ASSERT_EQ(pcmheader::Write(header.data(), c.bits, c.rate, c.dataBytes), pcmheader::Fault::kNone);
    ASSERT_GE(file.size(), header.size());
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 44), header);
    // The samples follow, and a pad byte behind odd data, as the RIFF size counts it.
    EXPECT_EQ(file.size(), 44 + c.dataBytes + (c.dataBytes & 1));
  }
}

TEST_F(PcmHeader, RatesPast16BitsAndTheLimits) {
  Bytes h(pcmheader::kHeaderBytes);
  // A rate the program's settings cannot hold still has its fields.
  ASSERT_EQ(pcmheader::Write(h.data(), 16, 384000, 0), pcmheader::Fault::kNone);
  EXPECT_EQ(testing_support::Le32(h, 24), 384000u);
  EXPECT_EQ(testing_support::Le32(h, 28), 768000u);
  EXPECT_EQ(testing_support::Le16(h, 32), 2);

  // The RIFF size, 36 bytes past the data and its pad byte, fills 32 bits.
  const uint64_t most = 0xFFFFFFFFull - 36 - 1;  // even: no pad byte
  ASSERT_EQ(pcmheader::Write(h.data(), 16, 7200, most), pcmheader::Fault::kNone);
  EXPECT_EQ(testing_support::Le32(h, 4), 0xFFFFFFFEu);
  EXPECT_EQ(testing_support::Le32(h, 40), most);
  EXPECT_EQ(pcmheader::Write(h.data(), 8, 7200, most - 1), pcmheader::Fault::kNone);  // odd, with its pad byte
  EXPECT_EQ(testing_support::Le32(h, 4), 0xFFFFFFFEu);
  EXPECT_EQ(pcmheader::Write(h.data(), 8, 7200, most + 1), pcmheader::Fault::kTooLarge);
  EXPECT_EQ(pcmheader::Write(h.data(), 16, 7200, most + 2), pcmheader::Fault::kTooLarge);
  EXPECT_EQ(pcmheader::Write(h.data(), 16, 7200, uint64_t{1} << 40), pcmheader::Fault::kTooLarge);

  for (int bits : {0, 4, 12, 24, 32}) EXPECT_EQ(pcmheader::Write(h.data(), bits, 7200, 0), pcmheader::Fault::kBits);
  EXPECT_EQ(pcmheader::Write(h.data(), 16, 0, 0), pcmheader::Fault::kRate);
}

}  // namespace
