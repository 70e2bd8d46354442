// rezenc and rezdec end to end: the same bytes as the classic tool for every
// kind of recording, on any number of jobs; and every safety rule: no two
// inputs to one output, no output replaced without -f, --update, strict
// options, and no partial file after a full disk or a stop signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "tests/support/signals.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

const std::string kSpeech = std::string(VCTOOL_SOURCE_DIR) + "/data/speech22050.wav";

// The program runs with dir as its working folder, so tests pass bare file names, and messages and
// manifests can be compared with those same short names.
RunResult Exec(const TempDir& dir, const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options = {}) {
  return RunProgram(program, args, dir.path(), options);
}
// Going through env finds sox, soxi, prlimit and sh on the PATH, so no test depends on where they
// are installed.
RunResult Env(const TempDir& dir, std::vector<std::string> args) { return RunProgram("/usr/bin/env", args, dir.path()); }

// ASSERT_EQ needs a function that returns void. Its failure leaves only this helper, so the caller
// carries on, with the failure recorded.
void Sox(const TempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), {"sox", "-V1"});
  const RunResult r = Env(dir, args);
  ASSERT_EQ(r.status, 0) << r.err;
}

// Sorted because directory_iterator gives no fixed order, so a test can compare a folder with an
// exact list. Names with a leading dot are included, which is how leftover temporary outputs show
// up.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The recordings of the classic tool's --any-source tests, made by sox from
// the speech sample; the stereo ones carry the speech reversed on the right.
struct Kind {
  const char* file;
  std::vector<std::string> format;  // sox output options
  std::vector<std::string> effects;
  bool stereo;
};
const Kind kKinds[] = {
    {"st48.wav", {"-b", "24"}, {"rate", "-v", "48000"}, true},
    {"st44.wav", {"-b", "16"}, {"rate", "-v", "44100"}, true},
    {"m16.wav", {"-b", "16"}, {"rate", "-v", "16000"}, false},
    {"m8.flac", {}, {"rate", "-v", "8000"}, false},
    {"f32.wav", {"-e", "floating-point", "-b", "32"}, {"rate", "-v", "32000"}, false},
    {"ext48.wav", {"-b", "24"}, {"rate", "-v", "48000"}, false},
};

// The recordings are made once for the suite in dir_ and copied into a new work_ for each test. A
// test may therefore overwrite or delete its copies without affecting the next one.
class RezPrograms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    // The reversed speech has to exist before the loop, since the stereo kinds merge it in as
    // their second channel.
    Sox(*dir_, {kSpeech, "reversed.wav", "reverse"});
    for (const Kind& k : kKinds) {
      std::vector<std::string> args;
      if (k.stereo) {
        args = {"-M", kSpeech, "reversed.wav"};
      } else {
        args = {kSpeech};
      }
      // The order matters to sox: options placed before a file name apply to that file, so the
      // format goes between the inputs and the output name, and the effects come last.
      args.insert(args.end(), k.format.begin(), k.format.end());
      args.push_back(k.file);
      args.insert(args.end(), k.effects.begin(), k.effects.end());
      Sox(*dir_, args);
    }
    // A 7200 Hz mono 16-bit WAV, which the classic tool reads itself.
    Sox(*dir_, {kSpeech, "-b", "16", "m7200.wav", "rate", "-v", "7200"});
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // A folder of its own for a test, holding copies of the recordings.
  void SetUp() override {
    // Everything in dir_ is copied, reversed.wav and m7200.wav included, so a test that counts
    // files should use a folder of its own below work_.
    for (const auto& e : fs::directory_iterator(dir_->path())) fs::copy(e.path(), work_ / e.path().filename().string());
  }
  static TempDir* dir_;
  TempDir work_;
};
TempDir* RezPrograms::dir_ = nullptr;

