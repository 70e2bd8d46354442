// The buffered file layer: what reaches the file and when, positions, the
// look into a pipe, and failures of the physical calls beneath it.
#include "platform/bufferedfile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "tests/support/faulty_files.h"
#include "tests/support/signals.h"
#include "tests/test_support.h"

namespace {

using testing_support::Bytes;
using testing_support::FileCall;
using testing_support::RandomBytes;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr size_t kBuf = platform::kFileBufferBytes;

// Every test runs on the counted operations of the test support library.
class Buffered : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return dir_ / name; }
  int Reads() const { return files_.calls(FileCall::kRead); }
  int Writes() const { return files_.calls(FileCall::kWrite); }
  int Seeks() const { return files_.calls(FileCall::kSeek); }
  // The sizes the reads that reached the file asked for, in order.
  std::vector<size_t> ReadSizes() const {
    std::vector<size_t> sizes;
    for (const testing_support::CallRecord& r : files_.log()) {
      if (r.call == FileCall::kRead) sizes.push_back(r.count);
    }
    return sizes;
  }

  TempDir dir_;
  testing_support::FaultyFiles files_;
};

TEST_F(Buffered, ReadsAreServedFromWholeBuffers) {
  const Bytes file = RandomBytes(3 * kBuf + 100, 1);
  WriteFile(Path("in"), file);
  const int h = platform::BufferedOpen(Path("in").c_str(), platform::kFileRead).handle;
  ASSERT_GE(h, 0);
  Bytes got;
  // Blocks of an odd size, as a decimator asks for them.
  for (;;) {
    unsigned char block[392];
    const size_t n = platform::BufferedRead(h, block, sizeof block).count;
    if (n == 0) break;
    got.insert(got.end(), block, block + n);
  }
  EXPECT_EQ(got, file);
  // Four reads of a whole buffer, the last ones finding the end, no seek.
  ASSERT_GE(Reads(), 5);
  EXPECT_LE(Reads(), 6);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(ReadSizes()[i], kBuf);
  EXPECT_EQ(Seeks(), 0);
  EXPECT_EQ(platform::BufferedClose(h), 0);
}

TEST_F(Buffered, WritesGoOutWhenTheBufferIsFullAndAtTheClose) {
  const Bytes data = RandomBytes(2 * kBuf + 1000, 7);
  const int h = platform::BufferedOpen(Path("out").c_str(), platform::kFileWrite | platform::kFileCreate).handle;
  ASSERT_GE(h, 0);
  for (size_t at = 0; at < data.size(); at += 126) {
    const size_t n = std::min<size_t>(126, data.size() - at);
    ASSERT_EQ(platform::BufferedWrite(h, data.data() + at, n).count, static_cast<size_t>(n));
  }
  EXPECT_EQ(Writes(), 2);
  EXPECT_EQ(ReadFile(Path("out")).size(), 2 * kBuf);
  EXPECT_EQ(platform::BufferedSeek(h, 0, platform::Whence::kCurrent).position, static_cast<int64_t>(data.size()));
  EXPECT_EQ(platform::BufferedClose(h), 0);
  EXPECT_EQ(Writes(), 3);
  EXPECT_EQ(Seeks(), 0);
  EXPECT_EQ(ReadFile(Path("out")), data);
}

TEST_F(Buffered, PatchesInsideTheBufferCostNothingAndOutsideItGoOutInPlace) {
  const int h = platform::BufferedOpen(Path("out").c_str(), platform::kFileReadWrite | platform::kFileCreate).handle;
  ASSERT_GE(h, 0);
  const Bytes data = RandomBytes(kBuf + 500, 3);
  ASSERT_EQ(platform::BufferedWrite(h, data.data(), 40).count, 40u);
  // A size field patched a moment after it was written.
  ASSERT_EQ(platform::BufferedSeek(h, 4, platform::Whence::kStart).position, 4);
  ASSERT_EQ(platform::BufferedWrite(h, "SIZE", 4).count, 4u);
  ASSERT_EQ(platform::BufferedSeek(h, 40, platform::Whence::kStart).position, 40);
  EXPECT_EQ(Writes() + Seeks(), 0);
  ASSERT_EQ(platform::BufferedWrite(h, data.data() + 40, data.size() - 40).count, static_cast<size_t>(data.size() - 40));
  // The first buffer is out; the start of the file now lies outside.
  const int64_t end = static_cast<int64_t>(data.size());
  ASSERT_EQ(platform::BufferedSeek(h, 0, platform::Whence::kCurrent).position, end);
  ASSERT_EQ(platform::BufferedSeek(h, 8, platform::Whence::kStart).position, 8);
  ASSERT_EQ(platform::BufferedWrite(h, "ab", 2).count, 2u);
  ASSERT_EQ(platform::BufferedSeek(h, 0, platform::Whence::kEnd).position, end);
  // Reading back what was just written, through the same buffer.
  ASSERT_EQ(platform::BufferedSeek(h, 2, platform::Whence::kStart).position, 2);
  unsigned char back[10];
  ASSERT_EQ(platform::BufferedRead(h, back, 10).count, 10u);
  EXPECT_EQ(std::memcmp(back + 2, "SIZEab", 6), 0);
  EXPECT_EQ(platform::BufferedClose(h), 0);
  Bytes want = data;
  std::memcpy(want.data() + 4, "SIZE", 4);
  std::memcpy(want.data() + 8, "ab", 2);
  EXPECT_EQ(ReadFile(Path("out")), want);
}

