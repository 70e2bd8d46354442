// Odd and hostile command lines and file systems that fail for real.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "tests/e2e_support.h"
#include "tests/support/signals.h"

namespace {

using namespace testing_support;

// Runs the tool with awkward names and arguments, or on a file system that refuses writes, and
// checks the printed text, the exit status and what is left on disk. The first test takes a table
// of argument lists through one shared scratch folder. The other two mount a small tmpfs inside
// their folder through a guard object, which unmounts it when the test ends, and they skip where
// the mount fails. In the expected lines, the codes after Open and Write are Linux errno values.
struct HostileCase {
  const char* name;
  std::vector<std::string> args;
  const char* expected;  // a line the output must hold
  int status;
};

TEST(Hostile, OddNamesAndArgumentsGiveClearResults) {
  TempDir dir;
  WriteFile(dir / "in.723", Bytes(60, 7));
  // The bytes 0xff and 0xfe never occur in valid UTF-8, so the tool has to pass names on as plain
  // bytes.
  WriteFile(dir / "\xff\xfe name+1.723", Bytes(60, 7));
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
  // With -r the tool adds the extension itself, so the row that passes -dtake runs into this
  // folder.
  ASSERT_EQ(::mkdir((dir / "take.wav").c_str(), 0755), 0);
  // 5000 characters exceed Linux's limits for one name (255) and for a whole path (4096), which
  // gives code 36, ENAMETOOLONG.
  const std::string longName(5000, 'n');
  // Here each part is short enough and only the total is too long: 400 * 22 + 1 = 8801 characters.
  const std::string deepName = [] {
    std::string p;
    for (int i = 0; i < 400; ++i) p += "very-long-folder-name/";
    return p + "x";
  }();
  const HostileCase cases[] = {
      {"long source name", {"-s" + longName}, "Error -- Open, Module: vctool, Line: 745, Code: 36\n", 1},
      {"long destination name", {"-sin.723", "-d" + longName}, "Error -- Open, Module: vctool, Line: 539, Code: 36\n", 1},
      {"long RIFF destination", {"-sin.723", "-r", "-d" + longName}, "Error -- VF_OpenVoice, Module: vctool, Line: 530, Code: -32763\n", 1},
      {"long bare argument", {longName + longName}, "Destination file: nnnn", 1},
      {"deep path", {"-s" + deepName}, "Error -- Open, Module: vctool, Line: 745, Code: 36\n", 1},
      {"non-ASCII, blank and plus", {"-s\xff\xfe name+1.723", "-dout \xe4.raw"}, "\nTime delta:  ", 0},
      {"folder as source", {"-sfolder"}, "Error -- Open, Module: vctool, Line: 745, Code: 21\n", 1},
      {"folder as destination", {"-sin.723", "-dfolder"}, "Error -- Open, Module: vctool, Line: 539, Code: 21\n", 1},
      {"folder as RIFF destination", {"-sin.723", "-r", "-dtake"}, "Error -- VF_OpenVoice, Module: vctool, Line: 530, Code: -32763\n", 1},
      {"null device as source", {"-s/dev/null", "-dnothing.raw"}, "Play Time:  0  ", 0},
      {"null device as destination", {"-sin.723", "-d/dev/null"}, "\nTime delta:  ", 0},
      {"empty -s and -d", {"-s", "-d"}, "Source file: cdout723.bin\nDestination file: utf3.vce\n", 1},
      {"lone dash and empty argument", {"-", "", "-sin.723"}, "Destination file: utf3.vce\n", 0},
  };
  for (const HostileCase& c : cases) {
    const RunResult r = RunTool(dir, c.args);
    // This is a substring search, so a row may give just the start of a line, as "Destination
    // file: nnnn" does. The failure text is cut because one row passes a name of 10000 characters.
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.name << "\n" << r.out.substr(0, 2000);
    EXPECT_EQ(r.status, c.status) << c.name;
  }
  // Written by the non-ASCII row: 60 bytes are 10 groups of three words, and 10 * 16 samples * 2
  // bytes = 320.
  EXPECT_EQ(ReadFile(dir / "out \xe4.raw").size(), 320u);
}

// A tmpfs mounted for one test, or a skip where this machine forbids mounts.
class Mount {
 public:
  Mount(const std::string& where, const char* options) : where_(where) {
    ::mkdir(where.c_str(), 0755);
    // errno is saved straight after the mount call, before another call can change it. It means
    // something only when mounted_ is false.
    mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options) == 0;
    error_ = errno;
  }
  // Each test declares its Mount after its TempDir, so this runs first and the folder is no longer
  // a mount point when TempDir is destroyed. MNT_DETACH lets the unmount succeed even if something
  // still uses the file system.
  ~Mount() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool ok() const { return mounted_; }
  std::string why() const { return std::string("cannot mount a tmpfs here: ") + std::strerror(error_); }
  // A remount keeps the files already there, so a test can write its input first and then forbid
  // further writes.
  bool MakeReadOnly() {
    return ::mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string where_;
  bool mounted_ = false;
  int error_ = 0;
};

Bytes Speech(size_t samples) { return SamplesToBytes(SpeechLike(samples, 8000.0, 5)); }

TEST(FailingFileSystems, ReadOnlyDestinationIsReported) {
  TempDir dir;
  Mount fs(dir / "ro", "size=1m");
  if (!fs.ok()) GTEST_SKIP() << fs.why();
  WriteFile(dir / "ro/in.raw", Speech(5000));
  ASSERT_TRUE(fs.MakeReadOnly());
  RunResult r = RunTool(dir, {"-c", "-sro/in.raw", "-dro/out.723"});
  // Code 30 is EROFS. The RIFF run below goes through the voice-file library, which reports its
  // own code instead of the errno value.
  EXPECT_NE(r.out.find("Error -- Open, Module: vctool, Line: 539, Code: 30\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 1);
  r = RunTool(dir, {"-c", "-sro/in.raw", "-dro/out", "-r"});
  EXPECT_NE(r.out.find("Error -- VF_OpenVoice, Module: vctool, Line: 530, Code: -32763\n"), std::string::npos) << r.out;
  // The source on the same file system reads fine.
  r = RunTool(dir, {"-c", "-sro/in.raw", "-dout.723"});
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST(FailingFileSystems, FullDiskLeavesAValidPartialFile) {
  TempDir dir;
  Mount fs(dir / "small", "size=64k");
  if (!fs.ok()) GTEST_SKIP() << fs.why();
  // Even at 2 bits per sample, 300000 samples compress to 75000 bytes, more than the 65536 the
  // mount holds, so the disk fills partway through.
  WriteFile(dir / "in.raw", Speech(300000));
  // The complete result goes outside the small mount and is the reference for both partial files.
  ASSERT_EQ(RunTool(dir, {"-c", "-sin.raw", "-dwhole.723"}).status, 0);
  const Bytes whole = ReadFile(dir / "whole.723");

  RunResult r = RunTool(dir, {"-c", "-sin.raw", "-dsmall/out", "-r"});
  EXPECT_NE(r.out.find("Error -- VF_WriteVoice, Module: vctool, Line: 568\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 1);
  const Bytes f = ReadFile(dir / "small/out.dat");
  ASSERT_GT(f.size(), 88u + 1000);
  // The header must describe the shortened file. The RIFF size counts what follows its own 8
  // bytes, the data size sits at offset 84, and the data starts at 88 with a pad byte if its
  // length is odd.
  EXPECT_EQ(Le32(f, 4), f.size() - 8);
  const uint32_t n = Le32(f, 84);
  EXPECT_EQ(88 + n + (n & 1), f.size());
  EXPECT_TRUE(std::equal(f.begin() + 88, f.begin() + 88 + n, whole.begin()));
  ::unlink((dir / "small/out.dat").c_str());

  // The RIFF file was removed just before, since it would still fill the mount and leave no room
  // for this run. Code 28 is ENOSPC.
  r = RunTool(dir, {"-c", "-sin.raw", "-dsmall/out.723"});
  EXPECT_NE(r.out.find("Error -- Write, Module: vctool, Line: 583, Code: 28\n"), std::string::npos) << r.out;
  const Bytes raw = ReadFile(dir / "small/out.723");
  EXPECT_GT(raw.size(), 1000u);
  EXPECT_TRUE(std::equal(raw.begin(), raw.end(), whole.begin()));
}

}  // namespace
