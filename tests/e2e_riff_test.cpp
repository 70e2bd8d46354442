// RIFF sources and destinations end to end, with files this tool writes and
// files written by hand or by other tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <unistd.h>

#include "tests/e2e_support.h"
#include "tests/support/signals.h"
#include "tests/support/wav.h"

namespace {

using namespace testing_support;

// Data bytes of a file this tool wrote, after checking its header.
Bytes CheckedData(const Bytes& f, uint16_t category, uint32_t rate, uint16_t bits) {
  const size_t header = category == 1 ? 44 : 88;
  EXPECT_GE(f.size(), header);
  if (f.size() < header) return {};
  EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "RIFF");
  EXPECT_EQ(Le32(f, 4), f.size() - 8);
  EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le32(f, 16), category == 1 ? 16u : 59u);
  EXPECT_EQ(Le16(f, 20), category);
  EXPECT_EQ(Le16(f, 22), 1);
  EXPECT_EQ(Le32(f, 24), rate);
  EXPECT_EQ(Le32(f, 28), rate * bits / 8);
  EXPECT_EQ(Le16(f, 32), (bits + 7) / 8);
  EXPECT_EQ(Le16(f, 34), bits);
  if (category == 2) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[38])), "HALVERON;ADPCM;8");
  }
  EXPECT_EQ(std::string(f.begin() + static_cast<long>(header) - 8, f.begin() + static_cast<long>(header) - 4), "data");
  const uint32_t n = Le32(f, header - 4);
  EXPECT_EQ(header + n + (n & 1), f.size());
  return Bytes(f.begin() + static_cast<long>(header), f.begin() + static_cast<long>(header + std::min<size_t>(n, f.size() - header)));
}

