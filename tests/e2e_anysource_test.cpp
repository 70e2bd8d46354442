// --any-source end to end: recordings of the shapes people have become REZ
// files of their own length whose speech matches sox's 7200 Hz rendering;
// a recording already in the encoder's form gives the classic result byte
// for byte; what is no recording is refused before anything is created.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/e2e_support.h"

namespace {

using namespace testing_support;

// Exercises the built tool with --any-source on recordings that sox derives from one speech file.
// The fixture prepares a reversed copy for stereo material, builds one recording per parameter,
// compresses it, decodes the result with a second run and scores it against sox's own conversion.
// The plain tests cover what a score cannot: byte equality with the classic path, the exact notes
// and error lines, and reading from standard input. Files are named relative to a temporary
// directory in which both sox and the tool run.
const std::string kSpeech = std::string(VCTOOL_SOURCE_DIR) + "/data/speech22050.wav";

// Goes through env so that the program is looked up on PATH, since RunProgram is given a path
// here.
RunResult Run(const TempDir& dir, const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> full = {program};
  full.insert(full.end(), args.begin(), args.end());
  return RunProgram("/usr/bin/env", full, dir.path());
}

// Takes args by value because the verbosity option has to go in front of them. The ASSERT sits in
// a helper, so a failure returns from Sox only and the calling test carries on with its next line.
void Sox(const TempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "-V1");
  const RunResult r = Run(dir, "sox", args);
  ASSERT_EQ(r.status, 0) << r.err;
}

// soxi -s counts samples per channel, so a stereo file gives the same number as a mono one of
// equal duration. Output that is no number turns into 0, which the length test rejects before
// using the value.
int64_t Frames(const TempDir& dir, const std::string& file) { return std::atoll(Run(dir, "soxi", {"-s", file}).out.c_str()); }
int Rate(const TempDir& dir, const std::string& file) { return std::atoi(Run(dir, "soxi", {"-r", file}).out.c_str()); }

// The signal-to-noise ratio of test against reference in dB, once the delay
// (within 40 samples either way) and the gain are aligned.
double AlignedSnr(const std::vector<int16_t>& reference, const std::vector<int16_t>& test) {
  // This value is returned when no lag yields a usable overlap, so such a pair falls below any
  // sensible threshold.
  double best = -1e9;
  // A positive lag means that test runs late: reference[i] is paired with test[i + lag].
  for (int lag = -40; lag <= 40; ++lag) {
    double rt = 0, tt = 0, rr = 0;
    // Leaves out 100 samples at both ends of the reference, where filters have not settled. The
    // bound is written as a sum because size() - 100 would wrap around for a shorter vector.
    for (size_t i = 100; i + 100 < reference.size(); ++i) {
      const int64_t j = static_cast<int64_t>(i) + lag;
      if (j < 0 || j >= static_cast<int64_t>(test.size())) continue;
      rt += double(reference[i]) * test[j];
      tt += double(test[j]) * test[j];
      // Summed inside the loop, not once beforehand, so that it covers just the samples that have
      // a partner at this lag.
      rr += double(reference[i]) * reference[i];
    }
    // A silent overlap has no defined gain or ratio, and tt is a divisor below.
    if (tt == 0 || rr == 0) continue;
    // With the best gain g = rt / tt the noise is rr - rt^2 / tt.
    const double noise = rr - rt * rt / tt;
    // The floor keeps the logarithm finite when both signals agree exactly or rounding pushes the
    // noise below zero. With rr = 100, tt = 100 and rt = 90 the noise is 19 and the ratio about
    // 7.2 dB.
    best = std::max(best, 10 * std::log10(rr / std::max(noise, 1e-9)));
  }
  return best;
}

// One parameter of the suite. The name becomes part of the test's name, and Make also searches it
// for "Stereo" to choose the input, so renaming an entry can change the recording.
struct Recording {
  const char* name;
  const char* file;
  std::vector<std::string> make;  // sox arguments after the speech and the file: effects and output options
  std::vector<std::string> format;  // sox output options before the file
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const Recording& r, std::ostream* os) { *os << r.name; }

