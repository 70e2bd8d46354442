// The console a new user meets: help that runs no job, the standard streams
// in pipes, an explanation after every error line, warnings of mistakes,
// --info, --quiet, and the line a stop leaves. Standard output stays as it
// always was; everything added goes to standard error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/e2e_support.h"

namespace {

using namespace testing_support;

// Drives the tool as a person or a shell script would and checks what appears on each output
// stream. Most tests first create inputs, either with Wave, which builds small WAVE files byte by
// byte, or with MakeSpeech, which lets the tool produce matching raw, WAV and compressed files.
// They then compare a run's output with that of a plain run or with fixed text. Tests that need a
// terminal fork the tool onto a pseudo-terminal, and tests of an interrupted run feed it through a
// fifo from a thread, so that the input does not end before the stop arrives.
const std::string kSpeech = std::string(VCTOOL_SOURCE_DIR) + "/data/speech22050.wav";

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The length is compared first, since the subtraction would wrap around for a text shorter than
// its tail.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// Writes the lowest byte first, as RIFF requires, independent of the host's byte order.
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Copies exactly four characters and no terminator, so the id must be at least that long.
void PutId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

// A WAVE file of one format chunk (16 bytes of fields) and a data chunk.
Bytes Wave(uint16_t category, uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& data) {
  // The body is built first because the RIFF header in front of it needs its size. That size
  // excludes the 8 bytes of id and size: with 600 data bytes it is 4 + 24 + 8 + 600 = 636. No pad
  // byte is added, so data should have an even length.
  Bytes body;
  PutId(body, "WAVE");
  PutId(body, "fmt ");
  Put32(body, 16);
  Put16(body, category);
  Put16(body, channels);
  Put32(body, rate);
  // Bytes per second: 48000 Hz, 2 channels and 24 bits give 288000, and the block size on the next
  // line is 6.
  Put32(body, rate * channels * bits / 8);
  Put16(body, static_cast<uint16_t>(channels * bits / 8));
  Put16(body, bits);
  PutId(body, "data");
  Put32(body, static_cast<uint32_t>(data.size()));
  body.insert(body.end(), data.begin(), data.end());
  Bytes file;
  PutId(file, "RIFF");
  Put32(file, static_cast<uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// Speech at 7200 Hz: raw samples (sp.raw), a WAV (sp.wav), raw REZ words
// (sp.723) and an REZ RIFF file (sp.dat).
void MakeSpeech(const TempDir& dir) {
  // This run has to come first, because the two compressions below read the sp.raw it writes. The
  // runs with -r pass just "sp" and rely on the tool to add .wav or .dat.
  ASSERT_EQ(RunTool(dir, {"-v1", "-s" + kSpeech, "-dsp.raw"}).status, 0);
  ASSERT_EQ(RunTool(dir, {"-v1", "-s" + kSpeech, "-dsp", "-r"}).status, 0);
  ASSERT_EQ(RunTool(dir, {"-c", "-ssp.raw", "-dsp.723"}).status, 0);
  ASSERT_EQ(RunTool(dir, {"-c", "-ssp.raw", "-dsp", "-r"}).status, 0);
}

// The help text as "?" prints it, without the banner.
std::string UsageText(const TempDir& dir) {
  const RunResult r = RunTool(dir, {"?"});
  return r.out.substr(Banner(VCTOOL_BIN).size());
}

// --- help, version ---------------------------------------------------------

TEST(Console, HelpPrintsTheUsageAndTheLongOptionsAndRunsNothing) {
  TempDir dir;
  const std::string usage = UsageText(dir);
  // Makes sure that the text taken from "?" really is the usage. An empty text would match as a
  // prefix of anything in the loop below.
  const std::string first = "\nUsage <Destination File> <Source File> -<Option> -<Options>\n\n";
  ASSERT_EQ(usage.compare(0, first.size(), first), 0) << usage;
  for (const char* ask : {"--help", "-h", "-H", "-?", "--HELP"}) {
    // The request stands between options that would start a job with a missing source, so status 0
    // and an empty standard error show that the job was never tried.
    const RunResult r = RunTool(dir, {"-c", ask, "-sx", "-dy"});
    EXPECT_EQ(r.status, 0) << ask;
    EXPECT_EQ(r.err, "") << ask;
    ASSERT_EQ(r.out.compare(0, usage.size(), usage), 0) << ask << "\n" << r.out;
    const std::string rest = r.out.substr(usage.size());
    for (const char* option : {"--help, -h", "--version", "--info FILE", "--quiet", "--any-source", "-s- / -d-"}) {
      // The leading newline demands that the option begins a line of the help and is not just
      // mentioned in a sentence.
      EXPECT_NE(rest.find(std::string("\n") + option), std::string::npos) << option << "\n" << rest;
    }
  }
  const RunResult v = RunTool(dir, {"--version", "-c"});
  EXPECT_EQ(v.out, Banner(VCTOOL_BIN));
  EXPECT_EQ(v.err, "");
  EXPECT_EQ(v.status, 0);
  // Nothing in this test creates a file itself, so an empty directory covers all the runs above.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no job ran";
}

// --- explanations ----------------------------------------------------------

struct ErrorCase {
  const char* name;
  std::vector<std::string> args;
  const char* line;         // the error line, the last one on standard output
  const char* explanation;  // all of standard error
  bool beforeReport;        // refused during set-up: banner and error line only
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// Gives each case the same small set of sources in a directory of its own. The cases name these
// files in their arguments, and the explanations quote their format, so the values passed to Wave
// and the texts in the table have to change together.
class Explanations : public ::testing::TestWithParam<ErrorCase> {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "in.723", Bytes(600, 0x5a));
    WriteFile(dir_ / "a.723", Bytes(600, 0x11));
    // Valid PCM, but in channels, width and rate not what any operation takes. The next file has a
    // format the tool does not read at all, and the last one is fit for compression and therefore
    // wrong for decompression.
    WriteFile(dir_ / "st.wav", Wave(1, 2, 48000, 24, Bytes(600, 1)));
    WriteFile(dir_ / "fl.wav", Wave(3, 1, 32000, 32, Bytes(600, 0)));
    WriteFile(dir_ / "sp.wav", Wave(1, 1, 7200, 16, Bytes(600, 3)));
  }
  TempDir dir_;
};

TEST_P(Explanations, FollowTheirErrorLine) {
  const ErrorCase& c = GetParam();
  const RunResult r = RunTool(dir_, c.args);
  EXPECT_EQ(r.status, 1);
  // A case refused during set-up must print no settings report, so its output is compared whole.
  // In the other cases the report comes first, and just the end is checked.
  if (c.beforeReport) {
    EXPECT_EQ(r.out, Banner(VCTOOL_BIN) + c.line);
  } else {
    EXPECT_TRUE(EndsWith(r.out, c.line)) << r.out;
  }
  // An exact comparison: one explanation and nothing else may reach standard error.
  EXPECT_EQ(r.err, c.explanation);
}

// The sox commands quoted here follow from the file and the operation: -c asks for 7200 Hz and -v3
// for 44100 Hz, and the rate also goes into the suggested output name. The same missing folder
// yields code 2 for a raw destination and -32763 for a RIFF one, yet the explanation is worded
// alike.
const ErrorCase kErrorCases[] = {
    {"MissingSource", {"-c", "-smissing.raw", "-dout.723"}, "Error -- Open, Module: vctool, Line: 745, Code: 2\n",
     "vctool: cannot open source 'missing.raw': No such file or directory\n", false},
    {"RawDestinationInAMissingFolder", {"-sin.723", "-dno/x.raw"}, "Error -- Open, Module: vctool, Line: 539, Code: 2\n",
     "vctool: cannot create 'no/x.raw': No such file or directory\n", false},
    {"RiffDestinationInAMissingFolder", {"-sin.723", "-dno/x", "-r"},
     "Error -- VF_OpenVoice, Module: vctool, Line: 530, Code: -32763\n",
     "vctool: cannot create 'no/x.wav': No such file or directory\n", false},
    {"StereoWavToCompress", {"-c", "-sst.wav"}, "Error -- Invalid RIFF Format for Compressiion, Module: vctool, Line: 708\n",
     "vctool: 'st.wav' is stereo, 24-bit, 48000 Hz; -c needs mono 8- or 16-bit PCM at 7200 Hz "
     "(try --any-source, or: sox st.wav -c 1 -b 16 -r 7200 st-7200.wav)\n",
     true},
    {"StereoWavToDecimate", {"-v3", "-sst.wav"}, "Error -- Invalid RIFF Format for Decimation, Module: vctool, Line: 685\n",
     "vctool: 'st.wav' is stereo, 24-bit, 48000 Hz; -v3 needs mono 8- or 16-bit PCM at 44100 Hz "
     "(or: sox st.wav -c 1 -b 16 -r 44100 st-44100.wav; to compress it, try -c --any-source)\n",
     true},
    {"PcmWavToDecompress", {"-ssp.wav"}, "Error -- Invalid RIFF Format for Decompression, Module: vctool, Line: 664\n",
     "vctool: 'sp.wav' is mono, 16-bit, 7200 Hz; decompressing needs an REZ RIFF file (format 2, mono, "
     "'HALVERON;ADPCM;8') (it holds samples: to compress it, use -c)\n",
     true},
    {"FloatWav", {"-c", "-sfl.wav"}, "Error -- VF_OpenVoice, Module: vctool, Line: 642, Code: -32767\n",
     "vctool: cannot read source 'fl.wav' as a WAVE file: it is in format 3 (IEEE float), mono, 32000 Hz, which "
     "this program does not read; -c needs mono 8- or 16-bit PCM at 7200 Hz (try --any-source, or: sox fl.wav -c 1 "
     "-b 16 -r 7200 fl-7200.wav)\n",
     true},
    {"SameFile", {"-sa.723", "-da.723"}, "Error -- Source and destination are the same file, Module: vctool, Line: 750\n",
     "vctool: 'a.723' is the source file itself: writing it would destroy the source before it is read; name "
     "another destination\n",
     false},
    {"FullDevice", {"-sin.723", "-d/dev/full"}, "Error -- Write, Module: vctool, Line: 583, Code: 28\n",
     "vctool: cannot write to '/dev/full': No space left on device; it keeps what was written before\n", false},
    {"AnySourceWithoutCompress", {"--any-source", "-ssp.wav"},
     "Error -- Invalid operation for --any-source, Module: vctool, Line: 1425\n",
     "vctool: --any-source reads recordings for compression only, and this run would decompress; add -c\n", true},
    {"AnySourceWithTheTestPattern", {"-t", "--any-source"},
     "Error -- Invalid operation for --any-source, Module: vctool, Line: 1425\n",
     "vctool: --any-source reads recordings for compression only, and this run would write a test pattern; add -c\n",
     true},
};

INSTANTIATE_TEST_SUITE_P(Cases, Explanations, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- warnings --------------------------------------------------------------

TEST(Console, WarningsChangeNothing) {
  TempDir dir;
  MakeSpeech(dir);
  std::filesystem::copy_file(kSpeech, dir / "sp22.wav");
  // Raw samples under a WAV name, for the warning about a missing header.
  WriteFile(dir / "raw.wav", ReadFile(dir / "sp.raw"));
  // Each mistaken command line is paired with the plain one it is taken to mean. Both must give
  // the same report and the same bytes, so a warning cannot alter the run.
  struct Case {
    std::vector<std::string> mistaken, plain;
    const char* warning;
  };
  const Case cases[] = {
      {{"-c", "-x", "-ssp.raw", "-dm.723"}, {"-c", "-ssp.raw", "-dp.723"}, "vctool: unknown option '-x' is ignored\n"},
      {{"-cr", "-ssp.raw", "-dm.723"}, {"-c", "-ssp.raw", "-dp.723"},
       "vctool: '-cr' is read as '-c'; the rest ('r') is ignored: give each option on its own\n"},
      {{"-v5", "-ssp.raw", "-dm.723"}, {"-v0", "-ssp.raw", "-dp.723"},
       "vctool: '-v5' is no decimation (-v0 to -v3); it runs as '-v0', 11025 Hz to 7200 Hz\n"},
      {{"-i5", "-ssp.723", "-dm.723"}, {"-ssp.723", "-dp.723"},
       "vctool: '-i5' is no interpolation (-i1 to -i4); the run interpolates nothing\n"},
      {{"-c", "-2", "-3", "-ssp.raw", "-dm.723"}, {"-c", "-2", "-ssp.raw", "-dp.723"},
       "vctool: '-3' does not undo the '-2' before it: the run uses 2 bits per sample\n"},
  };
  for (const Case& c : cases) {
    const RunResult m = RunTool(dir, c.mistaken);
    const RunResult p = RunTool(dir, c.plain);
    EXPECT_EQ(m.status, 0) << c.mistaken[0];
    // The same report but for the names, and the same result.
    std::string report = ReportOf(p.out);
    const size_t at = report.find("Destination file: p.723");
    ASSERT_NE(at, std::string::npos) << p.out;
    // "Destination file: " is 18 characters long, so this changes the p of p.723 into the m of
    // m.723, the one permitted difference between the reports.
    report[at + 18] = 'm';
    EXPECT_EQ(ReportOf(m.out), report);
    EXPECT_EQ(m.err, c.warning);
    EXPECT_EQ(p.err, "") << c.plain[0] << "\n" << p.err;
    EXPECT_EQ(ReadFile(dir / "m.723"), ReadFile(dir / "p.723")) << c.mistaken[0];
  }
  // What the source holds: the run is the classic one, the warning says what
  // it will make of it.
  const struct {
    std::vector<std::string> args;
    const char* warning;
    const char* sourceLine;
  } sources[] = {
      {{"-c", "-ssp22.wav", "-dm.723"},
       "vctool: 'sp22.wav' is 22050 Hz but -c takes 7200 Hz samples; decimate it first with -v1, or use --any-source\n",
       "Source file: sp22.wav (Riff file format)\n"},
      {{"-c", "-sraw.wav", "-dm.723"},
       "vctool: 'raw.wav' is named like a WAV file but holds no RIFF WAVE header, so it is read as raw samples\n",
       "Source file: raw.wav\n"},
      {{"-v", "-ssp.wav", "-dm.raw"},
       "vctool: 'sp.wav' is 7200 Hz but -v takes 11025 Hz samples; it is ready to compress with -c\n",
       "Source file: sp.wav (Riff file format)\n"},
  };
  for (const auto& c : sources) {
    const RunResult r = RunTool(dir, c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.warning);
    EXPECT_NE(ReportOf(r.out).find(c.sourceLine), std::string::npos) << r.out;
    // Taking 22050 Hz samples for 7200 Hz ones yields 22050 / 7200, about 3.06 times as many codes
    // as the decimated speech. The 100 bytes are slack.
    if (c.args[1] == "-ssp22.wav") {
      EXPECT_GT(ReadFile(dir / "m.723").size(), 3 * ReadFile(dir / "sp.723").size() - 100)
          << "22050 Hz samples taken for 7200 Hz ones";
    }
  }
}

// --- the standard streams --------------------------------------------------

TEST(Console, PipesCarryOnlyDataAndTheConsoleMovesToStandardError) {
  TempDir dir;
  MakeSpeech(dir);
  std::filesystem::copy_file(kSpeech, dir / "sp22.wav");
  // Each row describes one job twice, once through the standard streams and once between named
  // files. The input named in the row is the source of the file job too, so both results must be
  // identical.
  struct Case {
    std::vector<std::string> args;
    const char* input;       // the file fed to standard input
    std::vector<std::string> fileArgs;  // the same job between named files, writing f.out
    const char* sourceLine;  // the report's source line
  };
  const Case cases[] = {
      {{"-c", "-s-", "-d-"}, "sp.wav", {"-c", "-ssp.wav", "-df.out"}, "Source file: - (Riff file format)\n"},
      {{"-c", "-s-", "-d-"}, "sp.raw", {"-c", "-ssp.raw", "-df.out"}, "Source file: -\n"},
      {{"-s/dev/stdin", "-d/dev/stdout", "-i4"}, "sp.dat", {"-ssp.dat", "-df.out", "-i4"},
       "Source file: /dev/stdin (Riff file format)\n"},
      {{"-4", "-s-", "-d-", "-w"}, "sp.723", {"-4", "-ssp.723", "-df.out", "-w"}, "Source file: -\n"},
      {{"-v", "-s-", "-d-"}, "sp.wav", {"-v", "-ssp.wav", "-df.out"}, "Source file: - (Riff file format)\n"},
      // Longer than a buffer holds.
      {{"-v1", "-s-", "-d-"}, "sp22.wav", {"-v1", "-ssp22.wav", "-df.out"}, "Source file: - (Riff file format)\n"},
  };
  for (const Case& c : cases) {
    RunOptions feed;
    feed.input = Text(ReadFile(dir / c.input));
    const RunResult r = RunTool(dir, c.args, feed);
    ASSERT_EQ(RunTool(dir, c.fileArgs).status, 0);
    EXPECT_EQ(r.status, 0) << c.args[0] << "\n" << r.err;
    // Wrapped in EXPECT_TRUE so that a mismatch does not print both binary files.
    EXPECT_TRUE(BytesOf(r.out) == ReadFile(dir / "f.out")) << c.args[0] << ' ' << c.input;
    // The whole console, on standard error.
    EXPECT_EQ(r.err.compare(0, Banner(VCTOOL_BIN).size(), Banner(VCTOOL_BIN)), 0) << r.err;
    EXPECT_NE(r.err.find(c.sourceLine), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\nTime delta:  "), std::string::npos) << r.err;
  }
}

TEST(Console, ARiffDestinationThatCannotBeRewoundIsRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  MakeSpeech(dir);
  // Shared by both refusals below, which differ in the name they quote and in the stream that
  // carries the error line.
  const char* why = "and a RIFF file's sizes are filled in at its start once everything is written; leave out -r "
                    "to write raw data there, or name a file\n";
  RunOptions feed;
  feed.input = Text(ReadFile(dir / "sp.raw"));
  RunResult r = RunTool(dir, {"-c", "-s-", "-d-", "-r"}, feed);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, Banner(VCTOOL_BIN) + "Error -- RIFF destination cannot seek, Module: vctool, Line: 532\n" +
                       "vctool: cannot write a RIFF file to '-': it is a pipe, " + why);
  // A named fifo is refused without waiting for a reader.
  ASSERT_EQ(::mkfifo((dir / "fifo.dat").c_str(), 0600), 0);
  // The tool turns "fifo" into "fifo.dat", the name created above. Opening a fifo for writing
  // normally blocks until someone reads, and nobody does here, so the refusal has to come without
  // such an open or the test would hang.
  r = RunTool(dir, {"-c", "-ssp.raw", "-dfifo", "-r"});
  EXPECT_EQ(r.status, 1);
  // The destination is a named file this time, so banner and error line stay on standard output.
  EXPECT_EQ(r.out, Banner(VCTOOL_BIN) + "Error -- RIFF destination cannot seek, Module: vctool, Line: 532\n");
  EXPECT_EQ(r.err, std::string("vctool: cannot write a RIFF file to 'fifo.dat': it is a pipe, ") + why);
}

TEST(Console, ARiffFileOnStandardOutputIsWrittenWhenItCanSeek) {
  TempDir dir;
  MakeSpeech(dir);
  // The argument after the command becomes $0, which spares quoting the tool's path. exec replaces
  // the shell, so the status is the tool's own.
  const auto shell = [&](const std::string& command) {
    return RunProgram("/bin/sh", {"-c", command, VCTOOL_BIN}, dir.path());
  };
  // Redirection to a regular file gives a standard output that can seek, so the sizes can be
  // filled in and the result must equal sp.dat.
  RunResult r = shell("exec \"$0\" -c -ssp.raw -d- -r > std.dat");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(dir / "std.dat"), ReadFile(dir / "sp.dat"));
  // Appended writes cannot go back to fill in the sizes.
  r = shell("exec \"$0\" -c -ssp.raw -d- -r >> std.dat");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("vctool: cannot write a RIFF file to '-': it is opened for appending, "), std::string::npos) << r.err;
  // The refused run must not have appended anything to the file from the run before.
  EXPECT_EQ(ReadFile(dir / "std.dat"), ReadFile(dir / "sp.dat"));
}

// Standard input is the source: what is typed on the terminal is data, and
// no key stops the run.
TEST(Console, NoKeyTestWhileTheSourceIsStandardInput) {
  TempDir dir;
  int master = -1;
  // The child gets the new terminal as its standard input, output and error; the parent holds the
  // master side.
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    // _exit ends the child without running the test program's exit handlers. The codes 125 and 126
    // tell a failed chdir from a failed exec.
    if (::chdir(dir.path().c_str()) != 0) ::_exit(125);
    ::execl(VCTOOL_BIN, VCTOOL_BIN, "-c", "-s-", "-dtyped.723", static_cast<char*>(nullptr));
    ::_exit(126);
  }
  ASSERT_GT(pid, 0);
  // Keeps reading the terminal so that the tool cannot block on a full buffer. On Linux the read
  // fails once no process holds the other side, which ends the thread.
  std::thread drain([master] {
    char buf[4096];
    while (::read(master, buf, sizeof buf) > 0) {
    }
  });
  // The terminal passes input on by the line, so the newline is needed to deliver the letters. It
  // also counts as data, which makes 65 bytes.
  const std::string line(64, 'k');
  ASSERT_EQ(::write(master, (line + "\n").data(), line.size() + 1), static_cast<ssize_t>(line.size() + 1));
  // Sent right after a newline, on an empty line, where the terminal turns it into an end of file.
  // In the middle of a line it would just hand over the pending characters.
  ASSERT_EQ(::write(master, "\x04", 1), 1);  // the end of the input
  int status = 0;
  // Polls for at most 1000 times 10 ms, about 10 seconds, so a tool that waits for more input
  // cannot hang the test.
  for (int i = 0; i < 1000 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // If the loop already collected the child, this call returns -1 and leaves status untouched.
  // Zero means that the child is still running and has to be killed.
  if (::waitpid(pid, &status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ADD_FAILURE() << "the run did not end with its input";
  }
  ::close(master);
  drain.join();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // 65 bytes: 32 samples, two code groups of 16.
  EXPECT_EQ(ReadFile(dir / "typed.723").size(), 12u);
}

// --- --info ----------------------------------------------------------------

const char* const kInfoOfSmallDat =
    "e.dat: RIFF WAVE file, 106 bytes\n\n"
    "RIFF chunk\n----------\nId:             52 49 46 46 \nSize:           98\nForm/List:      57 41 56 45 \n"
    "Offset to Data: 8\nFlags:          0\n\n"
    "'fmt ' chunk\n------------\nId:             66 6D 74 20 \nSize:           59\nForm/List:      00 00 00 00 \n"
    "Offset to Data: 20\nFlags:          0\n\n"
    "'data' chunk\n------------\nId:             64 61 74 61 \nSize:           18\nForm/List:      00 00 00 00 \n"
    "Offset to Data: 88\nFlags:          0\n\n"
    "Format of e.dat\n---------------\nFormat Category:    2\nNo. of Channels:    1\nSample Rate:        7200\n"
    "Avg. Bytes/Sec:     2700\nBlock Alignment:    1\nNo. of Bits/Sample: 3\nSilence Deletion:   0\n"
    "Compression:        HALVERON;ADPCM;8\n\n"
    "Play Time:          0.006 s (3 code groups of 16 samples at 7200 Hz)\n\n";

TEST(Console, InfoShowsEachFileAsTheToolSeesItAndWritesNothing) {
  TempDir dir;
  // 96 bytes are 48 samples, or 3 code groups, which compress to 18 bytes. With the 88 bytes in
  // front of them that makes the 106 bytes and the RIFF size of 98 in the expected text; 48
  // samples at 7200 Hz last 6.67 ms and are shown as 0.006 s.
  WriteFile(dir / "r.raw", Bytes(96, 9));
  ASSERT_EQ(RunTool(dir, {"-c", "-sr.raw", "-de", "-r"}).status, 0);
  WriteFile(dir / "fl.wav", Wave(3, 2, 32000, 32, Bytes(64, 0)));
  // Counted after the inputs exist and compared at the end, so a file created by any of the --info
  // runs would show.
  const auto before = std::distance(std::filesystem::directory_iterator(dir.path()), {});

  RunResult r = RunTool(dir, {"--info", "e.dat", "r.raw"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, std::string(kInfoOfSmallDat) + "r.raw: raw (no RIFF WAVE chunk), 96 bytes\n\n");

  // A PCM file: its samples and their time.
  r = RunTool(dir, {"--info", "fl.wav"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Not a voice file this program reads: its format is not one this program reads (status "
                       "-32767).\n\nFormat of fl.wav\n----------------\nFormat Category:    3\nNo. of Channels:    2\n"
                       "Sample Rate:        32000\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("*** Unknown Format Category ***\n"), std::string::npos);

  // A file that cannot be read: said on standard error, the others still shown.
  r = RunTool(dir, {"--info", "nope.wav", "r.raw"});
  // One unreadable name makes the whole run fail, although the file after it is still described.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "r.raw: raw (no RIFF WAVE chunk), 96 bytes\n\n");
  EXPECT_EQ(r.err, "vctool: cannot open 'nope.wav': No such file or directory\n");

  // Standard input, through a pipe: a stream of unknown length, whose
  // chunks and format are read from the buffer.
  RunOptions feed;
  feed.input = Text(ReadFile(dir / "e.dat"));
  r = RunTool(dir, {"--info", "-"}, feed);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string piped = kInfoOfSmallDat;
  piped.replace(0, std::strlen("e.dat: RIFF WAVE file, 106 bytes"), "-: RIFF WAVE file, a stream of unknown size");
  // 31 is the length of the heading with its underline: 15 characters, a newline and 15 dashes.
  // The underline follows the length of the name, so "-" gets 11 dashes.
  piped.replace(piped.find("Format of e.dat\n---------------"), 31, "Format of -\n-----------");
  // A stream of unknown size has no play time, so the expected text ends before that line.
  piped.resize(piped.find("Play Time:"));
  EXPECT_EQ(r.out, piped);

  EXPECT_EQ(RunTool(dir, {"--info"}).err, "vctool: --info needs the names of the files to describe\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), before);
}

// --- --quiet ---------------------------------------------------------------

TEST(Console, QuietLeavesOnlyTheErrorLines) {
  TempDir dir;
  MakeSpeech(dir);
  RunResult r = RunTool(dir, {"--quiet", "-c", "-ssp.raw", "-dq.723"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(dir / "q.723"), ReadFile(dir / "sp.723"));
  // The option stands last here and first above: its place on the command line must not matter.
  // Banner and report vanish, while the error line remains on standard output.
  r = RunTool(dir, {"-c", "-smissing.raw", "--quiet"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Error -- Open, Module: vctool, Line: 745, Code: 2\n");
  EXPECT_EQ(r.err, "vctool: cannot open source 'missing.raw': No such file or directory\n");
  // Warnings are still given.
  r = RunTool(dir, {"-c", "-ssp.raw", "-dq.723", "--quiet", "-x"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "vctool: unknown option '-x' is ignored\n");
}

// --- a stop ----------------------------------------------------------------

// The tool reading a fifo that a thread keeps filling, until a signal.
RunResult StopWithSignal(const TempDir& dir, const std::vector<std::string>& args, const std::string& output,
                         int signal, const Bytes& head = {}) {
  ::signal(SIGPIPE, SIG_IGN);
  // SIGPIPE is ignored above because the feeder may still be writing when the tool dies. Its write
  // then returns an error and ends the loop instead of killing the test program.
  const std::string fifo = dir / "in.raw";
  EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Started before the feeder, whose open for writing blocks until the tool has opened the fifo
  // for reading.
  const pid_t pid = StartTool(dir, args);
  std::atomic<bool> stop{false};
  std::thread feeder([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    const Bytes block(8192, 0x35);
    // An optional header goes out ahead of the endless samples; if it cannot be written in full,
    // feeding stops.
    if (!head.empty() && ::write(fd, head.data(), head.size()) != static_cast<ssize_t>(head.size())) stop = true;
    while (!stop && ::write(fd, block.data(), block.size()) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::close(fd);
  });
  // Waits until more than 300000 bytes have reached the output, so that the stop hits a run in
  // progress with something to keep. It gives up after about 10 seconds and sends the signal
  // anyway.
  for (int i = 0; i < 5000; ++i) {
    struct stat st {};
    if (::stat((dir / output).c_str(), &st) == 0 && st.st_size > 300000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(pid, signal);
  // The tool is waited for before stop is set. In the other order the feeder would close the fifo,
  // and the run could end normally at the end of its input.
  const int status = WaitTool(pid);
  stop = true;
  feeder.join();
  RunResult r;
  r.status = status;
  r.out = Text(ReadFile(dir / "stdout.txt"));
  r.err = WithoutSimdNote(Text(ReadFile(dir / "stderr.txt")));
  return r;
}

std::string Seconds(uint64_t ms) {
  char text[32];
  // Cuts to whole milliseconds and pads them to three digits, so 6067 becomes "6.067" and 5
  // becomes "0.005".
  std::snprintf(text, sizeof text, "%llu.%03llu", static_cast<unsigned long long>(ms / 1000),
                static_cast<unsigned long long>(ms % 1000));
  return text;
}

TEST(Console, AStopSaysWhatWasKept) {
  {
    TempDir dir;
    const RunResult r = StopWithSignal(dir, {"-c", "-sin.raw", "-dout.723"}, "out.723", SIGINT);
    // The shell's convention for a run ended by a signal is 128 plus its number: 130 for SIGINT,
    // which is 2, and 143 for SIGTERM, which is 15.
    EXPECT_EQ(r.status, 130);
    EXPECT_EQ(r.out.find("Time delta"), std::string::npos);
    const uint64_t words = ReadFile(dir / "out.723").size() / 2;
    ASSERT_GT(words, 0u);
    // The expected line is computed from the file itself, so the count must match what really
    // reached the disk. Three words hold 16 samples: 150003 words are 50001 groups or 800016
    // samples, and give "111.113" seconds.
    EXPECT_EQ(r.err, "vctool: stopped by SIGINT (Ctrl+C); 'out.723' keeps the " + std::to_string(words) +
                         " words written so far (" + Seconds(words / 3 * 16 * 1000 / 7200) + " s of audio at 7200 Hz)\n");
  }
  {
    TempDir dir;
    const RunResult r = StopWithSignal(dir, {"-v1", "-sin.raw", "-dout", "-r"}, "out.wav", SIGTERM);
    EXPECT_EQ(r.status, 143);
    // A PCM WAV starts with 44 bytes of header: 12 for RIFF and WAVE, 24 for the format chunk and
    // 8 for the data chunk's id and size.
    const uint64_t samples = (ReadFile(dir / "out.wav").size() - 44) / 2;
    ASSERT_GT(samples, 0u);
    // What the file holds at its own rate, not the source's play time.
    EXPECT_EQ(r.err, "vctool: stopped by SIGTERM; 'out.wav' keeps the " + std::to_string(samples) +
                         " samples written so far (" + Seconds(samples * 1000 / 7200) + " s of audio at 7200 Hz)\n");
  }
  {
    // A recording is read ahead of what is written; the line counts what was.
    TempDir dir;
    // Builds a WAV header for a stream without a known end: both sizes are set to the largest
    // 32-bit value, so the declared length does not finish the run before the signal does.
    Bytes head = BytesOf("RIFF");
    for (const uint8_t b : {0xFF, 0xFF, 0xFF, 0xFF}) head.push_back(b);
    // The length 32 is passed explicitly because the literal contains zero bytes, at which a plain
    // conversion would stop. The fields say PCM, mono, 7200 Hz (0x1c20), 14400 bytes per second, 2
    // bytes per block and 16 bits.
    const Bytes format = BytesOf(std::string("WAVEfmt \x10\0\0\0\x01\0\x01\0\x20\x1c\0\0\x40\x38\0\0\x02\0\x10\0data", 32));
    head.insert(head.end(), format.begin(), format.end());
    for (const uint8_t b : {0xFF, 0xFF, 0xFF, 0xFF}) head.push_back(b);
    const RunResult r = StopWithSignal(dir, {"-c", "--any-source", "-sin.raw", "-dout.723"}, "out.723", SIGINT, head);
    EXPECT_EQ(r.status, 130);
    const uint64_t words = ReadFile(dir / "out.723").size() / 2;
    ASSERT_GT(words, 0u);
    // Searched for, not compared whole, since --any-source also writes its note about the
    // recording to standard error.
    EXPECT_NE(r.err.find("vctool: stopped by SIGINT (Ctrl+C); 'out.723' keeps the " + std::to_string(words) +
                         " words written so far (" + Seconds(words / 3 * 16 * 1000 / 7200) + " s of audio at 7200 Hz)\n"),
              std::string::npos)
        << r.err;
  }
}

TEST(Console, AKeyStopSaysSoToo) {
  TempDir dir;
  ::signal(SIGPIPE, SIG_IGN);
  const std::string fifo = dir / "in.raw";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int master = -1;
  // The tool needs a real terminal here, because the stop comes from a key press. Its samples
  // arrive through the fifo, which leaves the terminal free for the key.
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(125);
    ::execl(VCTOOL_BIN, VCTOOL_BIN, "-c", "-sin.raw", "-dout.723", static_cast<char*>(nullptr));
    ::_exit(126);
  }
  ASSERT_GT(pid, 0);
  std::string terminal;
  // Collects everything the tool prints, as both of its output streams go to the terminal. The
  // string belongs to this thread until it is joined.
  std::thread reader([&] {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(master, buf, sizeof buf)) > 0) terminal.append(buf, static_cast<size_t>(n));
  });
  std::atomic<bool> stop{false};
  std::thread feeder([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    const Bytes block(8192, 0x35);
    while (!stop && ::write(fd, block.data(), block.size()) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::close(fd);
  });
  // As with the signals, the key is sent once enough output exists, or after about 10 seconds at
  // the latest.
  for (int i = 0; i < 5000; ++i) {
    struct stat st {};
    if (::stat((dir / "out.723").c_str(), &st) == 0 && st.st_size > 300000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A single letter without a newline, so the tool has to notice the key without waiting for a
  // finished line.
  ASSERT_EQ(::write(master, "q", 1), 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Set after the child has ended, so the input did not run dry while the key was being handled.
  stop = true;
  feeder.join();
  // Has to come before terminal is searched below: the thread may still be appending the last
  // lines until then.
  reader.join();
  ::close(master);
  ASSERT_TRUE(WIFEXITED(status));
  // A stop by key ends with the ordinary failure status 1, not with 128 plus a signal number.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const uint64_t words = ReadFile(dir / "out.723").size() / 2;
  // The line is looked for as a part of the text, because banner and report appear on the same
  // terminal.
  EXPECT_NE(terminal.find("vctool: stopped by a key; 'out.723' keeps the " + std::to_string(words) + " words written so far ("),
            std::string::npos)
      << terminal;
}

}  // namespace