TEST_F(RezPrograms, EncodesEveryKindOfRecordingAsTheClassicToolDoes) {
  std::vector<std::string> args = {"-j", "4"};
  for (const Kind& k : kKinds) args.push_back(k.file);
  args.push_back("m7200.wav");
  const RunResult r = Exec(work_, REZENC_BIN, args);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const Kind& k : kKinds) {
    const std::string base = fs::path(k.file).stem().string();
    // The "classic_" prefix keeps the reference apart from the output under test, which takes its
    // name from the same recording.
    ASSERT_EQ(Exec(work_, VCTOOL_BIN, {"-c", "--any-source", std::string("-s") + k.file, "-dclassic_" + base, "-r"}).status, 0);
    const Bytes ours = ReadFile(work_ / (base + ".dat"));
    // Two empty outputs would also compare equal, so the size is checked before the bytes.
    EXPECT_GT(ours.size(), 10000u);
    EXPECT_TRUE(ours == ReadFile(work_ / ("classic_" + base + ".dat"))) << k.file;
  }
  ASSERT_EQ(Exec(work_, VCTOOL_BIN, {"-c", "-sm7200.wav", "-dclassic7200", "-r"}).status, 0);
  EXPECT_TRUE(ReadFile(work_ / "m7200.dat") == ReadFile(work_ / "classic7200.dat"));
  // The other depths, and bare words.
  for (const char* bits : {"-2", "-4"}) {
    // The first run already wrote st44.dat, so -f is needed here. Each pass compares the files
    // before the next depth replaces them.
    ASSERT_EQ(Exec(work_, REZENC_BIN, {bits, "-f", "-q", "st44.wav"}).status, 0);
    ASSERT_EQ(Exec(work_, VCTOOL_BIN, {"-c", "--any-source", "-sst44.wav", "-dclassic_d", "-r", bits}).status, 0);
    EXPECT_TRUE(ReadFile(work_ / "st44.dat") == ReadFile(work_ / "classic_d.dat")) << bits;
  }
  ASSERT_EQ(Exec(work_, REZENC_BIN, {"--raw", "-q", "m16.wav"}).status, 0);
  const Bytes dat = ReadFile(work_ / "m16.dat");
  // m16.dat still comes from the first run at the default depth. Bare output has to equal it
  // without its first 88 bytes, which shows that --raw drops the header and leaves the coded words
  // alone.
  EXPECT_TRUE(ReadFile(work_ / "m16.rez") == Bytes(dat.begin() + 88, dat.end()));
}

TEST_F(RezPrograms, TheBytesDoNotDependOnTheJobsAndTheLinesComeInInputOrder) {
  std::vector<std::string> inputs;
  for (const Kind& k : kKinds) inputs.push_back(k.file);
  std::vector<Bytes> first;
  // One job sets the reference, three are fewer than the six inputs and sixteen are more. The
  // second and third runs meet the outputs of the one before, hence -f.
  for (const char* jobs : {"1", "3", "16"}) {
    std::vector<std::string> args = {"-f", "-j", jobs};
    args.insert(args.end(), inputs.begin(), inputs.end());
    const RunResult r = Exec(work_, REZENC_BIN, args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.err);
    std::string line;
    for (const std::string& in : inputs) {
      ASSERT_TRUE(std::getline(lines, line));
      // rfind with position 0 matches only at the start of the line, so this checks the prefix.
      // Jobs may finish in another order, but the lines must follow the arguments.
      EXPECT_EQ(line.rfind(in + " -> ", 0), 0u) << line;
    }
    ASSERT_TRUE(std::getline(lines, line));
    // Only the part up to the semicolon is compared; what follows it is left open.
    EXPECT_EQ(line.rfind("rezenc: 6 written, 0 up to date, 0 skipped, 0 failed; ", 0), 0u) << line;
    std::vector<Bytes> outputs;
    for (const std::string& in : inputs) outputs.push_back(ReadFile(work_ / (fs::path(in).stem().string() + ".dat")));
    // The one-job outputs are kept on the first pass, where the comparison below is trivially
    // true; the later passes are held against them.
    if (first.empty()) first = outputs;
    EXPECT_TRUE(outputs == first) << jobs;
  }
}

