// The compress operation end to end.
#include <gtest/gtest.h>

#include <cmath>

#include "codec/legacy.h"
#include "codec/state.h"
#include "driver/modetables.h"
#include "tests/e2e_support.h"
#include "tests/legacy_routines.h"
#include "tests/support/signals.h"

namespace {

using namespace testing_support;

// Compares the tool's compressed output with words produced in-process by the codec's own
// routines, then decodes it again to see that the speech survives. Words turns a file's bytes into
// 16-bit values, and Reference encodes the same samples frame by frame from a freshly reset codec
// state. Other tests pin known words for silence, the handling of partial frames, the play time,
// and the options for sample width and byte order.
std::vector<uint16_t> Words(const Bytes& b) {
  std::vector<uint16_t> w(b.size() / 2);
  // The low byte comes first in the file, whatever the byte order of the host.
  for (size_t i = 0; i < w.size(); ++i) w[i] = static_cast<uint16_t>(b[2 * i] | (b[2 * i + 1] << 8));
  return w;
}

std::vector<uint16_t> Reference(const std::vector<int16_t>& samples, int bits) {
  // The codec keeps its adaptation in a global. Without the reset, the words would depend on what
  // an earlier test had encoded.
  gCodec = CodecState{};
  HLCOMINIT(static_cast<int16_t>(bits));
  const BitDepth& depth = *FindBitDepth(bits);
  const EncodeFn encode = LegacyEncoder(bits);
  const size_t frame = depth.frame;
  std::vector<uint16_t> out;
  // A frame fills three words at every depth: 24 samples of 2 bits, 16 of 3 bits or 12 of 4 bits
  // all make 48 bits.
  uint16_t w[3];
  // Stops at the last whole frame and drops the rest, as the tool does.
  for (size_t at = 0; at + frame <= samples.size(); at += frame) {
    encode(samples.data() + at, w);
    out.insert(out.end(), w, w + 3);
  }
  return out;
}

TEST(Compress, ZeroFramesGiveTheirKnownWords) {
  const struct {
    int bits;
    size_t samples;
    std::vector<uint16_t> words;
  } cases[] = {{3, 16, {0x3924, 0x1c8e, 0x91c7}}, {2, 24, {0x969a, 0xa5a6, 0xa5a5}}, {4, 12, {0x8888, 0x8878, 0x7887}}};
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir / "zero.raw", Bytes(c.samples * 2, 0));
    const RunResult r = RunTool(dir, {"-c", "-szero.raw", "-dzero.723", Flag("-", c.bits)});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Words(ReadFile(dir / "zero.723")), c.words) << c.bits;
  }
}

