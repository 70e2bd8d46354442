// Recordings of every common shape become 7200 Hz mono 16-bit samples that
// match sox's own rendering, keep their length, pass through untouched when
// already in the encoder's form, and fail with libsndfile's reason.
#include "recording/recordingsource.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <thread>

#include "tests/support/signals.h"
#include "tests/support/wav.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;

const std::string kSpeech = std::string(VCTOOL_SOURCE_DIR) + "/data/speech22050.wav";

// Runs sox through env, so the program is looked up on PATH, with dir as the folder its relative
// file names resolve in. True means exit status 0; -V1 keeps its messages down to failures.
bool Sox(const TempDir& dir, const std::vector<std::string>& args) {
  std::vector<std::string> full = {"sox", "-V1"};
  full.insert(full.end(), args.begin(), args.end());
  return RunProgram("/usr/bin/env", full, dir.path()).status == 0;
}

// A WAVE file of one of the common shapes around data.
Bytes Wav(uint16_t category, uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& data,
          bool extensible = false) {
  return MakeWav({.category = category, .channels = channels, .rate = rate, .bits = bits, .extensible = extensible},
                 data);
}

Bytes FloatBytes(const std::vector<float>& values) {
  Bytes b(values.size() * 4);
  std::memcpy(b.data(), values.data(), b.size());  // the host is little-endian, like the file
  return b;
}

// A failed open is recorded as a test failure here, but the null pointer still comes back, so
// callers assert on the result before using it.
std::unique_ptr<RecordingSource> OpenOrFail(const std::string& path) {
  RecordingError error;
  std::unique_ptr<RecordingSource> source = RecordingSource::Open(path, &error);
  EXPECT_TRUE(source) << path << ": " << error.message;
  return source;
}

// Read's 0 ends the loop, whether the recording is over or a read failed. Tests that care which of
// the two it was look at ReadError afterwards.
std::vector<int16_t> ReadAll(RecordingSource& source, size_t block = 1000) {
  std::vector<int16_t> all;
  std::vector<int16_t> buffer(block);
  while (size_t n = source.Read(buffer.data(), block)) all.insert(all.end(), buffer.begin(), buffer.begin() + n);
  return all;
}

// SNR in dB of ours against reference once ours is shifted by the best lag
// within +-maxLag and scaled by the least-squares gain.
double AlignedSnr(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference, int maxLag = 40) {
  // This value comes back unchanged when no lag finds energy in both signals, so silence or an
  // empty vector fails a minimum-SNR check.
  double best = -1e300;
  for (int lag = -maxLag; lag <= maxLag; ++lag) {
    double cross = 0, own = 0, ref = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
      const long j = static_cast<long>(i) + lag;
      // Reference samples with no partner at this lag are left out of all three sums, so the ratio
      // covers the overlap alone.
      if (j < 0 || j >= static_cast<long>(ours.size())) continue;
      cross += static_cast<double>(ours[j]) * reference[i];
      own += static_cast<double>(ours[j]) * ours[j];
      ref += static_cast<double>(reference[i]) * reference[i];
    }
    if (own == 0 || ref == 0) continue;
    // The best gain is g = cross / own, which leaves ref - cross^2 / own. With ours {1, 2} and
    // reference {2, 4}: cross 10, own 5, ref 20, so the error is 20 - 100 / 5 = 0.
    const double error = ref - cross * cross / own;  // |ref - g ours|^2 at the best g
    // A perfect match gives an error of zero, or slightly below it through rounding; the floor
    // keeps the division and the logarithm finite.
    best = std::max(best, 10 * std::log10(ref / std::max(error, 1e-9)));
  }
  return best;
}

// --- every shape of recording ------------------------------------------------

struct SourceCase {
  // The file's name in the suite's folder; it also supplies the suffix of the test's name.
  const char* name;
  int rate;
  int channels;
  const char* format;  // libsndfile's name of the container
};

