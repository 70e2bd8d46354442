// Files this tool writes open in other audio tools, files they write work
// here, and the whole chain keeps speech intelligible.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "riff/rifrpcm.h"
#include "tests/e2e_support.h"

namespace {

using namespace testing_support;

// Passes audio between the tool and outside programs (sox, soxi and python3) and checks that
// headers and samples agree, then measures how much the codec itself loses. Outside programs are
// started by name through /usr/bin/env, which finds them on PATH, with the scratch folder as
// working directory. Python's wave module and the tool's own reader describe a WAV file in the
// same text form, so their answers compare as strings. A bundled speech recording is the source of
// the audio in most cases, and later steps of a test use files that earlier steps left in its
// folder.
RunResult Tool(const TempDir& dir, const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> full = {program};
  full.insert(full.end(), args.begin(), args.end());
  return RunProgram("/usr/bin/env", full, dir.path());
}

// Commands end their output with a newline, so "22050\n" has to become "22050" before it can equal
// a number turned into text.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Built from the source folder's path because the commands run in a scratch folder.
const std::string kSpeech = std::string(VCTOOL_SOURCE_DIR) + "/data/speech22050.wav";

// What Python's wave module says of a file: rate, width, channels, frames.
std::string PythonWave(const TempDir& dir, const std::string& file) {
  // With -c, Python puts "-c" itself in sys.argv[0], so the file name is sys.argv[1].
  return Trim(Tool(dir, "python3",
                   {"-c", "import sys, wave\nw = wave.open(sys.argv[1])\nprint(w.getframerate(), w.getsampwidth(), "
                          "w.getnchannels(), w.getnframes())",
                    file})
                  .out);
}

// The same through the tool's own reader.
std::string OwnReader(const std::string& path) {
  // Gives the four numbers in PythonWave's order, or "refused", which can equal no expected text.
  // Bits are rounded up to whole bytes, and the data size divided by that width is a frame count
  // for one channel only.
  VoiceFile v{};
  if (VF_OpenVoice(&v, path.c_str(), 0, RIF_OPEN_READ) != RIF_OK) return "refused";
  std::ostringstream s;
  s << v.SampleRate << ' ' << (v.BitsPerSample + 7) / 8 << ' ' << v.Channels << ' '
    << v.Data.Size / ((v.BitsPerSample + 7) / 8);
  VF_CloseVoice(&v);
  return s.str();
}

// The arguments of one run with the sample rate and the bytes per sample its WAV header must
// state.
struct WrittenCase {
  std::vector<std::string> args;  // with -dout -r
  unsigned rate;
  unsigned bytes;
};

TEST(Interop, EveryPcmWavWrittenHereOpensElsewhereWithItsSamples) {
  TempDir dir;
  ASSERT_EQ(RunTool(dir, {"-v1", "-s" + kSpeech, "-dsp7200.raw"}).status, 0);
  ASSERT_EQ(RunTool(dir, {"-c", "-ssp7200.raw", "-dsp.723"}).status, 0);
  // Decoded speech has 7200 samples a second, and -i1 to -i4 raise that by 2, 3, 49/32 and 49/16:
  // 7200 * 49 / 32 = 11025 and 7200 * 49 / 16 = 22050. -w halves the sample width and leaves the
  // rate alone.
  const WrittenCase cases[] = {
      {{"-ssp.723"}, 7200, 2},         {{"-ssp.723", "-w"}, 7200, 1},     {{"-ssp.723", "-i1"}, 14400, 2},
      {{"-ssp.723", "-i2"}, 21600, 2}, {{"-ssp.723", "-i3", "-w"}, 11025, 1}, {{"-ssp.723", "-i4"}, 22050, 2},
      {{"-v2", "-s" + kSpeech}, 11025, 2}, {{"-v", "-ssp7200.raw", "-w"}, 7200, 1}, {{"-t", "-i4", "-w"}, 22050, 1},
  };
  for (const WrittenCase& c : cases) {
    // Each case runs twice with the same arguments, once to out.wav and once to headerless
    // out.raw. The raw file supplies both the expected frame count and the expected samples.
    std::vector<std::string> riff = c.args, raw = c.args;
    riff.insert(riff.end(), {"-dout", "-r"});
    raw.push_back("-dout.raw");
    ASSERT_EQ(RunTool(dir, riff).status, 0) << c.args[0];
    ASSERT_EQ(RunTool(dir, raw).status, 0) << c.args[0];
    const Bytes own = ReadFile(dir / "out.raw");
    const std::string expect = std::to_string(c.rate) + ' ' + std::to_string(c.bytes) + " 1 " +
                               std::to_string(own.size() / c.bytes);
    EXPECT_EQ(PythonWave(dir, "out.wav"), expect) << c.args[0] << ' ' << c.args.back();
    EXPECT_EQ(OwnReader(dir / "out.wav"), expect);
    EXPECT_EQ(Trim(Tool(dir, "soxi", {"-r", "out.wav"}).out), std::to_string(c.rate));
    EXPECT_EQ(Trim(Tool(dir, "soxi", {"-b", "out.wav"}).out), std::to_string(8 * c.bytes));
    EXPECT_EQ(Trim(Tool(dir, "soxi", {"-c", "out.wav"}).out), "1");
    EXPECT_EQ(Trim(Tool(dir, "soxi", {"-s", "out.wav"}).out), std::to_string(own.size() / c.bytes));
    // WAV stores 8-bit samples unsigned and 16-bit samples signed. Asking sox for that same form
    // keeps it from converting, so its bytes can be compared directly with the tool's.
    const std::vector<std::string> rawForm =
        c.bytes == 2 ? std::vector<std::string>{"-e", "signed", "-b", "16"} : std::vector<std::string>{"-e", "unsigned", "-b", "8"};
    std::vector<std::string> convert = {"out.wav", "-t", "raw"};
    convert.insert(convert.end(), rawForm.begin(), rawForm.end());
    convert.push_back("bysox.raw");
    ASSERT_EQ(Tool(dir, "sox", convert).status, 0);
    EXPECT_EQ(ReadFile(dir / "bysox.raw"), own) << c.args[0];
  }
}

TEST(Interop, WavsWrittenByOtherToolsDecimateLikeTheirRawSamples) {
  TempDir dir;
  const struct {
    unsigned rate;
    const char* option;
  } rates[] = {{11025, "-v"}, {22050, "-v1"}, {22050, "-v2"}, {44100, "-v3"}};
  for (const auto& r : rates) {
    for (int bits : {8, 16}) {
      const std::string wav = "in" + std::to_string(r.rate) + "_" + std::to_string(bits) + ".wav";
      // The raw input is made from this WAV and not from the recording, so whatever sox changes in
      // resampling or reducing to 8 bits is the same on both paths.
      ASSERT_EQ(Tool(dir, "sox", {kSpeech, "-r", std::to_string(r.rate), "-b", std::to_string(bits), "-c", "1", wav}).status, 0);
      // The raw path on the same samples: 16-bit as they are, 8-bit as signed bytes.
      ASSERT_EQ(Tool(dir, "sox", {wav, "-t", "raw", "-e", "signed", "-b", std::to_string(bits), "in.raw"}).status, 0);
      std::vector<std::string> rawArgs = {r.option, "-sin.raw", "-dfromraw.raw"};
      // A raw file has no header to state its sample width, so 8-bit input needs the option.
      if (bits == 8) rawArgs.push_back("-q");
      ASSERT_EQ(RunTool(dir, rawArgs).status, 0);
      const RunResult fromWav = RunTool(dir, {r.option, "-s" + wav, "-dfromwav.raw"});
      ASSERT_EQ(fromWav.status, 0) << fromWav.out;
      // Shows that the header was recognised and not taken for samples.
      EXPECT_NE(fromWav.out.find("(Riff file format)"), std::string::npos);
      EXPECT_EQ(ReadFile(dir / "fromwav.raw"), ReadFile(dir / "fromraw.raw")) << wav << ' ' << r.option;
      // Two empty results would also compare equal, so a minimum size is required.
      EXPECT_GT(ReadFile(dir / "fromwav.raw").size(), 10000u);
    }
  }
  // A LIST chunk in front of the data, as editors add for their metadata.
  ASSERT_EQ(Tool(dir, "sox", {kSpeech, "-r", "11025", "plain.wav"}).status, 0);
  Bytes listed = ReadFile(dir / "plain.wav");
  // The insertion below relies on a plain header: 12 bytes of RIFF, 24 of format chunk, then the
  // data chunk at 36.
  ASSERT_EQ(std::string(listed.begin() + 36, listed.begin() + 40), "data");
  // The size 14 covers "INFO", "ICMT", the inner size and two bytes of text: 4 + 4 + 4 + 2. With
  // its own 8-byte head the chunk takes 22 bytes, an even number, so no padding is needed.
  const Bytes list = {'L', 'I', 'S', 'T', 14, 0, 0, 0, 'I', 'N', 'F', 'O', 'I', 'C', 'M', 'T', 2, 0, 0, 0, 'x', 0};
  listed.insert(listed.begin() + 36, list.begin(), list.end());
  // The RIFF size covers the chunks after it and must grow by the same 22 bytes. It is stored with
  // its low byte first.
  const uint32_t riffSize = Le32(listed, 4) + static_cast<uint32_t>(list.size());
  for (int i = 0; i < 4; ++i) listed[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
  WriteFile(dir / "listed.wav", listed);
  // Confirms that the edited file is still a valid WAV for another reader before the tool is
  // judged on it.
  EXPECT_EQ(PythonWave(dir, "listed.wav").substr(0, 8), "11025 2 ");
  ASSERT_EQ(Tool(dir, "sox", {"plain.wav", "-t", "raw", "-e", "signed", "-b", "16", "in.raw"}).status, 0);
  ASSERT_EQ(RunTool(dir, {"-v", "-sin.raw", "-dfromraw.raw"}).status, 0);
  ASSERT_EQ(RunTool(dir, {"-v", "-slisted.wav", "-dfromwav.raw"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "fromwav.raw"), ReadFile(dir / "fromraw.raw"));
}

TEST(Interop, StereoAndDeepWavsAreRefused) {
  TempDir dir;
  const struct {
    std::vector<std::string> sox;
    const char* option;
    const char* line;
  } cases[] = {
      {{"-c", "2"}, "-v1", "Error -- Invalid RIFF Format for Decimation, Module: vctool, Line: 685\n"},
      {{"-c", "2", "-r", "7200"}, "-c", "Error -- Invalid RIFF Format for Compressiion, Module: vctool, Line: 708\n"},
      // The extensible format category, which the voice-file library does not know.
      {{"-b", "24"}, "-v1", "Error -- VF_OpenVoice, Module: vctool, Line: 642, Code: -32767\n"},
      // Category 2 in a format chunk of 50 bytes: its 59 bytes of fields are
      // read and judged, and its text is not this codec's.
      {{"-e", "ms-adpcm", "-r", "7200"}, "", "Error -- Invalid RIFF Format for Decompression, Module: vctool, Line: 664\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {kSpeech};
    // sox applies format options to the file named after them, so they go between the source and
    // odd.wav.
    args.insert(args.end(), c.sox.begin(), c.sox.end());
    args.push_back("odd.wav");
    ASSERT_EQ(Tool(dir, "sox", args).status, 0);
    std::vector<std::string> run = {"-sodd.wav", "-dout.raw"};
    // The decompression row has an empty option because decompressing is what the tool does by
    // default.
    if (*c.option) run.push_back(c.option);
    const RunResult r = RunTool(dir, run);
    // The whole output is compared, so the refusal must be the one thing printed after the banner.
    // It must also come before the destination is created, as the last check shows.
    EXPECT_EQ(r.out, Banner(VCTOOL_BIN) + c.line);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(FileExists(dir / "out.raw"));
  }
}

// Ten times the log of signal power over error power: an error a tenth as large as the signal has
// a hundredth of its power and gives 20 dB. The loop runs over decoded, which must not be longer
// than reference. Identical, non-silent inputs give infinity.
double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded) {
  double signal = 0, noise = 0;
  for (size_t i = 0; i < decoded.size(); ++i) {
    const double d = static_cast<double>(reference[i]) - decoded[i];
    signal += static_cast<double>(reference[i]) * reference[i];
    noise += d * d;
  }
  return 10 * std::log10(signal / noise);
}

TEST(Interop, SpeechThroughTheWholeChainKeepsItsQuality) {
  // Measured on the bundled recording: 10.8, 16.5 and 21.8 dB (long filters),
  // 10.8, 16.8 and 22.2 dB (short). The floors guard against a codec that
  // silently gets worse; they are not figures to tune.
  const double floors[5] = {0, 0, 10.0, 15.5, 21.0};
  for (const char* binary : {VCTOOL_BIN, VCTOOL_SHORT_BIN}) {
    TempDir dir;
    auto run = [&](std::vector<std::string> args) { return RunProgram(binary, args, dir.path()).status; };
    ASSERT_EQ(run({"-v1", "-s" + kSpeech, "-dsp7200", "-r"}), 0);
    // Each depth overwrites sp.dat and the decoded files of the one before, so the order of the
    // steps inside the loop matters.
    for (int bits : {2, 3, 4}) {
      const std::string b = Flag("-", bits);
      ASSERT_EQ(run({"-c", b, "-ssp7200.wav", "-dsp", "-r"}), 0);
      // No depth option is passed here. The tool has to learn the depth from the RIFF file, or the
      // 2-bit and 4-bit rounds would decode to noise.
      ASSERT_EQ(run({"-ssp.dat", "-dback.raw"}), 0);
      ASSERT_EQ(run({"-ssp.dat", "-dback22050", "-r", "-i4"}), 0);
      const Bytes wav = ReadFile(dir / "sp7200.wav");
      // Skips the 44 header bytes of a plain PCM WAV, leaving the exact samples the compressor was
      // given.
      const std::vector<int16_t> input = BytesToSamples(Bytes(wav.begin() + 44, wav.end()));
      const std::vector<int16_t> decoded = BytesToSamples(ReadFile(dir / "back.raw"));
      // SnrDb stops at the end of the decoded samples, so a result cut short could still score
      // well without this check.
      ASSERT_GT(decoded.size(), 40000u);
      const double snr = SnrDb(input, decoded);
      std::printf("%s: %d bits per sample, SNR %.2f dB\n", binary, bits, snr);
      // floors is indexed by the depth itself, so its first two entries are fillers; 3 bits must
      // reach 15.5 dB.
      EXPECT_GE(snr, floors[bits]) << binary << ' ' << bits;
      // The first ten characters hold rate, width and channels; the frame count after them is left
      // open.
      EXPECT_EQ(PythonWave(dir, "back22050.wav").substr(0, 10), "22050 2 1 ");
    }
  }
}

}  // namespace
