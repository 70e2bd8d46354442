// Every failure of the file layer, in every operation and stream form, is
// reported, closes what was opened and leaves a destination that holds only
// what was written before the failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>

#include "driver/errorsites.h"
#include "driver/operations.h"
#include "platform/bufferedfile.h"
#include "tests/support/faulty_files.h"
#include "tests/support/signals.h"
#include "tests/inprocess.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;

using Outcome = InProcessRun;

// The line numbers the driver reports from.
const std::set<int> kKnownLines = [] {
  std::set<int> lines;
  for (const ErrorSite& e : kErrorSites) lines.insert(e.line);
  return lines;
}();

std::vector<int> ErrorLines(const std::string& out) {
  std::vector<int> lines;
  for (size_t at = out.find("Error -- "); at != std::string::npos; at = out.find("Error -- ", at + 1)) {
    const size_t l = out.find("Line: ", at);
    if (l != std::string::npos) lines.push_back(std::atoi(out.c_str() + l + 6));
  }
  return lines;
}

std::string FirstErrorLine(const std::string& out) {
  const size_t at = out.find("Error -- ");
  return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

Bytes Words(size_t n, uint32_t seed) { return RandomBytes(n * 2, seed); }

struct Scenario {
  const char* name;
  std::vector<std::string> setup;  // a run that makes the source, if any
  std::vector<std::string> args;   // the run under test
  const char* destination;         // file name the run writes
  size_t header;                   // 0 raw, 44 or 88 RIFF
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// Sources are made once per scenario by the tool itself (no faults then).
class FaultWalk : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "in.723", Words(1500, 1));
    WriteFile(dir_ / "in.raw", Words(4000, 2));
    // Long enough for the destination to go out of its buffer several times.
    WriteFile(dir_ / "long.723", Words(40000, 3));
    const Scenario& s = GetParam();
    if (!s.setup.empty()) {
      ASSERT_EQ(RunInProcess(Absolute(s.setup)).status, 0);
    }
  }

  std::vector<std::string> Absolute(const std::vector<std::string>& args) const {
    std::vector<std::string> out;
    for (const std::string& a : args) {
      if (a.size() > 2 && (a.compare(0, 2, "-s") == 0 || a.compare(0, 2, "-d") == 0)) {
        out.push_back(a.substr(0, 2) + (dir_ / a.substr(2)));
      } else {
        out.push_back(a);
      }
    }
    return out;
  }

  // The destination after a failed run: a prefix of the clean result, and a
  // RIFF file whose sizes agree with what it holds.
  void CheckDestination(const Bytes& clean, const std::string& what, bool sizesFailed) {
    const Scenario& s = GetParam();
    const std::string path = dir_ / s.destination;
    if (!FileExists(path)) return;
    const Bytes f = ReadFile(path);
    if (s.header == 0) {
      ASSERT_LE(f.size(), clean.size()) << what;
      EXPECT_TRUE(std::equal(f.begin(), f.end(), clean.begin())) << what;
      return;
    }
    if (sizesFailed) return;  // reported; what was written stays
    EXPECT_EQ(Le32(f, 4), f.size() - 8) << what;
    const uint32_t n = Le32(f, s.header - 4);
    EXPECT_EQ(s.header + n + (n & 1), f.size()) << what;
    ASSERT_LE(f.size() - (n & 1), clean.size()) << what;
    EXPECT_TRUE(std::equal(f.begin() + static_cast<long>(s.header), f.begin() + static_cast<long>(s.header + n),
                           clean.begin() + static_cast<long>(s.header)))
        << what;
  }

  TempDir dir_;
};