TEST_F(Buffered, SeeksKeepTheBufferAndMovePositionsConsistently) {
  const Bytes file = RandomBytes(kBuf + 5000, 5);
  WriteFile(Path("in"), file);
  const int h = platform::BufferedOpen(Path("in").c_str(), platform::kFileRead).handle;
  ASSERT_GE(h, 0);
  unsigned char b[16];
  ASSERT_EQ(platform::BufferedRead(h, b, 12).count, 12u);
  // The length of the file, and back: the buffer still serves position 12.
  EXPECT_EQ(platform::BufferedSeek(h, 0, platform::Whence::kEnd).position, static_cast<int64_t>(file.size()));
  EXPECT_EQ(platform::BufferedSeek(h, 12, platform::Whence::kStart).position, 12);
  const int readsBefore = Reads();
  ASSERT_EQ(platform::BufferedRead(h, b, 16).count, 16u);
  EXPECT_EQ(std::memcmp(b, file.data() + 12, 16), 0);
  EXPECT_EQ(Reads(), readsBefore);
  EXPECT_EQ(platform::BufferedSeek(h, -8, platform::Whence::kCurrent).position, 20);
  // Past the buffer and back again.
  EXPECT_EQ(platform::BufferedSeek(h, static_cast<int64_t>(kBuf) + 100, platform::Whence::kStart).position,
            static_cast<int64_t>(kBuf) + 100);
  ASSERT_EQ(platform::BufferedRead(h, b, 16).count, 16u);
  EXPECT_EQ(std::memcmp(b, file.data() + kBuf + 100, 16), 0);
  EXPECT_EQ(platform::BufferedSeek(h, 3, platform::Whence::kStart).position, 3);
  ASSERT_EQ(platform::BufferedRead(h, b, 4).count, 4u);
  EXPECT_EQ(std::memcmp(b, file.data() + 3, 4), 0);
  // Before the start is refused, the position stays.
  const platform::SeekResult before = platform::BufferedSeek(h, -8, platform::Whence::kCurrent);
  EXPECT_EQ(before.position, -1);
  EXPECT_EQ(before.error, EINVAL);
  EXPECT_EQ(platform::BufferedSeek(h, 0, platform::Whence::kCurrent).position, 7);
  // Beyond the end reads nothing.
  EXPECT_EQ(platform::BufferedSeek(h, 10, platform::Whence::kEnd).position, static_cast<int64_t>(file.size()) + 10);
  EXPECT_EQ(platform::BufferedRead(h, b, 4).count, 0u);
  EXPECT_EQ(platform::BufferedClose(h), 0);
}

TEST_F(Buffered, AccessFollowsTheOpen) {
  WriteFile(Path("f"), RandomBytes(10, 1));
  int h = platform::BufferedOpen(Path("f").c_str(), platform::kFileRead).handle;
  ASSERT_GE(h, 0);
  EXPECT_EQ(platform::BufferedWrite(h, "x", 1).error, EBADF);
  EXPECT_EQ(platform::BufferedClose(h), 0);
  h = platform::BufferedOpen(Path("f").c_str(), platform::kFileWrite).handle;
  ASSERT_GE(h, 0);
  ASSERT_EQ(platform::BufferedWrite(h, "x", 1).count, 1u);
  ASSERT_EQ(platform::BufferedSeek(h, 0, platform::Whence::kStart).position, 0);
  char c;
  const platform::IoResult read = platform::BufferedRead(h, &c, 1);
  EXPECT_EQ(read.count, 0u);
  EXPECT_EQ(read.error, EBADF) << "written bytes are not readable through a write-only handle";
  const unsigned char* p;
  EXPECT_EQ(platform::BufferedPeek(h, 1, &p).error, EBADF);
  EXPECT_EQ(platform::BufferedClose(h), 0);
  EXPECT_EQ(ReadFile(Path("f"))[0], 'x');
}