class AnySource : public ::testing::TestWithParam<Recording> {
 protected:
  void SetUp() override {
    // Stereo whose channels differ: the right one is the speech reversed.
    Sox(dir_, {kSpeech, "reversed.wav", "reverse"});
  }
  // Assembles the command in the order sox demands: inputs, output options, output file, effects.
  // Stereo48kHz24Bit becomes "-M speech reversed.wav -b 24 st48.wav rate -v 48000", where -M lays
  // the two mono inputs side by side as channels.
  void Make(const Recording& r) {
    std::vector<std::string> args;
    if (std::string(r.name).find("Stereo") != std::string::npos) {
      args = {"-M", kSpeech, "reversed.wav"};
    } else {
      args = {kSpeech};
    }
    args.insert(args.end(), r.format.begin(), r.format.end());
    args.push_back(r.file);
    args.insert(args.end(), r.make.begin(), r.make.end());
    Sox(dir_, args);
  }
  TempDir dir_;
};

TEST_P(AnySource, MakesAnRezFileOfItsLengthThatSoundsLikeSoxsRendering) {
  const Recording& rec = GetParam();
  Make(rec);
  // With -c and -r the bare name "out" gains the extension .dat, the file read back below.
  const RunResult r = RunTool(dir_, {"-c", "--any-source", std::string("-s") + rec.file, "-dout", "-r"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const int64_t frames = Frames(dir_, rec.file);
  const int rate = Rate(dir_, rec.file);
  ASSERT_GT(frames, 0);
  // The timing line's play time is the recording's own.
  EXPECT_NE(r.out.find("Play Time:  " + std::to_string(frames * 1000 / rate) + "  "), std::string::npos) << r.out;

  // Its length, to within one code group of 16 samples.
  const Bytes dat = ReadFile(dir_ / "out.dat");
  // The format chunk's 59 bytes start at offset 20 and are padded to 80, followed by the data
  // chunk's id, its size at 84 and the codes at 88. The check keeps the reads below inside the
  // buffer.
  ASSERT_GE(dat.size(), 88u);
  EXPECT_EQ(Le16(dat, 20), 2);
  EXPECT_EQ(Le32(dat, 24), 7200u);
  // No depth option is given, so codes have 3 bits: 16 samples take 48 bits, or 6 bytes. A data
  // size of 18 therefore means 48 samples.
  const int64_t samples = Le32(dat, 84) / 6 * 16;
  const double expected = static_cast<double>(frames) * 7200 / rate;
  EXPECT_LE(std::abs(static_cast<double>(samples) - expected), 16.0) << samples << " vs " << expected;

  // Decoded, it matches sox's own rendering of the recording.
  ASSERT_EQ(RunTool(dir_, {"-sout.dat", "-ddecoded.raw"}).status, 0);
  // "remix -" averages all channels into one, so stereo recordings get a mono reference just like
  // mono ones.
  Sox(dir_, {rec.file, "-t", "s16", "-c", "1", "reference.raw", "remix", "-", "rate", "-v", "7200"});
  const double snr = AlignedSnr(BytesToSamples(ReadFile(dir_ / "reference.raw")), BytesToSamples(ReadFile(dir_ / "decoded.raw")));
  // The codec is lossy, so the match is a ratio and not equality; the figure includes coding noise
  // as well as differences between the two resamplers.
  EXPECT_GE(snr, 14.0) << rec.name;
}

// The extensible entry is also fetched by its index 5 in a test below, so new entries belong after
// it.
const Recording kRecordings[] = {
    {"Stereo48kHz24Bit", "st48.wav", {"rate", "-v", "48000"}, {"-b", "24"}},
    {"Stereo44kHz16Bit", "st44.wav", {"rate", "-v", "44100"}, {"-b", "16"}},
    {"Mono16kHz", "m16.wav", {"rate", "-v", "16000"}, {"-b", "16"}},
    {"Mono8kHzFlac", "m8.flac", {"rate", "-v", "8000"}, {}},
    {"Mono32kHzFloat", "f32.wav", {"rate", "-v", "32000"}, {"-e", "floating-point", "-b", "32"}},
    {"Mono48kHzExtensible", "ext48.wav", {"rate", "-v", "48000"}, {"-b", "24"}},
};

INSTANTIATE_TEST_SUITE_P(Recordings, AnySource, ::testing::ValuesIn(kRecordings),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST_F on a parameterized fixture has no parameter, so GetParam must not be used here.
// That works because SetUp needs none and Make takes its recording as an argument.
TEST_F(AnySource, TheExtensibleRecordingIsOneIndeed) {
  Make(kRecordings[5]);
  const Bytes f = ReadFile(dir_ / "ext48.wav");
  ASSERT_GT(f.size(), 22u);
  // Offset 20 holds the format tag, and 0xFFFE is WAVE_FORMAT_EXTENSIBLE. Without this check the
  // suite could lose its extensible case unnoticed if sox wrote a plain header.
  EXPECT_EQ(Le16(f, 20), 0xFFFE);
  EXPECT_EQ(Le16(f, 22), 1);
}

TEST(AnySourceForm, ASourceInTheEncodersFormGivesTheClassicResult) {
  TempDir dir;
  // Decimating to 7200 Hz with -r leaves sp.wav, which both paths can take without converting it.
  ASSERT_EQ(RunTool(dir, {"-v1", "-s" + kSpeech, "-dsp", "-r"}).status, 0);
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"-r"}, {"-2", "-u"}, {"-4", "-r", "-u"}, {"-z8000", "-r"}}) {
    std::vector<std::string> any = {"-c", "--any-source", "-ssp.wav", "-dany"};
    std::vector<std::string> classic = {"-c", "-ssp.wav", "-dclassic"};
    any.insert(any.end(), options.begin(), options.end());
    classic.insert(classic.end(), options.begin(), options.end());
    const RunResult a = RunTool(dir, any);
    const RunResult c = RunTool(dir, classic);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(c.status, 0);
    // The set starting with "-2" has no -r, so its destination keeps the bare name; the other sets
    // get .dat appended.
    const char* ext = options[0] == "-2" ? "" : ".dat";
    EXPECT_EQ(ReadFile(dir / (std::string("any") + ext)), ReadFile(dir / (std::string("classic") + ext))) << options[0];
    // The report is the classic one, but for the source, which is no RIFF
    // source of the classic kind.
    std::string report = ReportOf(c.out);
    // 25 is the length of "sp.wav (Riff file format)". After this and the exchange of the 7
    // letters of "classic", the two reports must agree in every character.
    report.replace(report.find("sp.wav (Riff file format)"), 25, "sp.wav");
    report.replace(report.find("classic"), 7, "any");
    EXPECT_EQ(ReportOf(a.out), report);
    EXPECT_EQ(a.err, "vctool: 'sp.wav' is WAV (Microsoft), Signed 16 bit PCM, mono, 7200 Hz, 6.669 s: read at its own rate\n");
  }
}