// Made once for all cases from the bundled speech: the right channel of the
// stereo files is the speech reversed, so the mix is no copy of one channel.
class RecordingSources : public ::testing::TestWithParam<SourceCase> {
 protected:
  // The order matters: reversed.wav feeds the stereo files, and stereo44k16.wav must exist before
  // its raw samples are taken for the streamed files. A failed ASSERT leaves this function at
  // once, with dir_ already set for the teardown to delete.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const TempDir& d = *dir_;
    ASSERT_TRUE(Sox(d, {kSpeech, "reversed.wav", "reverse"}));
    // With -M sox places its inputs side by side as channels, speech left and reversed speech
    // right, instead of joining them end to end.
    ASSERT_TRUE(Sox(d, {"-M", kSpeech, "reversed.wav", "-b", "24", "stereo48k24.wav", "rate", "-v", "48000"}));
    ASSERT_TRUE(Sox(d, {"-M", kSpeech, "reversed.wav", "-b", "16", "stereo44k16.wav", "rate", "-v", "44100"}));
    ASSERT_TRUE(Sox(d, {kSpeech, "-b", "16", "mono16k.wav", "rate", "-v", "16000"}));
    ASSERT_TRUE(Sox(d, {kSpeech, "-b", "16", "mono8k.flac", "rate", "-v", "8000"}));
    ASSERT_TRUE(Sox(d, {"-M", kSpeech, "reversed.wav", "-e", "floating-point", "-b", "32", "float32k.wav", "rate",
                        "-v", "32000"}));
    ASSERT_TRUE(Sox(d, {"-M", kSpeech, "reversed.wav", "-b", "16", "stereo22k.aiff"}));
    // A 16-bit mono WAV with the extensible header, and a stereo stream
    // whose header sizes were never filled in.
    ASSERT_TRUE(Sox(d, {kSpeech, "-t", "raw", "-e", "signed", "-b", "16", "mono48k.raw", "rate", "-v", "48000"}));
    // The raw samples carry no header, so the rate, width and channel count given here must repeat
    // what sox was asked for when it wrote them.
    WriteFile(d / "extensible48k.wav", Wav(1, 1, 48000, 16, ReadFile(d / "mono48k.raw"), true));
    ASSERT_TRUE(Sox(d, {"stereo44k16.wav", "-t", "raw", "stereo44k16.raw"}));
    const Bytes stereo = Wav(1, 2, 44100, 16, ReadFile(d / "stereo44k16.raw"));
    WriteFile(d / "streamed-ffff.wav", WithStreamSizes(stereo, 0xFFFFFFFF, 0xFFFFFFFF));
    // The first size is 0x24 = 36 bytes above the second, as in a plain PCM WAVE file, whose RIFF
    // size counts 36 header bytes besides the data.
    WriteFile(d / "streamed-7ffff000.wav", WithStreamSizes(stereo, 0x7FFFF024, 0x7FFFF000));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static TempDir* dir_;
};

TempDir* RecordingSources::dir_ = nullptr;

// sox's 7200 Hz mono rendering, rounded without dither as ours is.
std::vector<int16_t> SoxRendering(const TempDir& dir, const std::string& name) {
  const std::string out = name + ".sox.raw";
  // -D turns dither off, "remix -" mixes all channels into one, and the rate effect comes after
  // the mix. An empty result stands for a failed run, which the caller's ASSERT_FALSE catches.
  if (!Sox(dir, {"-D", name, "-t", "raw", "-e", "signed", "-b", "16", "-c", "1", out, "remix", "-", "rate", "-v",
                 "7200"}))
    return {};
  return BytesToSamples(ReadFile(dir / out));
}