TEST_F(Buffered, AFailedWriteKeepsWhatWentOutAndMovesBackToIt) {
  const Bytes data = RandomBytes(3 * kBuf, 9);
  const int h = platform::BufferedOpen(Path("out").c_str(), platform::kFileWrite | platform::kFileCreate).handle;
  ASSERT_GE(h, 0);
  files_.writes_left = 1;
  // The first buffer goes out with the write that fills the second; the
  // third write finds the device full.
  EXPECT_EQ(platform::BufferedWrite(h, data.data(), kBuf).count, static_cast<size_t>(kBuf));
  EXPECT_EQ(platform::BufferedWrite(h, data.data() + kBuf, kBuf).count, static_cast<size_t>(kBuf));
  const platform::IoResult third = platform::BufferedWrite(h, data.data() + 2 * kBuf, 1);
  EXPECT_EQ(third.count, 0u);
  EXPECT_EQ(third.error, ENOSPC);
  EXPECT_EQ(platform::BufferedSeek(h, 0, platform::Whence::kCurrent).position, static_cast<int64_t>(kBuf));
  // Nothing of the lost buffer comes back at the close.
  files_.writes_left = -1;
  EXPECT_EQ(platform::BufferedClose(h), 0);
  EXPECT_EQ(ReadFile(Path("out")), Bytes(data.begin(), data.begin() + kBuf));
}

TEST_F(Buffered, AShortWriteAtTheFlushKeepsItsPart) {
  const int h = platform::BufferedOpen(Path("out").c_str(), platform::kFileWrite | platform::kFileCreate).handle;
  ASSERT_GE(h, 0);
  const Bytes data = RandomBytes(1000, 4);
  ASSERT_EQ(platform::BufferedWrite(h, data.data(), data.size()).count, 1000u);
  files_.write_limit = 300;
  files_.writes_left = 1;
  EXPECT_EQ(platform::BufferedFlush(h), ENOSPC);
  EXPECT_EQ(platform::BufferedSeek(h, 0, platform::Whence::kCurrent).position, 300);
  files_.write_limit = -1;
  files_.writes_left = -1;
  ASSERT_EQ(platform::BufferedWrite(h, "end", 3).count, 3u);
  EXPECT_EQ(platform::BufferedClose(h), 0);
  Bytes want(data.begin(), data.begin() + 300);
  want.insert(want.end(), {'e', 'n', 'd'});
  EXPECT_EQ(ReadFile(Path("out")), want);

  // Found by the close: the close fails, the handle is gone all the same.
  const int g = platform::BufferedOpen(Path("out2").c_str(), platform::kFileWrite | platform::kFileCreate).handle;
  ASSERT_GE(g, 0);
  ASSERT_EQ(platform::BufferedWrite(g, "abc", 3).count, 3u);
  files_.writes_left = 0;
  EXPECT_EQ(platform::BufferedClose(g), ENOSPC);
  EXPECT_EQ(::fcntl(g, F_GETFD), -1);
}

TEST_F(Buffered, AFailedReadHandsOutWhatItHasWithTheFailure) {
  const Bytes file = RandomBytes(kBuf + 10, 2);
  WriteFile(Path("in"), file);
  const int h = platform::BufferedOpen(Path("in").c_str(), platform::kFileRead).handle;
  ASSERT_GE(h, 0);
  Bytes b(kBuf - 4);
  ASSERT_EQ(platform::BufferedRead(h, b.data(), b.size()).count, static_cast<size_t>(b.size()));
  files_.reads_to_fail = -1;
  platform::IoResult r = platform::BufferedRead(h, b.data(), 8);
  EXPECT_EQ(r.count, 4u);
  EXPECT_EQ(r.error, EIO);
  EXPECT_EQ(std::memcmp(b.data(), file.data() + kBuf - 4, 4), 0);
  r = platform::BufferedRead(h, b.data(), 8);
  EXPECT_EQ(r.count, 0u);
  EXPECT_EQ(r.error, EIO);
  // Nothing was lost: once the file reads again, it goes on where it was.
  files_.reads_to_fail = 0;
  r = platform::BufferedRead(h, b.data(), 20);
  EXPECT_EQ(r.count, 10u);
  EXPECT_EQ(r.error, 0) << "the end is no failure";
  EXPECT_EQ(std::memcmp(b.data(), file.data() + kBuf, 10), 0);
  EXPECT_EQ(platform::BufferedClose(h), 0);
}