TEST_P(FaultWalk, EveryFailureIsReportedAndLeavesValidFiles) {
  const Scenario& s = GetParam();
  const std::vector<std::string> args = Absolute(s.args);
  // The kinds of call the driver makes.
  const FileCall kinds[] = {FileCall::kOpen, FileCall::kRead, FileCall::kWrite, FileCall::kSeek, FileCall::kClose};
  int counts[5];
  Bytes clean;
  {
    FaultyFiles ops(Fault{});
    const Outcome o = RunInProcess(args);
    ASSERT_EQ(o.status, 0) << o.out;
    for (int k = 0; k < 5; ++k) counts[k] = ops.calls(kinds[k]);
    EXPECT_TRUE(ops.open_handles().empty());
    clean = ReadFile(dir_ / s.destination);
  }
  const int errors[5] = {EACCES, EIO, ENOSPC, EIO, EIO};
  std::ostringstream table;
  for (int k = 0; k < 5; ++k) {
    std::set<int> picks;
    for (int n = 1; n <= std::min(counts[k], 6); ++n) picks.insert(n);
    for (int n : {counts[k] / 2, counts[k] - 1, counts[k]}) {
      if (n > 0) picks.insert(n);
    }
    for (bool shortWrite : {false, true}) {
      if (shortWrite && kinds[k] != FileCall::kWrite) continue;
      for (int n : picks) {
        std::remove((dir_ / s.destination).c_str());
        Fault fault{kinds[k], n, errors[k], shortWrite};
        FaultyFiles ops(fault);
        const Outcome o = RunInProcess(args);
        std::ostringstream what;
        what << s.name << ": " << (shortWrite ? "short " : "") << FileCallName(fault.call) << " #" << n << " ("
             << ops.log().size() << " calls)\n"
             << o.out;
        ASSERT_TRUE(ops.fired()) << what.str();
        EXPECT_TRUE(ops.open_handles().empty()) << what.str() << "left open: " << ops.open_handles().begin()->second;
        if (o.status == 0) {
          // The library got over the failure (another way of reading the
          // same header): then nothing may be lost.
          EXPECT_TRUE(ErrorLines(o.out).empty()) << what.str();
          EXPECT_EQ(ReadFile(dir_ / s.destination), clean) << what.str();
          table << "  " << FileCallName(fault.call) << " #" << n << ": recovered\n";
          continue;
        }
        EXPECT_EQ(o.status, 1) << what.str();
        const std::vector<int> lines = ErrorLines(o.out);
        ASSERT_FALSE(lines.empty()) << what.str();
        for (int line : lines) EXPECT_TRUE(kKnownLines.count(line)) << what.str();
        // Closing comes after the timing line; every other failure stops before it.
        const std::set<int> closing = {site::kDestinationClose.line, site::kDestinationVoiceClose.line,
                                       site::kSourceVoiceClose.line, site::kSourceClose.line};
        const bool failedClosing =
            std::all_of(lines.begin(), lines.end(), [&](int line) { return closing.count(line) != 0; });
        if (!failedClosing) {
          EXPECT_EQ(o.out.find("Time delta"), std::string::npos) << what.str();
        }
        // After a failed write only size fields and a pad byte may still be
        // written (the size fields of a small file in one piece with the
        // header bytes between them). After any other failure the blocks
        // processed before it may still go out of the buffer, once; that
        // they are the clean result's is checked below.
        int64_t lateData = 0;
        for (const WriteRecord& w : ops.writes()) {
          if (w.after_fault && w.written > 0 && ops.PathOf(w.handle).find(s.destination) != std::string::npos) {
            const bool sizes = s.header != 0 && (w.count <= 4 || w.position + static_cast<int64_t>(w.count) <=
                                                                      static_cast<int64_t>(s.header));
            if (fault.call == FileCall::kWrite) {
              EXPECT_TRUE(sizes) << what.str() << "late write of " << w.count << " at " << w.position;
            } else if (!sizes) {
              lateData += w.written;
            }
          }
        }
        EXPECT_LE(lateData, static_cast<int64_t>(platform::kFileBufferBytes + s.header)) << what.str();
        // Sizes are checked unless writing the header or the sizes themselves failed.
        const bool sizesFailed = std::any_of(lines.begin(), lines.end(), [](int line) {
          return line == site::kDestinationVoiceOpen.line || line == site::kDestinationVoiceWriteClose.line ||
                 line == site::kDestinationVoiceClose.line;
        });
        CheckDestination(clean, what.str(), sizesFailed);
        table << "  " << (shortWrite ? "short " : "") << FileCallName(fault.call) << " #" << n << ": "
              << FirstErrorLine(o.out) << "\n";
      }
    }
  }
  std::printf("%s\n%s", s.name, table.str().c_str());
}