TEST_P(RecordingSources, BecomeSoxsRenderingAtTheSourcesLength) {
  const SourceCase& c = GetParam();
  const TempDir& dir = *dir_;
  std::unique_ptr<RecordingSource> source = OpenOrFail(dir / c.name);
  ASSERT_TRUE(source);
  const RecordingFacts& facts = source->Facts();
  EXPECT_EQ(facts.format, c.format);
  EXPECT_EQ(facts.rate, c.rate);
  EXPECT_EQ(facts.channels, c.channels);
  EXPECT_TRUE(source->Resampled());
  ASSERT_TRUE(facts.frames.has_value());

  const std::vector<int16_t> ours = ReadAll(*source);
  EXPECT_TRUE(source->ReadError().empty()) << source->ReadError();
  EXPECT_EQ(source->ClippedSamples(), 0u);
  const int64_t frames = *facts.frames;
  // The length follows from the source's own frames and rate, cut down to whole milliseconds, not
  // from the number of samples given out.
  EXPECT_EQ(source->DurationMs(), frames * 1000 / c.rate);
  // One second at 44100 Hz is 44100 * 7200 / 44100 = 7200 samples. The quotient need not be whole
  // for other lengths, hence the small tolerance below.
  const double expected = static_cast<double>(frames) * 7200 / c.rate;
  EXPECT_NEAR(static_cast<double>(ours.size()), expected, 2.0);

  const std::vector<int16_t> reference = SoxRendering(dir, c.name);
  ASSERT_FALSE(reference.empty());
  EXPECT_NEAR(static_cast<double>(reference.size()), static_cast<double>(ours.size()), 2.0);
  const double snr = AlignedSnr(ours, reference);
  RecordProperty("snr_db", std::to_string(snr));
  std::printf("%-24s %zu samples, SNR against sox %.1f dB\n", c.name, ours.size(), snr);
  // 60 dB means the difference left after alignment holds less than a millionth of the reference's
  // energy.
  EXPECT_GT(snr, 60.0);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RecordingSources,
    ::testing::Values(SourceCase{"stereo48k24.wav", 48000, 2, "WAVEX (Microsoft)"},
                      SourceCase{"stereo44k16.wav", 44100, 2, "WAV (Microsoft)"},
                      SourceCase{"mono16k.wav", 16000, 1, "WAV (Microsoft)"},
                      SourceCase{"mono8k.flac", 8000, 1, "FLAC (Free Lossless Audio Codec)"},
                      SourceCase{"float32k.wav", 32000, 2, "WAV (Microsoft)"},
                      SourceCase{"extensible48k.wav", 48000, 1, "WAVEX (Microsoft)"},
                      SourceCase{"stereo22k.aiff", 22050, 2, "AIFF (Apple/SGI)"},
                      SourceCase{"streamed-ffff.wav", 44100, 2, "WAV (Microsoft)"},
                      SourceCase{"streamed-7ffff000.wav", 44100, 2, "WAV (Microsoft)"}),
    [](const ::testing::TestParamInfo<SourceCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so
      // "streamed-ffff.wav" becomes "streamed_ffff_wav". Names must stay distinct after the
      // replacement.
      std::string name = info.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST_P(RecordingSources, GiveTheSameSamplesWhateverTheReadSize) {
  std::unique_ptr<RecordingSource> whole = OpenOrFail(*dir_ / GetParam().name);
  ASSERT_TRUE(whole);
  const std::vector<int16_t> reference = ReadAll(*whole, 1 << 16);
  // The comparison is exact, not by SNR: the edges between reads may leave no trace in the
  // samples, even at one sample per call.
  for (size_t block : {1, 7, 341}) {
    std::unique_ptr<RecordingSource> source = OpenOrFail(*dir_ / GetParam().name);
    ASSERT_TRUE(source);
    EXPECT_EQ(ReadAll(*source, block), reference) << block;
  }
}

// --- streams of unknown length -----------------------------------------------

TEST(RecordingStream, APipeIsReadToItsEndThoughItsHeaderGivesNoLength) {
  TempDir dir;
  const std::vector<int16_t> samples = Tone(48000 * 2, 440.0, 48000, 8000);
  const Bytes wav = WithStreamSizes(Wav(1, 1, 48000, 16, SamplesToBytes(samples)), 0xFFFFFFFF, 0xFFFFFFFF);
  const std::string fifo = dir / "stream.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO blocks until its other end is opened too, so writing on the test's own thread
  // would hang before the recording could be opened.
  std::thread writer([&] { WriteFile(fifo, wav); });
  RecordingError error;
  std::unique_ptr<RecordingSource> source = RecordingSource::Open(fifo, &error);
  if (!source) {
    WriteFile(fifo, {});  // lets the writer's open return
    // The join must come before FAIL, which returns from the test: destroying a thread that is
    // still joinable ends the whole program.
    writer.join();
    FAIL() << error.message;
  }
  EXPECT_FALSE(source->Facts().frames.has_value());
  // The pipe must be drained before the join. The stream holds 192000 bytes of samples, more than
  // a pipe usually buffers, so the writer can finish only while someone reads.
  const std::vector<int16_t> out = ReadAll(*source);
  writer.join();
  EXPECT_NEAR(static_cast<double>(out.size()), samples.size() * 7200.0 / 48000, 2.0);
  // With no frame count in the header, the duration has to come from what was read: 96000 frames
  // at 48000 Hz are 2000 ms.
  EXPECT_EQ(source->DurationMs(), 2000);
}

// --- the encoder's own form passes through ----------------------------------

TEST(RecordingPassThrough, MonoPcm16At7200HzKeepsEverySample) {
  TempDir dir;
  std::vector<int16_t> samples = {-32768, 32767, 0, 1, -1, 12345};
  // 7919 is odd, so its multiples modulo 65536 do not repeat within 20000 steps: the values are
  // all different and scattered over the whole 16-bit range, starting -32768, -24849.
  for (int i = 0; i < 20000; ++i) samples.push_back(static_cast<int16_t>((i * 7919) % 65536 - 32768));
  WriteFile(dir / "a.wav", Wav(1, 1, 7200, 16, SamplesToBytes(samples)));
  // The sizes run from a single sample to 65536, which exceeds the 20006 samples of the file and
  // so asks for everything in one call.
  for (size_t block : {1, 100, 4096, 1 << 16}) {
    std::unique_ptr<RecordingSource> source = OpenOrFail(dir / "a.wav");
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->Resampled());
    EXPECT_EQ(ReadAll(*source, block), samples) << block;
    EXPECT_EQ(source->ClippedSamples(), 0u);
    EXPECT_EQ(source->DurationMs(), static_cast<int64_t>(samples.size()) * 1000 / 7200);
  }
}

TEST(RecordingPassThrough, OtherShapesAt7200HzAreMixedButNotResampled) {
  TempDir dir;
  // Unsigned 8-bit: each byte b becomes (b - 0x80) * 256, as the classic
  // compress widens it.
  WriteFile(dir / "u8.wav", Wav(1, 1, 7200, 8, Bytes{0x00, 0x80, 0xFF, 0x7F, 0x01}));
  // Stereo and three channels, 16-bit: the mean of each frame, rounded to
  // even on a tie.
  WriteFile(dir / "stereo.wav", Wav(1, 2, 7200, 16, SamplesToBytes({100, 200, -3, 0, 32767, 32767, -32768, 32767})));
  WriteFile(dir / "three.wav", Wav(1, 3, 7200, 16, SamplesToBytes({300, 600, 0, -32768, -32768, -32768, 1, 1, 2})));
  // A header without frames.
  WriteFile(dir / "none.wav", Wav(1, 2, 7200, 16, {}));
  struct Case {
    const char* name;
    std::vector<int16_t> expected;
  };
  // In the 8-bit file 0xFF gives 127 * 256 = 32512. In the stereo file the frame -3, 0 has the
  // mean -1.5, a tie that goes to -2, and -32768, 32767 has the mean -0.5, which goes to 0. The
  // three-channel frame 1, 1, 2 has the mean 1.33 and gives 1.
  const Case cases[] = {{"u8.wav", {-32768, 0, 32512, -256, -32512}},
                        {"stereo.wav", {150, -2, 32767, 0}},
                        {"three.wav", {300, -32768, 1}},
                        {"none.wav", {}}};
  for (const Case& c : cases) {
    std::unique_ptr<RecordingSource> source = OpenOrFail(dir / c.name);
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->Resampled()) << c.name;
    EXPECT_EQ(ReadAll(*source), c.expected) << c.name;
    EXPECT_EQ(source->ClippedSamples(), 0u) << c.name;
  }
}