TEST(AnySourceForm, WhatIsNoRecordingIsRefusedBeforeAnythingIsCreated) {
  TempDir dir;
  WriteFile(dir / "notes.txt", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
  WriteFile(dir / "empty.wav", Bytes{});
  const struct {
    const char* source;
    const char* line;
    const char* explanation;
  } cases[] = {
      {"notes.txt", "Error -- sf_open, Module: vctool, Line: 1432\n",
       "vctool: cannot read source 'notes.txt' as a recording: "},
      {"empty.wav", "Error -- sf_open, Module: vctool, Line: 1432\n",
       "vctool: cannot read source 'empty.wav' as a recording: "},
      {"missing.wav", "Error -- Open, Module: vctool, Line: 745, Code: 2\n",
       "vctool: cannot open source 'missing.wav': No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = RunTool(dir, {"-c", "--any-source", std::string("-s") + c.source, "-dout", "-r"});
    EXPECT_EQ(r.status, 1) << c.source;
    // Nothing but the banner and the error line may appear, so the refusal has to come ahead of
    // the settings report.
    EXPECT_EQ(r.out, Banner(VCTOOL_BIN) + c.line) << c.source;
    // Compared as a prefix, since for unreadable files the library's own wording follows. The
    // newline count below then makes sure that the whole explanation is still a single line.
    EXPECT_EQ(r.err.compare(0, std::strlen(c.explanation), c.explanation), 0) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(FileExists(dir / "out.dat")) << c.source;
  }
}

TEST(AnySourceForm, TheNoteSaysWhatTheRecordingIsAndWhatIsDoneToIt) {
  TempDir dir;
  const struct {
    std::vector<std::string> form;  // sox output options
    const char* note;
  } cases[] = {
      {{"-r", "44100", "-c", "2"},
       "vctool: 'in.wav' is WAV (Microsoft), Signed 16 bit PCM, stereo, 44100 Hz, 1.000 s: mixed to mono and "
       "resampled to 7200 Hz\n"},
      {{"-r", "44100", "-c", "1"},
       "vctool: 'in.wav' is WAV (Microsoft), Signed 16 bit PCM, mono, 44100 Hz, 1.000 s: resampled to 7200 Hz\n"},
      {{"-r", "7200", "-c", "2"},
       "vctool: 'in.wav' is WAV (Microsoft), Signed 16 bit PCM, stereo, 7200 Hz, 1.000 s: mixed to mono\n"},
      {{"-r", "7200", "-c", "1"},
       "vctool: 'in.wav' is WAV (Microsoft), Signed 16 bit PCM, mono, 7200 Hz, 1.000 s: read at its own rate\n"},
  };
  for (const auto& c : cases) {
    // -n means no input file: the synth effect generates one second of a 300 Hz sine. The form's
    // options stand before in.wav and so describe the output.
    std::vector<std::string> args = {"-n", "-b", "16"};
    args.insert(args.end(), c.form.begin(), c.form.end());
    for (const char* a : {"in.wav", "synth", "1", "sine", "300"}) args.push_back(a);
    Sox(dir, args);
    const RunResult r = RunTool(dir, {"-c", "--any-source", "-sin.wav", "-dout.723"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.note);
  }
}

TEST(AnySourceForm, ARecordingThatCannotBeReadToItsEndIsAReadError) {
  TempDir dir;
  // A FLAC file cut in the middle of a frame: libsndfile reads its first
  // half, then fails.
  Sox(dir, {kSpeech, "-c", "2", "-r", "44100", "whole.flac"});
  const Bytes whole = ReadFile(dir / "whole.flac");
  WriteFile(dir / "cut.flac", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)));
  const RunResult r = RunTool(dir, {"-c", "--any-source", "-scut.flac", "-dout.723"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Error -- Read, Module: vctool, Line: 758\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("vctool: cannot read source 'cut.flac': "), std::string::npos) << r.err;
  // That line closes a completed job, so its absence shows that the run stopped at the read error.
  EXPECT_EQ(r.out.find("Time delta"), std::string::npos);
}

TEST(AnySourceForm, ClippedSamplesAreCountedAndAStreamIsRead) {
  TempDir dir;
  // A full-scale square wave overshoots when a resampling filter removes its upper harmonics,
  // which makes clipping certain enough to test.
  Sox(dir, {"-n", "-r", "48000", "-b", "16", "square.wav", "synth", "1", "square", "300"});
  RunResult r = RunTool(dir, {"-c", "--any-source", "-ssquare.wav", "-dsq.723", "--quiet"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  const size_t at = r.err.find(" samples of 'square.wav' lay past full scale after mixing and resampling and were clipped\n");
  ASSERT_NE(at, std::string::npos) << r.err;
  // Steps back from the message to the start of its line and over the 8 characters of "vctool: ";
  // atoi then stops at the blank after the count.
  EXPECT_GT(std::atoi(r.err.c_str() + r.err.rfind("vctool: ", at) + 8), 0);

  // Standard input, through a pipe.
  Sox(dir, {kSpeech, "-b", "24", "-c", "2", "st.wav", "rate", "-v", "48000"});
  ASSERT_EQ(RunTool(dir, {"-c", "--any-source", "-sst.wav", "-dfile.723"}).status, 0);
  RunOptions feed;
  const Bytes wav = ReadFile(dir / "st.wav");
  // Built from iterators, not from a C string, so zero bytes in the WAV survive.
  feed.input = std::string(wav.begin(), wav.end());
  r = RunTool(dir, {"-c", "--any-source", "-s-", "-d-"}, feed);
  EXPECT_EQ(r.status, 0) << r.err;
  const Bytes file = ReadFile(dir / "file.723");
  EXPECT_EQ(r.out, std::string(file.begin(), file.end()));
}

}  // namespace
