// A machine without libsndfile or libsoxr, or with a library that lacks
// their functions: --any-source refuses the run with the dynamic loader's
// words before it creates anything, and the recording source says the
// libraries are missing rather than that the file is no recording.
#include "recording/audiolibraries.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "recording/recordingsource.h"
#include "tests/inprocess.h"
#include "tests/test_support.h"

namespace {

using testing_support::TempDir;

const std::string kSpeech = std::string(VCTOOL_SOURCE_DIR) + "/data/speech22050.wav";

using Outcome = testing_support::InProcessRun;
using testing_support::RunInProcess;

struct Machine {
  const char* name;
  const char* sndfile;  // the file loaded as libsndfile; nullptr: the build's
  const char* soxr;     // the file loaded as libsoxr; nullptr: the build's
  const char* reason;   // what the dynamic loader's words hold
};

void PrintTo(const Machine& m, std::ostream* os) { *os << m.name; }

const Machine kMachines[] = {
    {"WithoutLibsndfile", "libvctool-absent-sndfile.so.1", nullptr,
     "libvctool-absent-sndfile.so.1: cannot open shared object file"},
    {"WithoutLibsoxr", nullptr, "libvctool-absent-soxr.so.0", "libvctool-absent-soxr.so.0: cannot open shared object file"},
    // A library that loads but is not libsoxr: the first of its functions is missing.
    {"WithALibsoxrThatIsNone", nullptr, "libc.so.6", "undefined symbol: soxr_io_spec"},
};

class MissingAudioLibraries : public ::testing::TestWithParam<Machine> {
 protected:
  void SetUp() override { SetAudioLibraryFilesForTesting(GetParam().sndfile, GetParam().soxr); }
  void TearDown() override { SetAudioLibraryFilesForTesting(nullptr, nullptr); }
};

TEST_P(MissingAudioLibraries, AnySourceEndsWithTheLoadersWordsAndCreatesNothing) {
  TempDir dir;
  const std::vector<std::string> args = {"-c", "--any-source", "-s" + kSpeech, "-d" + (dir / "prompt"), "-r"};
  const Outcome run = RunInProcess(args);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Error -- dlopen, Module: vctool, Line: 1430\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("vctool: --any-source reads recordings through libsndfile and libsoxr, and one of them "
                         "cannot be loaded: "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(GetParam().reason), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "the refused run created a file";

  // The same run on the build's libraries makes the prompt.
  SetAudioLibraryFilesForTesting(nullptr, nullptr);
  const Outcome fine = RunInProcess(args);
  EXPECT_EQ(fine.status, 0) << fine.out << fine.err;
  EXPECT_TRUE(testing_support::FileExists(dir / "prompt.dat"));
}

TEST_P(MissingAudioLibraries, TheRecordingSourceTellsThemApartFromTheFile) {
  // What read_recording turns into its exceptions.
  RecordingError error;
  EXPECT_FALSE(RecordingSource::Open(kSpeech, &error));
  EXPECT_TRUE(error.librariesMissing);
  EXPECT_EQ(error.systemError, 0);
  EXPECT_NE(error.message.find(GetParam().reason), std::string::npos) << error.message;
  // A missing file is still told by its error number.
  TempDir dir;
  error = {};
  EXPECT_FALSE(RecordingSource::Open(dir / "absent.wav", &error));
  EXPECT_EQ(error.systemError, ENOENT);
  EXPECT_FALSE(error.librariesMissing);
}

INSTANTIATE_TEST_SUITE_P(Machines, MissingAudioLibraries, ::testing::ValuesIn(kMachines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