TEST(RecordingPassThrough, ARecordingWithoutFramesGivesNoSamplesWhenResampledToo) {
  TempDir dir;
  WriteFile(dir / "none.wav", Wav(1, 2, 48000, 16, {}));
  std::unique_ptr<RecordingSource> source = OpenOrFail(dir / "none.wav");
  ASSERT_TRUE(source);
  EXPECT_TRUE(source->Resampled());
  // The count is present and zero, which differs from the pipe's case, where the optional holds
  // nothing.
  EXPECT_EQ(source->Facts().frames, 0);
  EXPECT_TRUE(ReadAll(*source).empty());
  EXPECT_EQ(source->DurationMs(), 0);
  EXPECT_TRUE(source->ReadError().empty());
}

// --- clipping ----------------------------------------------------------------

TEST(RecordingClipping, ConversionRoundsToNearestAndClipsPastFullScale) {
  struct Case {
    double in;  // in 16-bit steps
    int16_t out;
    bool clipped;
  };
  // Clipping is judged after rounding. 32767.5 is a tie that goes to the even 32768 and counts as
  // clipped, while -32768.5 goes to -32768, still in range, and does not.
  const Case cases[] = {
      {0.0, 0, false},          {0.4, 0, false},           {0.5, 0, false},           {1.5, 2, false},
      {-0.5, 0, false},         {-1.5, -2, false},         {-2.6, -3, false},         {32767.0, 32767, false},
      {32767.4, 32767, false},  {32767.5, 32767, true},    {32768.0, 32767, true},    {1e9, 32767, true},
      {-32768.0, -32768, false}, {-32768.5, -32768, false}, {-32768.6, -32768, true}, {-1e9, -32768, true},
  };
  std::vector<float> in;
  for (const Case& c : cases) in.push_back(static_cast<float>(c.in / 32768.0));
  in.push_back(std::nanf(""));
  in.push_back(INFINITY);
  std::vector<int16_t> out(in.size());
  // The NaN appended above adds nothing to the count: it becomes 0 without being clipped.
  size_t clippedExpected = 1;  // the infinity
  for (const Case& c : cases) clippedExpected += c.clipped;
  EXPECT_EQ(ConvertToPcm16(in.data(), in.size(), out.data()), clippedExpected);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(out[i], cases[i].out) << cases[i].in;
  EXPECT_EQ(out[std::size(cases)], 0);  // NaN
  EXPECT_EQ(out[std::size(cases) + 1], 32767);
}