TEST(Compress, WholeFramesOnlyAndPlayTime) {
  TempDir dir;
  // 100 samples hold 6 frames of 16, and the last 4 samples are dropped. At 7200 Hz the play time
  // is 13 ms with the fraction cut off.
  WriteFile(dir / "hundred.raw", SamplesToBytes(SpeechLike(100, 12000.0, 1)));
  RunResult r = RunTool(dir, {"-c", "-shundred.raw", "-dhundred.723"});
  EXPECT_EQ(ReadFile(dir / "hundred.723").size(), 36u);  // 6 frames, 18 words
  EXPECT_NE(r.out.find("Play Time:  13  "), std::string::npos) << r.out;

  // One sample short of a frame: the run succeeds and leaves an empty file.
  WriteFile(dir / "tiny.raw", SamplesToBytes(SpeechLike(15, 12000.0, 1)));
  r = RunTool(dir, {"-c", "-stiny.raw", "-dtiny.723"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(dir / "tiny.723").size(), 0u);
  EXPECT_NE(r.out.find("Play Time:  0  "), std::string::npos) << r.out;

  // 72000 samples at 7200 Hz are exactly 10 seconds, or 10000 ms.
  WriteFile(dir / "ten.raw", SamplesToBytes(SpeechLike(72000, 12000.0, 2)));
  r = RunTool(dir, {"-c", "-sten.raw", "-dten.723"});
  EXPECT_NE(r.out.find("Play Time:  10000  "), std::string::npos) << r.out;
}

class CompressStream : public ::testing::TestWithParam<int> {};

TEST_P(CompressStream, MatchesDirectEncodingAndDecodesBack) {
  const int bits = GetParam();
  TempDir dir;
  // 20011 is a multiple of none of the frame lengths, so a tail is left over at each depth: 19, 11
  // and 7 samples for 2, 3 and 4 bits. The depth also seeds the signal.
  const std::vector<int16_t> samples = SpeechLike(20011, 12000.0, static_cast<uint32_t>(bits));
  WriteFile(dir / "in.raw", SamplesToBytes(samples));
  const std::string b = Flag("-", bits);
  ASSERT_EQ(RunTool(dir, {"-c", b, "-sin.raw", "-dout.723"}).status, 0);
  const std::vector<uint16_t> words = Words(ReadFile(dir / "out.723"));
  EXPECT_EQ(words, Reference(samples, bits));
  ASSERT_EQ(RunTool(dir, {b, "-sout.723", "-dback.raw"}).status, 0);
  const std::vector<int16_t> back = BytesToSamples(ReadFile(dir / "back.raw"));
  // Three words decode to one frame. At 3 bits, 3750 words are 1250 frames and give 20000 samples.
  ASSERT_EQ(back.size(), words.size() / 3 * (bits == 2 ? 24 : bits == 3 ? 16 : 12));
  // The decoded speech follows the input: a loose floor on the SNR.
  double sig = 0, err = 0;
  // Runs over the decoded length, which is the shorter one because the tail was dropped.
  for (size_t i = 0; i < back.size(); ++i) {
    sig += static_cast<double>(samples[i]) * samples[i];
    err += (static_cast<double>(samples[i]) - back[i]) * (static_cast<double>(samples[i]) - back[i]);
  }
  EXPECT_GT(10 * std::log10(sig / err), bits == 2 ? 3.0 : bits == 3 ? 8.0 : 12.0);
}

INSTANTIATE_TEST_SUITE_P(Depths, CompressStream, ::testing::Values(2, 3, 4));

TEST(Compress, EightBitSourcesAndByteOrder) {
  TempDir dir;
  const std::vector<int16_t> samples = SpeechLike(3000, 12000.0, 9);
  Bytes signed8;
  std::vector<int16_t> widened;
  for (int16_t s : samples) {
    // Keeps the high byte and rounds down: 1000 becomes 3 and is widened to 768, while -1000
    // becomes -4 and is widened to -1024. Both files thus describe identical samples, and -q must
    // give the same words as the 16-bit source.
    const int8_t hi = static_cast<int8_t>(s >> 8);
    signed8.push_back(static_cast<uint8_t>(hi));
    widened.push_back(static_cast<int16_t>(hi * 256));
  }
  WriteFile(dir / "s8.raw", signed8);
  WriteFile(dir / "wide.raw", SamplesToBytes(widened));
  ASSERT_EQ(RunTool(dir, {"-c", "-swide.raw", "-dwide.723"}).status, 0);
  const Bytes expected = ReadFile(dir / "wide.723");
  ASSERT_EQ(RunTool(dir, {"-c", "-q", "-ss8.raw", "-ds8.723"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "s8.723"), expected);
  // -b does not apply to 8-bit samples.
  ASSERT_EQ(RunTool(dir, {"-c", "-q", "-b", "-ss8.raw", "-ds8b.723"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "s8b.723"), expected);

  // -b on a big-endian 16-bit source, -u on the output words.
  Bytes be = SamplesToBytes(widened);
  // Swapping back with the same loop further down undoes -u, so all variants can be held against
  // one expected file.
  for (size_t i = 0; i + 1 < be.size(); i += 2) std::swap(be[i], be[i + 1]);
  WriteFile(dir / "be.raw", be);
  ASSERT_EQ(RunTool(dir, {"-c", "-b", "-sbe.raw", "-dbe.723"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "be.723"), expected);
  ASSERT_EQ(RunTool(dir, {"-c", "-u", "-swide.raw", "-du.723"}).status, 0);
  Bytes swapped = ReadFile(dir / "u.723");
  ASSERT_EQ(swapped.size(), expected.size());
  for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
  EXPECT_EQ(swapped, expected);
}

}  // namespace
