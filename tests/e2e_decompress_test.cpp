// The decompress operation end to end, checked against the codec and the
// interpolators run directly in this process.
#include <gtest/gtest.h>

#include <pty.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "codec/legacy.h"
#include "codec/state.h"
#include "driver/modetables.h"
#include "resample/kernels.h"
#include "tests/e2e_support.h"
#include "tests/legacy_routines.h"
#include "tests/support/signals.h"

namespace {

using namespace testing_support;

Bytes WordsToBytes(const std::vector<uint16_t>& words, bool swap = false) {
  Bytes b;
  for (uint16_t w : words) {
    const uint8_t lo = static_cast<uint8_t>(w & 0xff), hi = static_cast<uint8_t>(w >> 8);
    b.push_back(swap ? hi : lo);
    b.push_back(swap ? lo : hi);
  }
  return b;
}

// What a fresh program decodes from the words: whole groups only, then the
// interpolator over the whole stream in one call.
std::vector<int16_t> Reference(const std::vector<uint16_t>& words, int bits, int interp) {
  gCodec = CodecState{};
  gCodec.SLCALLBACK = SLDUMMY;
  HLDECOMINIT(0, static_cast<int16_t>(bits), SLDUMMY);
  const DecodeFn decode = LegacyDecoder(bits);
  std::vector<int16_t> out;
  int16_t group[24];
  for (size_t b = 0; b + 3 <= words.size();) {
    const uint32_t r = decode(words[b], words[b + 1], words[b + 2], group);
    b += r & 0xffff;
    out.insert(out.end(), group, group + (r >> 16));
  }
  if (interp == 0) return out;
  const ConvertFn interpolate = LegacyRoutine(*FindInterpolation(interp)->conversion);
  HLINTERPINIT();
  std::vector<int16_t> up;
  int16_t buf[16384];
  for (size_t at = 0; at < out.size(); at += 4000) {
    const uint16_t n = static_cast<uint16_t>(std::min<size_t>(4000, out.size() - at));
    const uint16_t k = interpolate(out.data() + at, buf, n);
    up.insert(up.end(), buf, buf + k);
  }
  return up;
}

TEST(Decompress, KnownGroupsDecodeToTheirSamples) {
  TempDir dir;
  WriteFile(dir / "g3.723", WordsToBytes({0x1234, 0x5678, 0x9abc}));
  WriteFile(dir / "g4.723", WordsToBytes({0xffff, 0x0000, 0x8888}));
  RunResult r = RunTool(dir, {"-sg3.723", "-dg3.raw"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(BytesToSamples(ReadFile(dir / "g3.raw")),
            (std::vector<int16_t>{8, 43, -70, -127, -187, -344, 93, -37, 294, -98, -374, 260, -1, 325, 582, 349}));
  r = RunTool(dir, {"-4", "-sg4.723", "-dg4.raw"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(BytesToSamples(ReadFile(dir / "g4.raw")),
            (std::vector<int16_t>{84, 243, 611, 1487, -2165, -7863, -20319, -32768, -16021, -6688, -1291, 1112}));
}

struct StreamCase {
  int bits;
  int interp;
  size_t words;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.bits << " bits, -i" << c.interp << ", " << c.words << " words"; }

class DecompressStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(DecompressStream, MatchesDirectDecodingAcrossBlocks) {
  const StreamCase c = GetParam();
  TempDir dir;
  const std::vector<uint16_t> words = RandomWords(c.words, static_cast<uint32_t>(c.bits * 10 + c.interp));
  WriteFile(dir / "in.723", WordsToBytes(words));
  std::vector<std::string> args = {"-sin.723", "-dout.raw", Flag("-", c.bits)};
  if (c.interp) args.push_back(Flag("-i", c.interp));
  const RunResult r = RunTool(dir, args);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(BytesToSamples(ReadFile(dir / "out.raw")), Reference(words, c.bits, c.interp));
  EXPECT_NE(r.out.find("\nTime delta:  "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Modes, DecompressStream,
                         ::testing::Values(StreamCase{2, 0, 3001}, StreamCase{3, 0, 3002}, StreamCase{4, 0, 3000},
                                           StreamCase{3, 1, 2000}, StreamCase{3, 2, 2000}, StreamCase{2, 2, 2000},
                                           StreamCase{2, 3, 2000}, StreamCase{4, 4, 2000}, StreamCase{2, 4, 1501}));

// Both builds, every depth and interpolation, against the portable row of
// the build's filters: the blocks of decoded groups and their calls of the
// interpolator, which the kernels of every level take, must join exactly.
// 1700 words are several blocks, a last partial one and two words short of
// a group.
TEST(Decompress, EveryInterpolationOfBothBuildsMatchesThePortableRow) {
  const std::vector<uint16_t> words = RandomWords(1700, 41);
  const struct {
    const char* binary;
    FilterVariant filters;
  } builds[] = {{VCTOOL_BIN, FilterVariant::kLong}, {VCTOOL_SHORT_BIN, FilterVariant::kShort}};
  TempDir dir;
  WriteFile(dir / "in.723", WordsToBytes(words));
  for (const auto& build : builds) {
    const ConverterKernels& portable = kPortableConverterKernelsOf[static_cast<int>(build.filters)];
    for (int bits = 2; bits <= 4; ++bits) {
      const std::vector<int16_t> decoded = Reference(words, bits, 0);
      for (int interp = 1; interp <= 4; ++interp) {
        SCOPED_TRACE(std::string(build.binary) + " -" + std::to_string(bits) + " -i" + std::to_string(interp));
        ConverterState state;
        ResetConverter(state);
        const ConverterFn run = portable.*(FindInterpolation(interp)->conversion->routine);
        std::vector<int16_t> expected(decoded.size() * 49 / 16 + 1);
        expected.resize(run(state, decoded.data(), expected.data(), static_cast<uint16_t>(decoded.size())));
        const RunResult r = RunProgram(build.binary, {"-sin.723", "-dout.raw", Flag("-", bits), Flag("-i", interp)},
                                       dir.path());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(BytesToSamples(ReadFile(dir / "out.raw")), expected);
      }
    }
  }
}

TEST(Decompress, ByteOrderAndEightBitOutput) {
  TempDir dir;
  const std::vector<uint16_t> words = RandomWords(600, 7);
  WriteFile(dir / "le.723", WordsToBytes(words));
  WriteFile(dir / "be.723", WordsToBytes(words, true));
  const std::vector<int16_t> expected = Reference(words, 3, 0);

  ASSERT_EQ(RunTool(dir, {"-sbe.723", "-dswapped-in.raw", "-b"}).status, 0);
  EXPECT_EQ(BytesToSamples(ReadFile(dir / "swapped-in.raw")), expected);

  ASSERT_EQ(RunTool(dir, {"-sle.723", "-dswapped-out.raw", "-u"}).status, 0);
  const Bytes swapped = ReadFile(dir / "swapped-out.raw");
  ASSERT_EQ(swapped.size(), expected.size() * 2);
  for (size_t i = 0; i < expected.size(); ++i) {
    const uint16_t v = static_cast<uint16_t>(expected[i]);
    ASSERT_EQ(swapped[2 * i], v >> 8) << i;
    ASSERT_EQ(swapped[2 * i + 1], v & 0xff) << i;
  }

  ASSERT_EQ(RunTool(dir, {"-sle.723", "-dsb.raw", "-w"}).status, 0);
  const Bytes sb = ReadFile(dir / "sb.raw");
  ASSERT_EQ(sb.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(sb[i], static_cast<uint8_t>((static_cast<uint16_t>(expected[i]) >> 8) + 0x80)) << i;
  }

  // -u then -w: the 8-bit sample is made from the former low byte.
  ASSERT_EQ(RunTool(dir, {"-sle.723", "-dusb.raw", "-u", "-w"}).status, 0);
  const Bytes usb = ReadFile(dir / "usb.raw");
  ASSERT_EQ(usb.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(usb[i], static_cast<uint8_t>((static_cast<uint16_t>(expected[i]) & 0xff) + 0x80)) << i;
  }
}

TEST(Decompress, ShortSourcesAndLeftoverWords) {
  TempDir dir;
  for (size_t bytes : {0u, 1u, 5u}) {
    WriteFile(dir / "short.723", Bytes(bytes, 0x42));
    const RunResult r = RunTool(dir, {"-sshort.723", "-dshort.raw"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadFile(dir / "short.raw").size(), 0u);
    EXPECT_NE(r.out.find("Play Time:  0  "), std::string::npos) << r.out;
  }
  // 7 and 8 words: the last one or two words are never decoded; an odd
  // trailing byte is dropped.
  for (size_t words : {7u, 8u}) {
    Bytes src = WordsToBytes(RandomWords(words, 3));
    src.push_back(0x99);
    WriteFile(dir / "left.723", src);
    ASSERT_EQ(RunTool(dir, {"-sleft.723", "-dleft.raw"}).status, 0);
    EXPECT_EQ(ReadFile(dir / "left.raw").size(), 2u * 2 * 16);
  }
}

TEST(Decompress, PlayTimeFollowsTheInterpolation) {
  TempDir dir;
  // 7200 decoded samples at 3 bits: 450 groups, one second.
  WriteFile(dir / "one.723", WordsToBytes(RandomWords(1350, 5)));
  const struct {
    const char* option;
    const char* playTime;
  } cases[] = {{"-i0", "Play Time:  1000  "}, {"-i1", "Play Time:  1000  "}, {"-i2", "Play Time:  1000  "},
               {"-i3", "Play Time:  999  "},  {"-i4", "Play Time:  999  "}};
  for (const auto& c : cases) {
    const RunResult r = RunTool(dir, {"-sone.723", "-done.raw", c.option});
    EXPECT_NE(r.out.find(c.playTime), std::string::npos) << c.option << "\n" << r.out;
  }
}

size_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

TEST(Decompress, KeyPressStopsAtABlockBoundary) {
  TempDir dir;
  // The source is a pipe that is never closed, so the run cannot end before
  // the key however fast it is.
  const std::vector<uint16_t> words = RandomWords(30000, 11);
  const Bytes bytes = WordsToBytes(words);
  ASSERT_EQ(::mkfifo((dir / "long.723").c_str(), 0600), 0);
  ::signal(SIGPIPE, SIG_IGN);
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(125);
    ::execl(VCTOOL_BIN, VCTOOL_BIN, "-slong.723", "-dlong.raw", "-i4", static_cast<char*>(nullptr));
    ::_exit(126);
  }
  std::atomic<bool> done{false};
  std::thread feeder([&] {
    const int fd = ::open((dir / "long.723").c_str(), O_WRONLY);
    if (fd < 0) return;
    // Fed over and over until the run has ended (the write then fails).
    while (!done && ::write(fd, bytes.data(), bytes.size()) > 0) {
    }
    ::close(fd);
  });
  std::string out;
  std::thread reader([&] {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(master, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  });
  // The key must come once the operation runs (the terminal is then in
  // single-key mode); under sanitizers and load that can take a while.
  for (int i = 0; i < 10000 && FileSize(dir / "long.raw") < 100000; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(::write(master, "x", 1), 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  done = true;
  feeder.join();
  reader.join();
  ::close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << out;
  EXPECT_EQ(out.find("Time delta"), std::string::npos) << out;
  const std::vector<int16_t> written = BytesToSamples(ReadFile(dir / "long.raw"));
  EXPECT_GE(written.size(), 50000u);
  // Whatever was written is the start of the full result.
  std::vector<uint16_t> fed;
  while (fed.size() * 16 < written.size() + 4096) fed.insert(fed.end(), words.begin(), words.end());
  const std::vector<int16_t> expected = Reference(fed, 3, 4);
  ASSERT_GE(expected.size(), written.size());
  EXPECT_TRUE(std::equal(written.begin(), written.end(), expected.begin()));
}

}  // namespace