TEST(RecordingClipping, ConversionIsTheRoundingOfTheScaledValueInDouble) {
  // The reference: scale in double, round to nearest with ties to even,
  // clip, NaN to 0. Compared on random bit patterns (every exponent, NaN and
  // infinity among them) and on every float around each rounding edge and
  // each clipping edge.
  auto reference = [](float x, bool* clipped) -> int16_t {
    const double v = std::nearbyint(static_cast<double>(x) * 32768.0);
    *clipped = v > 32767.0 || v < -32768.0;
    // Both comparisons above are false for NaN, so it is not counted as clipped. It has to leave
    // here, because converting a NaN to an integer is undefined.
    if (v != v) return 0;
    return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
  };
  std::vector<float> in;
  std::mt19937 rng(7);
  for (int i = 0; i < 200000; ++i) {
    // Building floats from raw bits spreads them over all exponents; drawing from a numeric range
    // would rarely give tiny values and never a NaN. The fixed seed makes each run see the same
    // inputs.
    const uint32_t bits = static_cast<uint32_t>(rng());
    float x;
    std::memcpy(&x, &bits, sizeof x);
    in.push_back(x);
  }
  for (const double edge : {0.5, 1.5, 2.5, 32766.5, 32767.5, 32768.5, 4194304.0, 8388608.0}) {
    for (const double sign : {1.0, -1.0}) {
      float x = static_cast<float>(sign * edge / 32768.0);
      // Steps 64 floats toward zero first, so the 128 values pushed next cover 64 below the edge,
      // the edge itself and 63 beyond it.
      for (int k = 0; k < 64; ++k) x = std::nextafter(x, 0.0f);
      for (int k = 0; k < 128; ++k, x = std::nextafter(x, static_cast<float>(sign * 1e9))) in.push_back(x);
    }
  }
  std::vector<int16_t> out(in.size());
  const size_t clipped = ConvertToPcm16(in.data(), in.size(), out.data());
  size_t expectedClipped = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    bool c = false;
    ASSERT_EQ(out[i], reference(in[i], &c)) << in[i];
    expectedClipped += c;
  }
  EXPECT_EQ(clipped, expectedClipped);
}