const Scenario kScenarios[] = {
    {"DecompressRawToRaw", {}, {"-sin.723", "-dout.raw"}, "out.raw", 0},
    {"DecompressLongRawToRaw", {}, {"-slong.723", "-dout.raw"}, "out.raw", 0},
    {"DecompressLongRawToRiff", {}, {"-slong.723", "-dout", "-r", "-i1"}, "out.wav", 44},
    {"DecompressRiffToRiff", {"-c", "-sin.raw", "-dsrc", "-r"}, {"-ssrc.dat", "-dout", "-r", "-i3"}, "out.wav", 44},
    {"CompressRawToRiff", {}, {"-c", "-sin.raw", "-dout", "-r"}, "out.dat", 88},
    {"CompressRiffToRaw", {"-t", "-dsrc", "-r"}, {"-c", "-4", "-ssrc.wav", "-dout.723"}, "out.723", 0},
    {"DecimateRawToRiff", {}, {"-v1", "-sin.raw", "-dout", "-r", "-w"}, "out.wav", 44},
    {"DecimateRiffToRaw", {"-t", "-dsrc", "-r"}, {"-v2", "-ssrc.wav", "-dout.raw"}, "out.raw", 0},
    {"TestPatternToRaw", {}, {"-t", "-dout.raw"}, "out.raw", 0},
    {"TestPatternToRiff", {}, {"-t1", "-i2", "-r", "-dout"}, "out.wav", 44},
};