TEST_F(RezPrograms, DecodesAsTheClassicToolDoesAtEachOfItsRates) {
  ASSERT_EQ(Exec(work_, REZENC_BIN, {"-q", "-4", "m7200.wav"}).status, 0);
  struct Case {
    const char* rate;
    const char* interpolation;
  };
  // The rates are those the classic interpolations reach from 7200 Hz: times 2 is 14400, times 3
  // is 21600, times 49/32 is 11025 and times 49/16 is 22050. At 7200 itself there is nothing to
  // interpolate, so no flag is passed.
  for (const Case c : {Case{"7200", nullptr}, Case{"14400", "-i1"}, Case{"21600", "-i2"}, Case{"11025", "-i3"},
                       Case{"22050", "-i4"}}) {
    // The output is m7200.wav, the name of the recording that was encoded above. The first pass
    // replaces that copy and later passes replace the previous decoding, so -f is needed from the
    // start.
    const RunResult r = Exec(work_, REZDEC_BIN, {"-q", "-f", "--rate", c.rate, "m7200.dat"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> classic = {"-sm7200.dat", "-dclassic", "-r"};
    if (c.interpolation) classic.push_back(c.interpolation);
    ASSERT_EQ(Exec(work_, VCTOOL_BIN, classic).status, 0);
    const Bytes ours = ReadFile(work_ / "m7200.wav");
    EXPECT_GT(ours.size(), 40000u);
    EXPECT_TRUE(ours == ReadFile(work_ / "classic.wav")) << c.rate;
  }
  // Bare words with the bits given; standard input to standard output.
  ASSERT_EQ(Exec(work_, REZENC_BIN, {"-q", "--raw", "-2", "m16.wav"}).status, 0);
  ASSERT_EQ(Exec(work_, VCTOOL_BIN, {"-sm16.rez", "-dclassic.raw", "-2"}).status, 0);
  const Bytes words = ReadFile(work_ / "m16.rez");
  RunOptions in;
  // Built from a range, the string keeps zero bytes, which coded words may contain.
  in.input = std::string(words.begin(), words.end());
  // Bare words have no header to tell their depth, so it is given with --bits. The first "-"
  // belongs to -o and means standard output; the second is the input.
  const RunResult piped = Exec(work_, REZDEC_BIN, {"-q", "--raw", "--bits", "2", "--format", "raw", "-o", "-", "-"}, in);
  ASSERT_EQ(piped.status, 0) << piped.err;
  const Bytes classic = ReadFile(work_ / "classic.raw");
  EXPECT_TRUE(Bytes(piped.out.begin(), piped.out.end()) == classic);
}

TEST_F(RezPrograms, OtherRatesAndFormatsGoThroughTheAudioLibraries) {
  ASSERT_EQ(Exec(work_, REZENC_BIN, {"-q", "m16.wav"}).status, 0);
  const RunResult r = Exec(work_, REZDEC_BIN, {"--rate", "16000", "-o", "m16.flac", "m16.dat"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Env(work_, {"soxi", "-t", "m16.flac"}).out, "flac\n");
  EXPECT_EQ(Env(work_, {"soxi", "-r", "m16.flac"}).out, "16000\n");
  const int64_t frames = std::atoll(Env(work_, {"soxi", "-s", "m16.flac"}).out.c_str());
  // The header's 88 bytes are taken off, and the rest counted in 16-bit words.
  const int64_t words = (static_cast<int64_t>(ReadFile(work_ / "m16.dat").size()) - 88) / 2;
  // Three words hold a block of 16 samples at 7200 Hz. For example, 3000 words are 1000 blocks or
  // 16000 samples, which become about 35556 frames at 16000 Hz. The tolerance of two frames leaves
  // room for rounding at the end of the resampled stream.
  EXPECT_NEAR(static_cast<double>(frames), words / 3 * 16 * 16000.0 / 7200, 2.0);
}

TEST_F(RezPrograms, NoOutputIsReplacedWithoutForceAndUpdateLeavesNewerOnes) {
  WriteFile(work_ / "m16.dat", Bytes{'o', 'l', 'd'});
  RunResult r = Exec(work_, REZENC_BIN, {"m16.wav", "m8.flac"});
  // One skipped input is enough for status 1, although the other was written. A skip does not stop
  // the rest of the run.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("rezenc: m16.wav: skipped: 'm16.dat' exists; give -f to replace it"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("1 written, 0 up to date, 1 skipped, 0 failed"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(work_ / "m16.dat"), (Bytes{'o', 'l', 'd'}));
  EXPECT_TRUE(FileExists(work_ / "m8.dat"));

  r = Exec(work_, REZENC_BIN, {"-f", "-q", "m16.wav"});
  EXPECT_EQ(r.status, 0) << r.err;
  // With -q a successful run prints nothing at all, not even the summary.
  EXPECT_EQ(r.err, "");
  EXPECT_GT(ReadFile(work_ / "m16.dat").size(), 1000u);

  // --update: m16.dat is now newer than its input, m8.dat made older.
  WriteFile(work_ / "m8.dat", Bytes{'o', 'l', 'd'});
  const struct timespec past[2] = {{1000, 0}, {1000, 0}};
  ::utimensat(AT_FDCWD, (work_ / "m8.dat").c_str(), past, 0);
  const Bytes before = ReadFile(work_ / "m16.dat");
  // No -f is given: --update by itself may replace the older m8.dat, while m16.dat must keep its
  // exact bytes.
  r = Exec(work_, REZENC_BIN, {"--update", "m16.wav", "m8.flac"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("m16.wav: up to date"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("1 written, 1 up to date, 0 skipped, 0 failed"), std::string::npos) << r.err;
  EXPECT_GT(ReadFile(work_ / "m8.dat").size(), 1000u);
  EXPECT_TRUE(ReadFile(work_ / "m16.dat") == before);
}

TEST_F(RezPrograms, CommandsThatWouldLoseAFileAreRefusedBeforeAnyWork) {
  fs::copy(work_ / "m16.wav", work_ / "menu.take1.wav");
  fs::copy(work_ / "m8.flac", work_ / "menu.take1.flac");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Each message is searched for as a substring, so a row may give only the telling part. "-2x"
  // and "-40" start like the valid -2 and -4 but are refused whole, not read in part.
  const Case cases[] = {
      {{"menu.take1.wav", "menu.take1.flac"},
       "rezenc: 'menu.take1.wav' and 'menu.take1.flac' would both be written to 'menu.take1.dat'; nothing was written"},
      {{"-quiet", "m16.wav"}, "rezenc: '-quiet' is not an option; did you mean '--quiet'?"},
      {{"--quite", "m16.wav"}, "did you mean '--quiet'?"},
      {{"-2x", "m16.wav"}, "'-2x' is not an option"},
      {{"--trim", "-40", "m16.wav"}, "'-40' is not an option"},
      {{"--bits", "5", "m16.wav"}, "--bits"},
      {{"-o", "x.dat", "m16.wav", "m8.flac"}, "-o names the output of a single input"},
      {{"-o", "-", "m16.wav"}, "give --raw with -o -"},
      {{"--manifest", "list.txt", "m16.wav"}, "must end in .csv or .jsonl"},
  };
  for (const Case& c : cases) {
    const RunResult r = Exec(work_, REZENC_BIN, c.args);
    // Status 2 marks a command refused as a whole, as opposed to 1 for a run in which some input
    // was skipped or failed.
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(FileExists(work_ / "menu.take1.dat"));
    // m16.wav is a good recording, so a missing m16.dat shows that the refusal came before any
    // encoding began.
    EXPECT_FALSE(FileExists(work_ / "m16.dat")) << c.args[0];
  }
  // After "--" a name that starts with a dash is a file.
  fs::copy(work_ / "m8.flac", work_ / "-odd.flac");
  const RunResult r = Exec(work_, REZENC_BIN, {"-q", "--", "-odd.flac"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(FileExists(work_ / "-odd.dat"));
}

TEST_F(RezPrograms, AFullDiskLeavesNoPartialFileAndTheEarlierOutputStands) {
  WriteFile(work_ / "st48.dat", Bytes{'o', 'l', 'd'});
  // Files past 8 KiB cannot be written: the outputs of these recordings are
  // about 18 kB.
  const RunResult r = Env(work_, {"prlimit", "--fsize=8192", REZENC_BIN, "-f", "st48.wav", "m16.wav"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("rezenc: st48.wav: failed: cannot write 'st48.dat': File too large"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("0 written, 0 up to date, 0 skipped, 2 failed"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(work_ / "st48.dat"), (Bytes{'o', 'l', 'd'}));
  EXPECT_FALSE(FileExists(work_ / "m16.dat"));
  // Temporary outputs have names that start with a dot, so such an entry would be a leftover
  // partial file.
  for (const std::string& name : Entries(work_.path())) EXPECT_NE(name[0], '.') << name;
  // Standard output on a full device fails the same way.
  const RunResult full = Env(work_, {"sh", "-c", std::string(REZENC_BIN) + " --raw -o - m16.wav > /dev/full"});
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
}

TEST_F(RezPrograms, AStopSignalLeavesNoPartialFileAndTheEarlierOutputStands) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    const std::string fifo = work_ / "live.raw";
    ::unlink(fifo.c_str());
    // A FIFO keeps the input open for as long as the test holds its end, so the run cannot finish
    // by itself before the signal comes. The second signal reuses the name, and mkfifo fails on an
    // existing one, so the old FIFO is removed first.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(work_ / "out");
    WriteFile(work_ / "out/live.dat", Bytes{'o', 'l', 'd'});
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      const std::string manifest = work_ / "out/list.csv";
      ::execl(REZENC_BIN, REZENC_BIN, "--raw-input", "-f", "-O", (work_ / "out").c_str(), "--manifest",
              manifest.c_str(), fifo.c_str(), static_cast<char*>(nullptr));
      ::_exit(126);
    }
    // Feed it until it has a temporary output, then stop it while it works:
    // neither the output nor the manifest is left.
    const int feed = ::open(fifo.c_str(), O_WRONLY);
    // Opening a FIFO for writing waits until a reader opens it, so at this point the run has
    // already reached its input.
    ASSERT_GE(feed, 0);
    // The run's end shows as a failed write, not as the test's own end; a
    // full pipe makes the test wait a moment rather than block.
    ::signal(SIGPIPE, SIG_IGN);
    ::fcntl(feed, F_SETFL, O_NONBLOCK);
    const Bytes block = SamplesToBytes(SpeechLike(7200, 10000, 1));
    bool started = false;
    int status = 0;
    bool ended = false;
    // The round limit makes a run that ignores the signal fail the test instead of hanging it.
    for (int i = 0; i < 20000 && !ended; ++i) {
      // A failed write means either a full pipe or a reader that is gone; both just wait a
      // millisecond, and waitpid below tells them apart. A block written only in part does no
      // harm, as the sample values are not checked.
      if (::write(feed, block.data(), block.size()) < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!started) {
        // The temporary output lies beside the final one, as ".live.dat." and a suffix. Waiting
        // for it ensures that there is a partial file to clean up, and the started flag keeps the
        // signal from being sent twice.
        for (const std::string& name : Entries(work_ / "out")) started |= name.rfind(".live.dat.", 0) == 0;
        if (started) ::kill(pid, sig);
      }
      // WNOHANG returns 0 while the run is still going and its pid once it has ended, with status
      // filled in.
      ended = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    ::close(feed);
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      FAIL() << "the signal did not stop the run";
    }
    // If the run ended before a temporary output was seen, no signal was sent and the checks below
    // would prove nothing.
    ASSERT_TRUE(started);
    ASSERT_TRUE(WIFEXITED(status));
    // The run has to catch the signal, clean up and exit by itself with the shell's number for it:
    // 143 for SIGTERM (15), 130 for SIGINT (2). Death by the signal itself would already fail
    // WIFEXITED.
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
    // An exact list rules out the temporary file and list.csv together.
    EXPECT_EQ(Entries(work_ / "out"), std::vector<std::string>{"live.dat"});
    EXPECT_EQ(ReadFile(work_ / "out/live.dat"), (Bytes{'o', 'l', 'd'}));
  }
}

TEST_F(RezPrograms, AFolderBecomesAMirroredTreeWithAManifest) {
  fs::create_directories(work_ / "takes/en");
  fs::create_directories(work_ / "takes/de");
  fs::copy(work_ / "st44.wav", work_ / "takes/en/welcome.take1.wav");
  fs::copy(work_ / "m8.flac", work_ / "takes/de/IVR.de-DE.flac");
  WriteFile(work_ / "takes/de/notes.txt", Bytes{'x'});
  // The equals sign ties -26 to --level, so the negative number cannot be taken for an option of
  // its own.
  const RunResult r = Exec(work_, REZENC_BIN,
                          {"-r", "-O", "prompts", "--level=-26", "--trim", "--manifest", "prompts.jsonl", "takes"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(FileExists(work_ / "prompts/en/welcome.take1.dat"));
  EXPECT_TRUE(FileExists(work_ / "prompts/de/IVR.de-DE.dat"));
  const Bytes jsonl = ReadFile(work_ / "prompts.jsonl");
  std::istringstream lines(std::string(jsonl.begin(), jsonl.end()));
  std::string line;
  std::vector<nlohmann::json> records;
  while (std::getline(lines, line)) records.push_back(nlohmann::json::parse(line));
  // JSON Lines has one object per line. notes.txt was passed over in the walk and gets no record,
  // not even as skipped.
  ASSERT_EQ(records.size(), 2u);
  // "de" sorts before "en", so record 0 is the mono FLAC and record 1 the stereo WAV. The checks
  // by index rely on that order.
  EXPECT_EQ(records[0]["input"], "takes/de/IVR.de-DE.flac");
  EXPECT_EQ(records[1]["format"], "WAV (Microsoft), Signed 16 bit PCM");
  for (const nlohmann::json& j : records) {
    EXPECT_EQ(j["status"], "written");
    // The level is measured after the adjustment, so it must land on the value asked for, whatever
    // the recording had before.
    EXPECT_NEAR(j["level_after"].get<double>(), -26, 0.1) << j.dump();
    EXPECT_GT(j["snr"].get<double>(), 10) << j.dump();
    EXPECT_GT(j["segmental_snr"].get<double>(), 8) << j.dump();
  }
  // Channels and rate describe the source recording, not the coded output.
  EXPECT_EQ(records[1]["channels"], 2);
  EXPECT_EQ(records[1]["rate"], 44100);
  // The same run as CSV, for the folder's decoding.
  const RunResult d = Exec(work_, REZDEC_BIN, {"-r", "-O", "check", "--manifest", "check.csv", "prompts"});
  ASSERT_EQ(d.status, 0) << d.err;
  const Bytes csv = ReadFile(work_ / "check.csv");
  const std::string text(csv.begin(), csv.end());
  EXPECT_EQ(text.rfind("input,output,status,", 0), 0u);
  // The decoder mirrors the tree in the same way and replaces only ".dat", so "welcome.take1"
  // keeps its inner dot on the way there and back.
  EXPECT_NE(text.find("prompts/en/welcome.take1.dat,check/en/welcome.take1.wav,written,"), std::string::npos) << text;
}

}  // namespace