TEST(RecordingClipping, OnlyNanAndInfinityAreMadeFiniteWhereverTheyFall) {
  // Checked in groups: the specials sit at the groups' first and last
  // samples and past them; every other value, the largest and the
  // subnormal ones too, is left as it is.
  std::vector<float> in(1000);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
  in[1] = std::numeric_limits<float>::max();
  in[2] = -std::numeric_limits<float>::denorm_min();
  const uint32_t negativeNan = 0xffc00001u;
  const uint32_t signallingNan = 0x7f800001u;
  // The value is held as bits, not as a float, because passing a signalling NaN through
  // floating-point operations may turn it into a quiet one.
  struct Special {
    size_t at;
    uint32_t bits;
    float becomes;
  };
  // 255 and 256, like 511 and 512, lie on either side of a multiple of 256, and 999 is the last
  // sample, after the last whole 256. Infinities become full scale with their sign kept, NaNs of
  // either sign become 0.
  const Special specials[] = {{0, 0x7fc00000u, 0.0f},  {255, 0x7f800000u, 1.0f},  {256, 0xff800000u, -1.0f},
                              {511, negativeNan, 0.0f}, {512, signallingNan, 0.0f}, {999, 0x7f800000u, 1.0f}};
  // Copied before the specials go in, so it holds the finite values, the largest and the subnormal
  // one included, exactly as MakeFinite must leave them.
  std::vector<float> expected = in;
  for (const Special& s : specials) {
    std::memcpy(&in[s.at], &s.bits, sizeof s.bits);
    expected[s.at] = s.becomes;
  }
  NonFiniteCounts counts;
  MakeFinite(in.data(), in.size(), &counts);
  EXPECT_EQ(counts.nan, 3u);
  EXPECT_EQ(counts.infinite, 3u);
  // Compares bits, since == would take -0.0 and 0.0 for equal.
  for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(std::memcmp(&in[i], &expected[i], sizeof(float)), 0) << i;
}