INSTANTIATE_TEST_SUITE_P(Operations, FaultWalk, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// The lines of the most common failures, exactly.
struct ExactCase {
  const char* name;
  std::vector<std::string> setup;
  std::vector<std::string> args;
  FileCall call;
  const char* file;  // the call is the which-th of its kind on this file
  int which;
  int error;
  bool short_write;
  const char* line;
  bool sticky = false;  // the file keeps failing after the first failure
};

TEST(Faults, CommonFailuresGiveTheirLines) {
  const ExactCase cases[] = {
      // The source is opened once, looked into, and read on.
      {"raw source cannot be opened", {}, {"-sin.723", "-dout.raw"}, FileCall::kOpen, "in.723", 1, EACCES, false,
       "Error -- Open, Module: vctool, Line: 745, Code: 13"},
      {"raw destination cannot be created", {}, {"-sin.723", "-dout.raw"}, FileCall::kOpen, "out.raw", 1, ENOSPC,
       false, "Error -- Open, Module: vctool, Line: 539, Code: 28"},
      // The first read fills the look-ahead; the second, made for part of a
      // block, hands out what it has, and the next meets the failing disk again.
      {"raw source read fails", {}, {"-sbig.723", "-dout.raw"}, FileCall::kRead, "big.723", 2, EIO, false,
       "Error -- Read, Module: vctool, Line: 758, Code: 5", true},
      {"raw write fails at the last flush", {}, {"-sin.723", "-dout.raw"}, FileCall::kWrite, "out.raw", 1, EIO, false,
       "Error -- Write, Module: vctool, Line: 583, Code: 5"},
      {"raw write fails", {}, {"-slong.723", "-dout.raw"}, FileCall::kWrite, "out.raw", 2, EIO, false,
       "Error -- Write, Module: vctool, Line: 583, Code: 5"},
      {"raw disk fills up", {}, {"-slong.723", "-dout.raw"}, FileCall::kWrite, "out.raw", 3, 0, true,
       "Error -- Write, Module: vctool, Line: 583, Code: 28"},
      {"raw destination close fails", {}, {"-sin.723", "-dout.raw"}, FileCall::kClose, "out.raw", 1, EIO, false,
       "Error -- Close, Module: vctool, Line: 598, Code: 5"},
      {"RIFF header cannot be written", {}, {"-c", "-sin.raw", "-dout", "-r"}, FileCall::kWrite, "out.dat", 1, ENOSPC,
       false, "Error -- VF_OpenVoice, Module: vctool, Line: 530, Code: 3"},
      {"RIFF destination cannot be created", {}, {"-c", "-sin.raw", "-dout", "-r"}, FileCall::kOpen, "out.dat", 1,
       EACCES, false, "Error -- VF_OpenVoice, Module: vctool, Line: 530, Code: -32763"},
      {"RIFF data write fails", {}, {"-slong.723", "-dout", "-r"}, FileCall::kWrite, "out.wav", 3, EIO, false,
       "Error -- VF_WriteVoice, Module: vctool, Line: 568"},
      {"RIFF data write fails at the last flush", {}, {"-c", "-sin.raw", "-dout", "-r"}, FileCall::kWrite, "out.dat",
       2, EIO, false, "Error -- VF_WriteVoice, Module: vctool, Line: 568"},
      {"RIFF size patch cannot seek", {}, {"-slong.723", "-dout", "-r"}, FileCall::kSeek, "out.wav", 1, EIO, false,
       "Error -- VF_CloseVoice, Module: vctool, Line: 607, Code: 4"},
      {"RIFF sizes cannot go out at the close", {}, {"-c", "-sin.raw", "-dout", "-r"}, FileCall::kSeek, "out.dat", -1,
       EIO, false, "Error -- VF_CloseVoice, Module: vctool, Line: 607, Code: 3"},
      {"RIFF source cannot be opened", {"-c", "-sin.raw", "-dsrc", "-r"}, {"-ssrc.dat", "-dout.raw"}, FileCall::kOpen,
       "src.dat", 1, EACCES, false, "Error -- Open, Module: vctool, Line: 745, Code: 13"},
      // A read the buffer makes for part of a block hands out what it has; the
      // next one meets the failing disk again.
      {"RIFF source read fails", {"-slong.723", "-dsrc", "-r"}, {"-c", "-ssrc.wav", "-dout.723"}, FileCall::kRead,
       "src.wav", -1, EIO, false, "Error -- VF_ReadVoice, Module: vctool, Line: 775, Code: 5", true},
      {"RIFF test cannot read", {"-c", "-sin.raw", "-dsrc", "-r"}, {"-ssrc.dat", "-dout.raw"}, FileCall::kRead,
       "src.dat", 1, EIO, false, "Error -- IsRIFFile, Module: vctool, Line: 640, Code: 5"},
  };
  for (const ExactCase& c : cases) {
    TempDir dir;
    WriteFile(dir / "in.723", Words(1500, 3));
    WriteFile(dir / "in.raw", Words(4000, 4));
    WriteFile(dir / "long.723", Words(40000, 5));
    WriteFile(dir / "big.723", Words(90000, 6));
    auto absolute = [&](std::vector<std::string> args) {
      for (std::string& a : args) {
        if (a.size() > 2 && (a.compare(0, 2, "-s") == 0 || a.compare(0, 2, "-d") == 0)) a = a.substr(0, 2) + (dir / a.substr(2));
      }
      return args;
    };
    if (!c.setup.empty()) {
      ASSERT_EQ(RunInProcess(absolute(c.setup)).status, 0) << c.name;
    }
    int n;
    {
      FaultyFiles probe(Fault{});
      ASSERT_EQ(RunInProcess(absolute(c.args)).status, 0) << c.name;
      n = probe.NthOn(c.call, c.file, c.which);
      if (getenv("VCTOOL_FAULT_LOG")) {
        for (const CallRecord& r : probe.log()) std::printf("%s %s\n", FileCallName(r.call), r.path.c_str());
      }
    }
    ASSERT_GT(n, 0) << c.name;
    FaultyFiles ops(Fault{c.call, n, c.error, c.short_write, c.sticky});
    const Outcome o = RunInProcess(absolute(c.args));
    EXPECT_EQ(FirstErrorLine(o.out), c.line) << c.name << "\n" << o.out;
    EXPECT_EQ(o.status, 1) << c.name;
    EXPECT_TRUE(ops.open_handles().empty()) << c.name;
  }
}

}  // namespace
