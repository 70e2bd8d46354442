// Bare names typed in source-first order, destinations that name a folder,
// and one bare name too many.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/e2e_support.h"
#include "tests/support/signals.h"
#include "tests/support/wav.h"

namespace {

using namespace testing_support;

// Runs the tool in temporary folders with command lines whose names are easy to mix up, and checks
// the exit status, the error line on standard output, the explanation on standard error and the
// files left behind. The helpers build raw, PCM and compressed inputs from fixed seeds, so their
// bytes are the same on each run. One test expects swapped names to be refused, its counterpart
// runs near misses that must still work, and the last two cover folder destinations and a surplus
// bare name.
Bytes Speech(size_t samples, uint32_t seed = 3) { return SamplesToBytes(SpeechLike(samples, 8000.0, seed)); }

Bytes PcmWav(uint32_t rate, size_t samples) {
  WavShape shape;
  shape.rate = rate;
  return MakeWav(shape, Speech(samples));
}

// Only the header marks this as compressed: the data is pseudo-random, two bytes to a word, so
// RezWav(600) carries 1200 data bytes.
Bytes RezWav(size_t words) {
  WavShape shape;
  shape.category = 2;
  shape.bits = 3;
  shape.compression = "HALVERON;ADPCM;8";
  return MakeWav(shape, RandomBytes(words * 2, 9));
}

const char kSwapped[] = "Error -- Destination looks like the source, Module: vctool, Line: 752\n";

struct SwapCase {
  const char* name;
  std::vector<std::pair<std::string, Bytes>> files;
  std::vector<std::string> args;
  const char* kept;  // the file that must not change
};

// The three conditions hold: a bare destination, an existing file the run
// could read, a source that is no such file. Nothing is written.
TEST(SwappedNames, SourceFirstOrderIsRefusedBeforeAnythingIsWritten) {
  // The first bare name is taken as the destination and the second as the source, so the first one
  // in args is the file at risk. The pipe row lists a single file because the loop below expects
  // every listed name in the message.
  const SwapCase cases[] = {
      {"compress a raw source over a 7200 Hz WAV",
       {{"take7200.wav", PcmWav(7200, 4000)}, {"take.rez", Speech(4000)}},
       {"-c", "take7200.wav", "take.rez"},
       "take7200.wav"},
      {"decimate a 7200 Hz WAV over the 22050 Hz one",
       {{"speech22050.wav", PcmWav(22050, 8000)}, {"speech7200.wav", PcmWav(7200, 2600)}},
       {"-v1", "speech22050.wav", "speech7200.wav", "-r"},
       "speech22050.wav"},
      {"compress an REZ RIFF file over a 7200 Hz WAV",
       {{"take7200.wav", PcmWav(7200, 4000)}, {"prompt.dat", RezWav(600)}},
       {"-c", "take7200.wav", "prompt.dat"},
       "take7200.wav"},
      {"a raw source through a pipe name",
       {{"take7200.wav", PcmWav(7200, 4000)}},
       {"-c", "take7200.wav", "/dev/stdin"},
       "take7200.wav"},
      {"decompress raw samples over an REZ RIFF file",
       {{"prompt.dat", RezWav(600)}, {"prompt.raw", Speech(4000)}},
       {"prompt.dat", "prompt.raw"},
       "prompt.dat"},
  };
  for (const SwapCase& c : cases) {
    TempDir dir;
    for (const auto& [name, bytes] : c.files) WriteFile(dir / name, bytes);
    const Bytes before = ReadFile(dir / c.kept);
    const RunResult r = RunTool(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.out.find(kSwapped), std::string::npos) << c.name << "\n" << r.out;
    EXPECT_EQ(r.out.find("Operation:"), std::string::npos) << c.name << ": no settings report";
    EXPECT_NE(r.err.find("-s/-d, or swap them"), std::string::npos) << c.name << "\n" << r.err;
    for (const auto& [name, bytes] : c.files) {
      // The quotes are part of the match, so a name inside a longer one does not count.
      EXPECT_NE(r.err.find("'" + name + "'"), std::string::npos) << c.name << ": names " << name << "\n" << r.err;
      EXPECT_EQ(ReadFile(dir / name), bytes) << c.name << ": " << name << " changed";
    }
  }
}

// Where any one condition fails, the run goes on as it always did.
TEST(SwappedNames, GuardStaysOutOfCorrectAndUndecidableRuns) {
  // One folder serves all these runs, so outputs stay behind for the next command. A run added
  // here needs names of its own where it must not meet them.
  TempDir dir;
  WriteFile(dir / "in.wav", PcmWav(22050, 8000));
  WriteFile(dir / "take7200.wav", PcmWav(7200, 4000));
  WriteFile(dir / "take.rez", Speech(4000));
  WriteFile(dir / "prompt.rez", RandomBytes(1200, 4));
  WriteFile(dir / "prompt8.raw", Bytes(300, 0x80));
  WriteFile(dir / "in7200.wav", PcmWav(7200, 4000));

  // Re-running a correct command over its own earlier output.
  ASSERT_EQ(RunTool(dir, {"-v1", "-r", "out", "in.wav"}).status, 0);
  // The first run creates the destination and this one finds it there: an existing, readable
  // destination alone must not cause a refusal. With -r the name becomes out.wav here and out.dat
  // under -c, so the two pairs do not meet.
  const RunResult again = RunTool(dir, {"-v1", "-r", "out", "in.wav"});
  EXPECT_EQ(again.status, 0) << again.out;
  ASSERT_EQ(RunTool(dir, {"-c", "-r", "out", "in7200.wav"}).status, 0);
  const RunResult compressAgain = RunTool(dir, {"-c", "-r", "out", "in7200.wav"});
  EXPECT_EQ(compressAgain.status, 0) << compressAgain.out;

  // -d says which is which.
  const RunResult named = RunTool(dir, {"-c", "-dtake7200.wav", "-stake.rez"});
  EXPECT_EQ(named.status, 0) << named.out;
  // 4000 samples make 250 frames of 16, each coded as 3 words of 2 bytes: 1500 bytes. Without -r
  // no header is added, whatever the name ends in.
  EXPECT_EQ(ReadFile(dir / "take7200.wav").size(), 4000u / 16 * 3 * 2);


  // Raw both ways cannot be told apart.
  const RunResult raw = RunTool(dir, {"-4", "prompt.rez", "prompt8.raw", "-w"});
  EXPECT_EQ(raw.status, 0) << raw.out;
  EXPECT_EQ(raw.out.find(kSwapped), std::string::npos);
}

// With -r the failure comes from the voice-file open, without it from the plain open, where 21 is
// EISDIR on Linux. A trailing slash marks newdir/ as a folder though it does not exist, while
// outdir without one is known only from the disk.
TEST(FolderDestination, IsRefusedWithTheCreateLine) {
  TempDir dir;
  WriteFile(dir / "in.723", RandomBytes(600, 2));
  ASSERT_EQ(::mkdir((dir / "outdir").c_str(), 0755), 0);
  struct Case {
    std::vector<std::string> args;
    const char* line;
  } const cases[] = {
      {{"-sin.723", "-doutdir/", "-r"}, "Error -- VF_OpenVoice, Module: vctool, Line: 530, Code: -32763\n"},
      {{"-sin.723", "-dnewdir/", "-r"}, "Error -- VF_OpenVoice, Module: vctool, Line: 530, Code: -32763\n"},
      {{"-sin.723", "-doutdir/.", "-r"}, "Error -- VF_OpenVoice, Module: vctool, Line: 530, Code: -32763\n"},
      {{"-sin.723", "-doutdir/"}, "Error -- Open, Module: vctool, Line: 539, Code: 21\n"},
      {{"-sin.723", "-doutdir"}, "Error -- Open, Module: vctool, Line: 539, Code: 21\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunTool(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.args[1];
    EXPECT_NE(r.out.find(c.line), std::string::npos) << c.args[1] << "\n" << r.out;
    EXPECT_NE(r.err.find("is a folder"), std::string::npos) << c.args[1] << "\n" << r.err;
  }
  // An extension added to "outdir/" would give a hidden file named .wav or .dat, easily missed in
  // a listing. The missing folder must not be created either.
  EXPECT_FALSE(FileExists(dir / "outdir/.wav"));
  EXPECT_FALSE(FileExists(dir / "outdir/.dat"));
  EXPECT_FALSE(FileExists(dir / "newdir"));
}

TEST(BareNames, AThirdOneReplacesTheSecondWithAWarning) {
  TempDir dir;
  WriteFile(dir / "a.723", RandomBytes(600, 2));
  WriteFile(dir / "b.723", RandomBytes(900, 3));
  const RunResult r = RunTool(dir, {"out.raw", "a.723", "b.723"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Source file: b.723\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("vctool: 'b.723' replaces 'a.723' as the source"), std::string::npos) << r.err;
  // The control run: two bare names fill destination and source, so nothing is replaced and no
  // warning may appear.
  const RunResult two = RunTool(dir, {"out.raw", "a.723"});
  EXPECT_EQ(two.err.find("replaces"), std::string::npos) << two.err;
}

}  // namespace