TEST(RecordingClipping, FloatSamplesPastFullScaleAreCountedAsClipped) {
  TempDir dir;
  // At 7200 Hz nothing is resampled, so the count is exact.
  WriteFile(dir / "exact.wav", Wav(3, 1, 7200, 32, FloatBytes({0.5f, 1.0f, 1.5f, -1.0f, -1.25f, 0.25f, -3.0f})));
  std::unique_ptr<RecordingSource> exact = OpenOrFail(dir / "exact.wav");
  ASSERT_TRUE(exact);
  EXPECT_EQ(ReadAll(*exact), (std::vector<int16_t>{16384, 32767, 32767, -32768, -32768, 8192, -32768}));
  // The four are 1.0, 1.5, -1.25 and -3.0. 1.0 scales to 32768, one step past the top, while -1.0
  // scales to -32768, which fits.
  EXPECT_EQ(exact->ClippedSamples(), 4u);

  // A 48 kHz sine of amplitude 1.5 lies past full scale for a share
  // 1 - (2 / pi) asin(1 / 1.5) of its samples, resampled or not.
  const std::vector<double> values = Sine(48000 * 3, 441.0, 48000, 1.5);
  const std::vector<float> sine(values.begin(), values.end());
  WriteFile(dir / "loud.wav", Wav(3, 1, 48000, 32, FloatBytes(sine)));
  std::unique_ptr<RecordingSource> loud = OpenOrFail(dir / "loud.wav");
  ASSERT_TRUE(loud);
  const std::vector<int16_t> out = ReadAll(*loud);
  // asin(1 / 1.5) is about 0.730, so the share is about 0.535: of the roughly 21600 samples that
  // three seconds give, some 11565 are clipped.
  const double share = 1 - 2 / std::numbers::pi * std::asin(1 / 1.5);
  EXPECT_NEAR(static_cast<double>(loud->ClippedSamples()), share * out.size(), 0.01 * out.size());
  size_t atTheRails = 0;
  for (int16_t s : out) atTheRails += s == 32767 || s == -32768;
  // A sample can also land on a rail by rounding, without being clipped, so the rails hold at
  // least the clipped ones, and by the next check at most a thousandth of the output more.
  EXPECT_GE(atTheRails, loud->ClippedSamples());
  EXPECT_LE(atTheRails - loud->ClippedSamples(), out.size() / 1000);
}

// --- refusals ----------------------------------------------------------------

TEST(RecordingRefusal, FilesThatAreNoRecordingGiveLibsndfilesReason) {
  TempDir dir;
  WriteFile(dir / "notes.txt", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'});
  WriteFile(dir / "empty.wav", {});
  for (const char* name : {"notes.txt", "empty.wav"}) {
    RecordingError error;
    EXPECT_FALSE(RecordingSource::Open(dir / name, &error)) << name;
    // Zero tells a file that could be opened but was not recognised from one the system would not
    // open, such as the missing file below.
    EXPECT_EQ(error.systemError, 0) << name;
    EXPECT_EQ(error.message, "Format not recognised.") << name;
  }
}

TEST(RecordingRefusal, ADamagedStreamStopsWithLibsndfilesReason) {
  TempDir dir;
  ASSERT_TRUE(Sox(dir, {kSpeech, "-r", "8000", "whole.flac"}));
  const Bytes whole = ReadFile(dir / "whole.flac");
  // The first third keeps the header, so the open still succeeds and Facts reports the full frame
  // count; the damage shows only while reading.
  WriteFile(dir / "cut.flac", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 3)));
  std::unique_ptr<RecordingSource> source = OpenOrFail(dir / "cut.flac");
  ASSERT_TRUE(source);
  const std::vector<int16_t> out = ReadAll(*source);
  EXPECT_EQ(source->ReadError(), "Error : flac decoder lost sync.");
  EXPECT_GT(out.size(), 0u);
  // A third of the bytes should yield well under half of the samples that the header's frame count
  // promises at 7200 Hz.
  EXPECT_LT(out.size(), static_cast<size_t>(*source->Facts().frames) * 7200 / 8000 / 2);
  // After a read error the duration follows the samples actually delivered, not the header's frame
  // count.
  EXPECT_NEAR(static_cast<double>(source->DurationMs()), out.size() * 1000.0 / 7200, 1.0);
}

TEST(RecordingRefusal, AMissingFileGivesItsSystemErrorNumber) {
  TempDir dir;
  RecordingError error;
  EXPECT_FALSE(RecordingSource::Open(dir / "absent.wav", &error));
  EXPECT_EQ(error.systemError, ENOENT);
  EXPECT_EQ(error.message, std::strerror(ENOENT));
}

}  // namespace
