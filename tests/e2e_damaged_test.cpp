// Sources that are cut short or hold what no recording holds: a recording
// that ends before its length, a WAV whose data chunk outruns the file, NaN
// and infinite samples, and rates no recording has.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tests/e2e_support.h"
#include "tests/support/signals.h"
#include "tests/support/wav.h"

namespace {

using namespace testing_support;

// Runs the tool end to end on damaged or implausible sources and checks exit status, messages and
// written bytes together. A test builds its source in a fresh TempDir, through Sox from kSpeech or
// in memory with MakeWav and FloatWav, damages it with Head or by setting header fields, then
// hands it to RunTool. Cut compressed recordings must fail with kShort, a short WAV data chunk
// only warns, non-finite samples are replaced and counted, and rates outside 1000 to 1000000 are
// refused.
const std::string kSpeech = std::string(VCTOOL_SOURCE_DIR) + "/data/speech22050.wav";

// Runs sox with the temporary directory as working directory, so relative names in args land
// beside the test's other files. The ASSERT leaves only this helper when sox fails; the calling
// test goes on and stops at its own later checks.
void Sox(const TempDir& dir, const std::vector<std::string>& args) {
  std::vector<std::string> full = {"sox", "-V1"};
  full.insert(full.end(), args.begin(), args.end());
  const RunResult r = RunProgram("/usr/bin/env", full, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
}

// Requires n to be at most b.size(), since the end iterator is formed without a check.
Bytes Head(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); }

// Looked for in the tool's standard output, while the sentence naming the file and its frame count
// is looked for in standard error.
const char kShort[] = "Error -- Recording ends before its length, Module: vctool, Line: 1434\n";

// The header of a RIFF destination agrees with its length.
void ExpectWholeRiff(const Bytes& file) {
  // Guards the reads below: the data size sits in bytes 84 to 87, so the samples begin at 88.
  ASSERT_GE(file.size(), 88u);
  EXPECT_EQ(Le32(file, 4), file.size() - 8);
  EXPECT_EQ(Le32(file, 84), file.size() - 88);
}

TEST(CutRecording, AnOggFileCutShortIsAnErrorAndKeepsTheEarlierPrompt) {
  TempDir dir;
  Sox(dir, {kSpeech, "speech.ogg", "trim", "0", "4"});
  const Bytes ogg = ReadFile(dir / "speech.ogg");
  // Cut inside the first page of audio, behind the three header packets.
  size_t at = 0;
  size_t firstAudio = 0;
  // Walks the Ogg pages from the start. A page has a 27-byte header whose last byte counts the
  // segments, then one length byte per segment, then the data, so the page length is 27 plus that
  // count plus the sum of the length bytes.
  while (at + 27 <= ogg.size() && std::memcmp(ogg.data() + at, "OggS", 4) == 0) {
    const size_t segments = ogg[at + 26];
    size_t length = 27 + segments;
    for (size_t i = 0; i < segments; ++i) length += ogg[at + 27 + i];
    const uint64_t granule = uint64_t{Le32(ogg, at + 6)} | (uint64_t{Le32(ogg, at + 10)} << 32);
    // Header pages carry granule position 0, and all ones means that no packet ends on the page,
    // so the first other value marks a page that completes audio.
    if (granule != 0 && granule != ~uint64_t{0}) {
      // Half the page length puts the cut in the middle of the page, which leaves that page
      // incomplete.
      firstAudio = at + length / 2;
      break;
    }
    at += length;
  }
  // Still 0 if the walk met no audio page; without this check half.ogg would be empty and test
  // something else.
  ASSERT_GT(firstAudio, 0u);
  WriteFile(dir / "half.ogg", Head(ogg, firstAudio));
  WriteFile(dir / "most.ogg", Head(ogg, ogg.size() * 9 / 10));
  // The whole recording goes to the same destination name as the half file below, so there is an
  // earlier prompt to lose.
  ASSERT_EQ(RunTool(dir, {"-c", "--any-source", "-sspeech.ogg", "-dprompt", "-r"}).status, 0);
  const Bytes earlier = ReadFile(dir / "prompt.dat");
  ASSERT_GT(earlier.size(), 88u);

  // A file cut so early gives no audio at all: the earlier prompt stays.
  const RunResult half = RunTool(dir, {"-c", "--any-source", "-shalf.ogg", "-dprompt", "-r"});
  EXPECT_EQ(half.status, 1);
  EXPECT_NE(half.out.find(kShort), std::string::npos) << half.out;
  EXPECT_NE(half.err.find("'half.ogg' ends after 0 frames"), std::string::npos) << half.err;
  EXPECT_EQ(ReadFile(dir / "prompt.dat"), earlier);

  // Most of it gives what it holds, in a whole file, and the error.
  const RunResult most = RunTool(dir, {"-c", "--any-source", "-smost.ogg", "-dcut", "-r"});
  EXPECT_EQ(most.status, 1);
  EXPECT_NE(most.out.find(kShort), std::string::npos) << most.out;
  const Bytes cut = ReadFile(dir / "cut.dat");
  ExpectWholeRiff(cut);
  // Nine tenths of the source must give clearly more than half of the full prompt yet less than
  // all of it. The bounds are loose because compressed bytes do not map evenly to samples.
  EXPECT_GT(cut.size(), earlier.size() / 2);
  EXPECT_LT(cut.size(), earlier.size());
}

// A FLAC file whose header declares twice the samples it holds decodes
// cleanly to its real end; the length it lacks is the error.
TEST(CutRecording, FewerFramesThanTheHeaderDeclaresIsAnError) {
  TempDir dir;
  Sox(dir, {kSpeech, "speech.flac", "trim", "0", "2"});
  Bytes flac = ReadFile(dir / "speech.flac");
  // The fixed offsets below hold only if the stream information block follows this marker
  // directly, as the FLAC format requires.
  ASSERT_EQ(std::memcmp(flac.data(), "fLaC", 4), 0);
  // The 36-bit sample count of the stream information block, doubled.
  uint64_t total = (uint64_t{flac[21] & 0x0Fu} << 32) | (uint64_t{flac[22]} << 24) | (uint64_t{flac[23]} << 16) |
                   (uint64_t{flac[24]} << 8) | flac[25];
  // Two seconds at 22050 Hz. This also proves that the right bits were picked before they are
  // overwritten.
  ASSERT_EQ(total, 44100u);
  total *= 2;
  // The upper four bits of this byte belong to the sample width and must stay; only the lower four
  // are the top of the count.
  flac[21] = static_cast<uint8_t>((flac[21] & 0xF0) | ((total >> 32) & 0x0F));
  for (int i = 0; i < 4; ++i) flac[22 + i] = static_cast<uint8_t>(total >> (24 - 8 * i));
  WriteFile(dir / "long.flac", flac);
  const RunResult r = RunTool(dir, {"-c", "--any-source", "-slong.flac", "-dout", "-r"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(kShort), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("'long.flac' ends after 44100 frames (2.000 s) of the 88200 (4.000 s) its header declares"),
            std::string::npos)
      << r.err;
  // The two seconds it holds were written.
  const Bytes out = ReadFile(dir / "out.dat");
  ExpectWholeRiff(out);
  // Two seconds at 7200 Hz are 14400 samples. They are packed 16 to 6 bytes, giving 900 groups or
  // 5400 bytes behind the 88-byte header, 5488 in all.
  EXPECT_EQ(out.size(), 88u + 14400 / 16 * 6);
}

TEST(CutRiffSource, DataEndingBeforeItsDeclaredSizeIsWarnedOf) {
  TempDir dir;
  // The file shrank behind a header whose RIFF size was made to fit it.
  WavShape shape;
  // 1012 is the cut length of 1020 less the 8 bytes that a RIFF size leaves out, so only the data
  // chunk's own size disagrees with the file.
  shape.riffSize = 1012;
  const Bytes wav = MakeWav(shape, SamplesToBytes(SpeechLike(500, 8000.0, 2)));
  // 44 header bytes and 500 samples of 2 bytes. Cutting at 1020 leaves 976 data bytes, which is
  // the 24 missing from 1000 in the message.
  ASSERT_EQ(wav.size(), 1044u);
  WriteFile(dir / "cut.wav", Head(wav, 1020));
  const RunResult r = RunTool(dir, {"-c", "-scut.wav", "-dout.723"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.err.find("vctool: 'cut.wav' ends 24 bytes before the end of the 1000-byte data chunk its header declares"),
            std::string::npos)
      << r.err;
  // The uncut counterpart must leave standard error empty, so the warning cannot come from an
  // ordinary source.
  shape.riffSize = 0;
  WriteFile(dir / "whole.wav", MakeWav(shape, SamplesToBytes(SpeechLike(500, 8000.0, 2))));
  EXPECT_EQ(RunTool(dir, {"-c", "-swhole.wav", "-dout.723"}).err, "");
}

// Category 3 with 32 bits marks the data as IEEE float. The samples are copied in the host's byte
// order, which matches WAV only on a little-endian machine.
Bytes FloatWav(const std::vector<float>& samples, uint32_t rate) {
  WavShape shape;
  shape.category = 3;
  shape.bits = 32;
  shape.rate = rate;
  Bytes data(samples.size() * 4);
  std::memcpy(data.data(), samples.data(), data.size());
  return MakeWav(shape, data);
}

// Both files are equal except at three places, where the clean one already holds the value the
// tool should substitute: 0 for NaN, 1 and -1 for the infinities. Identical output then proves the
// substitution, and that no bad value spreads into neighbouring samples.
TEST(NonFiniteSamples, NanBecomesZeroAndInfinityFullScaleAndBothAreCounted) {
  TempDir dir;
  std::vector<float> clean(22050);
  for (size_t i = 0; i < clean.size(); ++i) clean[i] = 0.5f * static_cast<float>(std::sin(0.06 * static_cast<double>(i)));
  std::vector<float> hostile = clean;
  clean[5000] = 0.0f;
  hostile[5000] = std::numeric_limits<float>::quiet_NaN();
  clean[9000] = 1.0f;
  hostile[9000] = std::numeric_limits<float>::infinity();
  clean[15000] = -1.0f;
  hostile[15000] = -std::numeric_limits<float>::infinity();
  WriteFile(dir / "hostile.wav", FloatWav(hostile, 22050));
  WriteFile(dir / "clean.wav", FloatWav(clean, 22050));
  const RunResult r = RunTool(dir, {"-c", "--any-source", "-shostile.wav", "-dhostile.723"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.err.find("vctool: 1 sample of 'hostile.wav' was not a number (NaN) and was taken as 0\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("vctool: 2 samples of 'hostile.wav' were infinite and were clipped to full scale\n"),
            std::string::npos)
      << r.err;
  ASSERT_EQ(RunTool(dir, {"-c", "--any-source", "-sclean.wav", "-dclean.723"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "hostile.723"), ReadFile(dir / "clean.723"));
}

TEST(RecordingRates, RatesNoRecordingHasAreRefused) {
  TempDir dir;
  const std::vector<float> samples(2000, 0.25f);
  const char* refused = "Error -- Invalid sample rate, Module: vctool, Line: 1436\n";
  // An AIFF file declaring 0.5 Hz (an 80-bit extended number).
  Bytes aiff;
  // AIFF stores its numbers with the high byte first, unlike the WAV helpers.
  auto be32 = [&aiff](uint32_t v) {
    for (int i = 3; i >= 0; --i) aiff.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const uint32_t frames = 1000;
  aiff.insert(aiff.end(), {'F', 'O', 'R', 'M'});
  // Form type 4, COMM header 8 and body 18, SSND header 8, its offset and block size 8, then 2000
  // sample bytes: 2046 in all.
  be32(4 + 8 + 18 + 8 + 8 + frames * 2);
  aiff.insert(aiff.end(), {'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M'});
  be32(18);
  aiff.insert(aiff.end(), {0, 1});
  be32(frames);
  // 16 bits per sample, then the rate: exponent 0x3FFE is one below the bias 0x3FFF and the
  // mantissa is 1.0, so the value is 0.5.
  aiff.insert(aiff.end(), {0, 16, 0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0});
  aiff.insert(aiff.end(), {'S', 'S', 'N', 'D'});
  be32(8 + frames * 2);
  be32(0);
  be32(0);
  aiff.insert(aiff.end(), frames * 2, 0x10);
  WriteFile(dir / "slow.aiff", aiff);
  std::vector<std::pair<std::string, Bytes>> files = {{"slow.aiff", aiff}};
  // 999 and 1000001 lie just outside the accepted range; the other two are far from it.
  for (const uint32_t rate : {1u, 999u, 1000001u, 2000000000u}) files.push_back({"odd.wav", FloatWav(samples, rate)});
  for (const auto& [name, bytes] : files) {
    WriteFile(dir / name, bytes);
    const RunResult r = RunTool(dir, {"-c", "--any-source", "-s" + name, "-dodd.723"});
    EXPECT_EQ(r.status, 1) << Le32(bytes, 24);
    EXPECT_NE(r.out.find(refused), std::string::npos) << Le32(bytes, 24) << "\n" << r.out;
    // A refused source must leave no destination behind. The directory is shared by the whole
    // loop, so a file left by one case would also fail the later ones.
    EXPECT_FALSE(FileExists(dir / "odd.723"));
  }
  // Both limits are themselves accepted, which pins the range together with 999 and 1000001 above.
  for (const uint32_t rate : {1000u, 1000000u}) {
    WriteFile(dir / "edge.wav", FloatWav(samples, rate));
    const RunResult r = RunTool(dir, {"-c", "--any-source", "-sedge.wav", "-dedge.723"});
    EXPECT_EQ(r.status, 0) << rate << "\n" << r.out;
  }
}

}  // namespace