// A pipe fed by the test: looking into it loses nothing, seeks stay inside
// what was looked at.
TEST_F(Buffered, LookingIntoAPipeLosesNoByte) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const Bytes data = RandomBytes(5000, 6);
  // Two pieces, so that the look must wait for the second.
  ASSERT_EQ(::write(fds[1], data.data(), 7), 7);
  ASSERT_TRUE(platform::BufferedAttach(fds[0], platform::kFileRead));
  const unsigned char* p = nullptr;
  EXPECT_EQ(platform::BufferedPeek(fds[0], 4, &p).count, 4u);
  EXPECT_EQ(std::memcmp(p, data.data(), 4), 0);
  ASSERT_EQ(::write(fds[1], data.data() + 7, data.size() - 7), static_cast<ssize_t>(data.size() - 7));
  ::close(fds[1]);
  EXPECT_EQ(platform::BufferedPeek(fds[0], 12, &p).count, 12u);
  EXPECT_EQ(std::memcmp(p, data.data(), 12), 0);
  EXPECT_EQ(platform::BufferedSeek(fds[0], 0, platform::Whence::kCurrent).position, 0) << "looking moves nothing";
  // A header read and the step back to its start, as a format test makes them.
  unsigned char head[12];
  ASSERT_EQ(platform::BufferedRead(fds[0], head, 12).count, 12u);
  EXPECT_EQ(platform::BufferedSeek(fds[0], 0, platform::Whence::kStart).position, 0);
  // The pipe cannot go where the buffer does not reach.
  const platform::SeekResult far = platform::BufferedSeek(fds[0], 100000, platform::Whence::kStart);
  EXPECT_EQ(far.position, -1);
  EXPECT_EQ(far.error, ESPIPE);
  EXPECT_EQ(platform::BufferedSeek(fds[0], 0, platform::Whence::kEnd).position, -1);
  EXPECT_EQ(platform::BufferedSeek(fds[0], 0, platform::Whence::kCurrent).position, 0);
  Bytes got(data.size() + 10);
  EXPECT_EQ(platform::BufferedRead(fds[0], got.data(), got.size()).count, static_cast<size_t>(data.size()));
  got.resize(data.size());
  EXPECT_EQ(got, data);
  // Past the end a look finds nothing more.
  EXPECT_EQ(platform::BufferedPeek(fds[0], 1, &p).count, 0u);
  EXPECT_EQ(platform::BufferedClose(fds[0]), 0);
}

TEST_F(Buffered, ALookAtTheEndOfTheBufferMakesRoom) {
  const Bytes file = RandomBytes(2 * kBuf, 8);
  WriteFile(Path("in"), file);
  const int h = platform::BufferedOpen(Path("in").c_str(), platform::kFileRead).handle;
  ASSERT_GE(h, 0);
  Bytes b(kBuf - 3);
  ASSERT_EQ(platform::BufferedRead(h, b.data(), b.size()).count, static_cast<size_t>(b.size()));
  const unsigned char* p = nullptr;
  ASSERT_EQ(platform::BufferedPeek(h, 100, &p).count, 100u);
  EXPECT_EQ(std::memcmp(p, file.data() + kBuf - 3, 100), 0);
  // A look asks for no more than a buffer.
  EXPECT_EQ(platform::BufferedPeek(h, 3 * kBuf, &p).count, static_cast<size_t>(kBuf));
  EXPECT_EQ(std::memcmp(p, file.data() + kBuf - 3, kBuf), 0);
  ASSERT_EQ(platform::BufferedRead(h, b.data(), 10).count, 10u);
  EXPECT_EQ(std::memcmp(b.data(), file.data() + kBuf - 3, 10), 0);
  EXPECT_EQ(platform::BufferedClose(h), 0);
}

TEST_F(Buffered, HandlesBeyondTheBuffersAndWithoutThemPassStraightThrough) {
  WriteFile(Path("f"), RandomBytes(100, 1));
  std::vector<int> handles;
  for (int i = 0; i < 8; ++i) {
    handles.push_back(platform::BufferedOpen(Path("f").c_str(), platform::kFileRead).handle);
    ASSERT_GE(handles.back(), 0);
  }
  // Every handle reads the file, buffered or not.
  for (int h : handles) {
    unsigned char b[100];
    EXPECT_EQ(platform::BufferedRead(h, b, 100).count, 100u);
    EXPECT_EQ(platform::BufferedSeek(h, 0, platform::Whence::kCurrent).position, 100);
  }
  for (int h : handles) EXPECT_EQ(platform::BufferedClose(h), 0);

  platform::SetFileBuffering(false);
  const int h = platform::BufferedOpen(Path("g").c_str(), platform::kFileWrite | platform::kFileCreate).handle;
  platform::SetFileBuffering(true);
  ASSERT_GE(h, 0);
  const int writesBefore = Writes();
  EXPECT_EQ(platform::BufferedWrite(h, "abc", 3).count, 3u);
  EXPECT_EQ(Writes() - writesBefore, 1) << "straight to the file";
  EXPECT_EQ(platform::BufferedFlush(h), 0);
  EXPECT_EQ(platform::BufferedClose(h), 0);
  EXPECT_EQ(ReadFile(Path("g")), (Bytes{'a', 'b', 'c'}));
}

}  // namespace