TEST(Riff, CompressedRiffRoundTripMatchesTheRawPath) {
  TempDir dir;
  const std::vector<int16_t> speech = Noise(10000, 1, 12000);
  WriteFile(dir / "in.raw", SamplesToBytes(speech));
  ASSERT_EQ(RunTool(dir, {"-c", "-4", "-sin.raw", "-draw.723"}).status, 0);
  RunResult r = RunTool(dir, {"-c", "-4", "-sin.raw", "-dtake", "-r"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(CheckedData(ReadFile(dir / "take.dat"), 2, 7200, 4), ReadFile(dir / "raw.723"));

  // The bits per sample come from the file, whatever -2 says.
  r = RunTool(dir, {"-2", "-stake.dat", "-dfromriff.raw"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(ReportOf(r.out).find("\nBits Per Sample: 4\n"), std::string::npos) << r.out;
  EXPECT_NE(ReportOf(r.out).find("Source file: take.dat (Riff file format)\n"), std::string::npos);
  ASSERT_EQ(RunTool(dir, {"-4", "-sraw.723", "-dfromraw.raw"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "fromriff.raw"), ReadFile(dir / "fromraw.raw"));

  // Decompressing to a PCM WAV at 22050 Hz.
  ASSERT_EQ(RunTool(dir, {"-stake.dat", "-dwide", "-r", "-i4"}).status, 0);
  ASSERT_EQ(RunTool(dir, {"-4", "-sraw.723", "-dwide.raw", "-i4"}).status, 0);
  EXPECT_EQ(CheckedData(ReadFile(dir / "wide.wav"), 1, 22050, 16), ReadFile(dir / "wide.raw"));
}

TEST(Riff, EmptySourceStillGivesAValidFileThatReadsBack) {
  TempDir dir;
  WriteFile(dir / "empty.raw", {});
  ASSERT_EQ(RunTool(dir, {"-c", "-sempty.raw", "-dempty", "-r"}).status, 0);
  const Bytes f = ReadFile(dir / "empty.dat");
  EXPECT_EQ(f.size(), 88u);
  CheckedData(f, 2, 7200, 3);
  const RunResult r = RunTool(dir, {"-sempty.dat", "-dempty.raw"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("(Riff file format)"), std::string::npos);
}

TEST(Riff, EightBitPcmSourceIsWidenedUnsigned) {
  TempDir dir;
  const std::vector<int16_t> speech = Noise(3000, 2, 12000);
  Bytes u8;
  std::vector<int16_t> widened;
  for (int16_t s : speech) {
    u8.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) + 0x80));
    widened.push_back(static_cast<int16_t>((s >> 8) * 256));
  }
  WavShape form;
  form.bits = 8;
  WriteFile(dir / "u8.wav", MakeWav(form, u8));
  WriteFile(dir / "wide.raw", SamplesToBytes(widened));
  const RunResult r = RunTool(dir, {"-c", "-su8.wav", "-du8.723"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(ReportOf(r.out).find("Unmake SB Conversion: Yes\n"), std::string::npos) << r.out;
  ASSERT_EQ(RunTool(dir, {"-c", "-swide.raw", "-dwide.723"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "u8.723"), ReadFile(dir / "wide.723"));

  // -v2 on the same file: unsigned widening, 11025 Hz header, 8 bits with -w.
  ASSERT_EQ(RunTool(dir, {"-v2", "-su8.wav", "-dhalf", "-r"}).status, 0);
  ASSERT_EQ(RunTool(dir, {"-v2", "-swide.raw", "-dhalf.raw"}).status, 0);
  EXPECT_EQ(CheckedData(ReadFile(dir / "half.wav"), 1, 11025, 16), ReadFile(dir / "half.raw"));
  ASSERT_EQ(RunTool(dir, {"-v2", "-su8.wav", "-dhalf8", "-r", "-w"}).status, 0);
  EXPECT_EQ(CheckedData(ReadFile(dir / "half8.wav"), 1, 11025, 8).size(), ReadFile(dir / "half.raw").size() / 2);
}

TEST(Riff, SourcesWithOtherChunksAndLongerFormats) {
  TempDir dir;
  const std::vector<int16_t> speech = Noise(4000, 3, 12000);
  const Bytes pcm = SamplesToBytes(speech);
  WriteFile(dir / "plain.raw", pcm);
  ASSERT_EQ(RunTool(dir, {"-c", "-splain.raw", "-dplain.723"}).status, 0);
  const Bytes expected = ReadFile(dir / "plain.723");
  Bytes trailer;
  PutTag(trailer, "LIST");
  Put32(trailer, 4000);
  trailer.insert(trailer.end(), 4000, 0x55);
  WavShape list;
  list.listBeforeData = true;
  WavShape longFmt;
  longFmt.fmtExtra = 2;
  const Bytes files[] = {MakeWav(list, pcm), MakeWav(longFmt, pcm), MakeWav(WavShape{}, pcm, trailer)};
  for (const Bytes& f : files) {
    WriteFile(dir / "src+1.wav", f);
    const RunResult r = RunTool(dir, {"-c", "-ssrc+1.wav", "-dout+1.723"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("(Riff file format)"), std::string::npos);
    // The chunk behind the data is not audio.
    EXPECT_EQ(ReadFile(dir / "out+1.723"), expected);
  }
}

// A WAV behind a leading chunk is a WAV from a pipe (cat file | vctool) as
// from the file itself: the header is never decimated as audio.
TEST(Riff, AWavBehindALeadingChunkIsTheSameThroughAPipe) {
  TempDir dir;
  const Bytes pcm = SamplesToBytes(Noise(22050, 5, 12000));
  const Bytes wav = Cat({Chunk("JUNK", Bytes(28, 0x55)), MakeWav(WavShape{1, 1, 22050}, pcm)});
  WriteFile(dir / "lead.wav", wav);
  const RunResult file = RunTool(dir, {"-v1", "-slead.wav", "-dfile.raw"});
  ASSERT_EQ(file.status, 0) << file.out;
  ASSERT_NE(file.out.find("Source file: lead.wav (Riff file format)"), std::string::npos) << file.out;
  RunOptions piped;
  piped.input = std::string(wav.begin(), wav.end());
  const RunResult pipe = RunTool(dir, {"-v1", "-s-", "-dpipe.raw"}, piped);
  ASSERT_EQ(pipe.status, 0) << pipe.out;
  EXPECT_NE(pipe.out.find("Source file: - (Riff file format)"), std::string::npos) << pipe.out;
  EXPECT_EQ(ReadFile(dir / "pipe.raw"), ReadFile(dir / "file.raw"));
}

struct RefusedCase {
  const char* name;
  std::vector<std::string> args;
  WavShape form;
  const char* line;
};

TEST(Riff, SourcesTheOperationCannotProcessAreRefused) {
  WavShape stereo;
  stereo.channels = 2;
  WavShape deep;
  deep.bits = 24;
  WavShape twelve;  // between the two depths the operations take
  twelve.bits = 12;
  WavShape foreign;
  foreign.category = 2;
  foreign.bits = 4;
  foreign.compression = "some other coder";
  WavShape ours;
  ours.category = 2;
  ours.bits = 3;
  ours.compression = "Halveron ADPCM 1991;8";
  WavShape bogusSize;
  bogusSize.riffSize = 0xFFFFFFFF;
  const RefusedCase cases[] = {
      {"pcm to decompress", {}, WavShape{}, "Error -- Invalid RIFF Format for Decompression, Module: vctool, Line: 664\n"},
      {"stereo to compress", {"-c"}, stereo, "Error -- Invalid RIFF Format for Compressiion, Module: vctool, Line: 708\n"},
      {"24-bit to decimate", {"-v1"}, deep, "Error -- Invalid RIFF Format for Decimation, Module: vctool, Line: 685\n"},
      {"12-bit to compress", {"-c"}, twelve, "Error -- Invalid RIFF Format for Compressiion, Module: vctool, Line: 708\n"},
      {"12-bit to decimate", {"-v"}, twelve, "Error -- Invalid RIFF Format for Decimation, Module: vctool, Line: 685\n"},
      {"compressed to decimate", {"-v"}, ours, "Error -- Invalid RIFF Format for Decimation, Module: vctool, Line: 685\n"},
      {"foreign coder", {}, foreign, "Error -- Invalid RIFF Format for Decompression, Module: vctool, Line: 664\n"},
      {"bogus RIFF size", {"-c"}, bogusSize, "Error -- VF_OpenVoice, Module: vctool, Line: 642, Code: 5\n"},
  };
  for (const RefusedCase& c : cases) {
    TempDir dir;
    WriteFile(dir / "src.wav", MakeWav(c.form, Bytes(600, 1)));
    std::vector<std::string> args = c.args;
    args.push_back("-ssrc.wav");
    args.push_back("-dout");
    const RunResult r = RunTool(dir, args);
    EXPECT_EQ(r.out, Banner(VCTOOL_BIN) + c.line) << c.name;
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_FALSE(FileExists(dir / "out")) << c.name;
  }
  // Formats the voice-file library does not know are refused by its open,
  // whatever the operation: unknown categories, the extensible one among them.
  const char* const unsupported = "Error -- VF_OpenVoice, Module: vctool, Line: 642, Code: -32767\n";
  for (uint16_t category : {0, 3, 0xFFFE}) {
    WavShape form;
    form.category = category;
    for (const char* op : {"-c", "-v", "-v3", "-t", "-i1"}) {
      TempDir dir;
      WriteFile(dir / "src.wav", MakeWav(form, Bytes(600, 1)));
      const RunResult r = RunTool(dir, {op, "-ssrc.wav", "-dout"});
      EXPECT_EQ(r.out, Banner(VCTOOL_BIN) + unsupported) << form.category << " " << op;
      EXPECT_EQ(r.status, 1) << op;
      EXPECT_FALSE(FileExists(dir / "out")) << op;
    }
  }
}

TEST(Riff, FormatChunksShorterThanTheirCategoryAreReadInFull) {
  // The 16 or 59 bytes of the fields are read whatever the format chunk's
  // size says, the operation judges what they hold, and the data chunk is
  // found behind the declared size.
  WavShape ours;
  ours.category = 2;
  ours.bits = 3;
  ours.compression = "HALVERON;ADPCM;8";
  const Bytes words = SamplesToBytes(Noise(150, 7, 9000));
  TempDir dir;
  WriteFile(dir / "full.wav", MakeWav(ours, words));
  ASSERT_EQ(RunTool(dir, {"-sfull.wav", "-dfull.raw"}).status, 0);
  const Bytes decoded = ReadFile(dir / "full.raw");
  ASSERT_FALSE(decoded.empty());
  for (uint16_t cut : {1, 9}) {  // 58 and 50 bytes: the text is whole in both
    WavShape w = ours;
    w.fmtCut = cut;
    WriteFile(dir / "cut.wav", MakeWav(w, words));
    const RunResult r = RunTool(dir, {"-scut.wav", "-dcut.raw"});
    EXPECT_EQ(r.status, 0) << cut << r.out;
    EXPECT_EQ(ReadFile(dir / "cut.raw"), decoded) << cut;
  }

  WavShape shortPcm;  // 14 bytes: bits per sample from the data chunk's "da"
  shortPcm.fmtCut = 2;
  WavShape bareCompressed;  // category 2 with the 16 bytes of a PCM format
  bareCompressed.category = 2;
  bareCompressed.bits = 3;
  const struct {
    const char* name;
    WavShape form;
    const char* op;
    const char* line;
  } judged[] = {
      {"short PCM to compress", shortPcm, "-c", "Error -- Invalid RIFF Format for Compressiion, Module: vctool, Line: 708\n"},
      {"short PCM to decimate", shortPcm, "-v", "Error -- Invalid RIFF Format for Decimation, Module: vctool, Line: 685\n"},
      {"short PCM to decompress", shortPcm, nullptr,
       "Error -- Invalid RIFF Format for Decompression, Module: vctool, Line: 664\n"},
      {"bare compressed", bareCompressed, nullptr,
       "Error -- Invalid RIFF Format for Decompression, Module: vctool, Line: 664\n"},
  };
  for (const auto& c : judged) {
    TempDir d;
    WriteFile(d / "src.wav", MakeWav(c.form, Bytes(600, 1)));
    std::vector<std::string> args = {"-ssrc.wav", "-dout"};
    if (c.op != nullptr) args.insert(args.begin(), c.op);
    const RunResult r = RunTool(d, args);
    EXPECT_EQ(r.out, Banner(VCTOOL_BIN) + c.line) << c.name;
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_FALSE(FileExists(d / "out")) << c.name;
  }

  // A file that ends inside those bytes cannot be read; an empty format
  // chunk takes its fields from the chunk behind it, here "data" as the
  // category.
  WavShape cutShort = ours;
  cutShort.fmtCut = 30;
  const struct {
    Bytes file;
    const char* line;
  } unread[] = {
      {MakeWav(cutShort, {}), "Error -- VF_OpenVoice, Module: vctool, Line: 642, Code: -32764\n"},
      {Wave(Cat({Chunk("fmt ", {}), Chunk("data", Bytes(600, 1))})),
       "Error -- VF_OpenVoice, Module: vctool, Line: 642, Code: -32767\n"},
  };
  for (const auto& c : unread) {
    for (const char* op : {"-c", "-v"}) {
      TempDir d;
      WriteFile(d / "src.wav", c.file);
      const RunResult r = RunTool(d, {op, "-ssrc.wav", "-dout"});
      EXPECT_EQ(r.out, Banner(VCTOOL_BIN) + c.line) << op;
      EXPECT_EQ(r.status, 1) << op;
      EXPECT_FALSE(FileExists(d / "out")) << op;
    }
  }
}

TEST(Riff, TheSecondIdTextIsAccepted) {
  WavShape ours;
  ours.category = 2;
  ours.bits = 3;
  ours.compression = "Halveron ADPCM 1991;8";
  // The second id text of this codec is accepted.
  TempDir dir;
  WriteFile(dir / "old.wav", MakeWav(ours, Bytes(600, 1)));
  EXPECT_EQ(RunTool(dir, {"-sold.wav", "-dout"}).status, 0);
}

TEST(Riff, OddSourcesForTheOtherOperations) {
  TempDir dir;
  // A compressed file that declares a depth this codec does not have.
  WavShape five;
  five.category = 2;
  five.bits = 5;
  five.compression = "HALVERON;ADPCM;8";
  WriteFile(dir / "five.wav", MakeWav(five, Bytes(60, 3)));
  RunResult r = RunTool(dir, {"-sfive.wav", "-dout.raw"});
  EXPECT_NE(r.out.find("Bits Per Sample: 5\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Error -- Error in BPS selection, Module: vctool, Line: 982\n"), std::string::npos);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(FileExists(dir / "out.raw"));

  // The test pattern opens a RIFF source of its default name without judging
  // it and never reads it; its destination of the same name is then written.
  WriteFile(dir / "utf3.vce", MakeWav(five, Bytes(60, 3)));
  r = RunTool(dir, {"-t"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReportOf(r.out).find("Source file"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "utf3.vce").size(), 576000u);
}

TEST(Riff, DestinationHeadersOfEveryOperation) {
  TempDir dir;
  WriteFile(dir / "in.raw", SamplesToBytes(Noise(2000, 5, 12000)));
  struct {
    std::vector<std::string> args;
    const char* file;
    uint16_t category;
    uint32_t rate;
    uint16_t bits;
  } cases[] = {
      {{"-t", "-r"}, "utf3.wav", 1, 7200, 16},
      {{"-t", "-r", "-w", "-dtone8"}, "tone8.wav", 1, 7200, 8},
      {{"-t", "-r", "-z8000", "-dtone8k"}, "tone8k.wav", 1, 8000, 16},
      {{"-t", "-r", "-i1", "-dtone14"}, "tone14.wav", 1, 14400, 16},
      {{"-v", "-r", "-w", "-sin.raw", "-dv8"}, "v8.wav", 1, 7200, 8},
      {{"-v3", "-r", "-sin.raw", "-dq"}, "q.wav", 1, 11025, 16},
      {{"-c", "-2", "-r", "-sin.raw", "-dc2"}, "c2.dat", 2, 7200, 2},
      {{"-c", "-r", "-z11025", "-sin.raw", "-dc3"}, "c3.dat", 2, 11025, 3},
      // Named 21.1 kHz, its samples are at 21600 Hz, and the header says so;
      // -z still decides.
      {{"-i2", "-r", "-sin.raw", "-di2"}, "i2.wav", 1, 21600, 16},
      {{"-t1", "-i2", "-r", "-dti2"}, "ti2.wav", 1, 21600, 16},
      {{"-i2", "-r", "-z21100", "-sin.raw", "-di2z"}, "i2z.wav", 1, 21100, 16},
  };
  for (const auto& c : cases) {
    const RunResult r = RunTool(dir, c.args);
    ASSERT_EQ(r.status, 0) << r.out;
    CheckedData(ReadFile(dir / c.file), c.category, c.rate, c.bits);
  }
  EXPECT_EQ(ReadFile(dir / "utf3.wav").size(), 44u + 576000u);
}

TEST(Riff, FullDeviceFailsAtTheHeader) {
  TempDir dir;
  WriteFile(dir / "in.raw", SamplesToBytes(Noise(2000, 6, 12000)));
  // -r forces the extension, so reach the device through a link.
  ASSERT_EQ(::symlink("/dev/full", (dir / "full.dat").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/full", (dir / "full.wav").c_str()), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-c", "-sin.raw", "-dfull", "-r"}, {"-t", "-r", "-dfull"}, {"-v", "-sin.raw", "-dfull", "-r"}}) {
    const RunResult r = RunTool(dir, args);
    EXPECT_NE(r.out.find("Error -- VF_OpenVoice, Module: vctool, Line: 530, Code: 3\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 1);
  }
}

}  // namespace
