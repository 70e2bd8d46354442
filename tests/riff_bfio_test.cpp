/*
 * Exercises opening, reading, writing, seeking, flushing and closing through the 16-bit mmio
 * handles, against real files in a temporary folder. A table of flag combinations drives one
 * parameterised test of opening, and single tests cover names, refusals, counts and buffering. The
 * fixture's files_ object stands between the handles and the system: it counts the calls that
 * reach it and can be told to fail or shorten them. Tests of buffering compare three views: the
 * count a call returns, the calls files_ has seen, and the bytes on disk read around the handle.
 */
#include "riff/rifbfio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "tests/riff_fixture.h"

namespace {

using riff_test::Bytes;
using testing_support::FileCall;
using riff_test::RiffTest;
using testing_support::FileExists;
using testing_support::ReadFile;

const Bytes kOld = {'o', 'l', 'd', '!'};

// Uses up a byte, so a file at its end counts as unreadable just as a refused handle does.
bool CanRead(uint16_t h) {
  char c;
  return mmioRead(h, &c, 1) == 1;
}
// On a writable handle this really stores an 'x' and moves the position on by one.
bool CanWrite(uint16_t h) { return mmioWrite(h, "x", 1) == 1; }

// One row of the open table: the flags, the state before, and what must hold afterwards. A false
// opens does not mean failure by itself, since a successful delete also gives handle 0;
// existsAfter tells the two apart.
struct OpenCase {
  const char* name;
  uint16_t flags;
  bool exists;       // the file is there before the call
  bool opens;        // a handle comes back
  bool readable;
  bool writable;
  bool existsAfter;
  bool keepsOld;     // the old content is still there afterwards
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

// The access value decides first: 5 and 15 are refused with the old file intact, and 5 with create
// leaves no new file behind. Plain write access already loses the old content without the create
// flag, and exclusive matters only together with create.
const OpenCase kOpenCases[] = {
    {"Read", RIF_OPEN_READ, true, true, true, false, true, true},
    {"Write", RIF_OPEN_WRITE, true, true, false, true, true, false},
    {"ReadWrite", RIF_OPEN_READWRITE, true, true, true, true, true, false},
    {"ReadMissing", RIF_OPEN_READ, false, false, false, false, false, false},
    {"DeleteExisting", RIF_OPEN_DELETE, true, false, false, false, false, false},
    {"DeleteMissing", RIF_OPEN_DELETE, false, false, false, false, false, false},
    {"Access5", 5, true, false, false, false, true, true},
    {"Access15", 15, true, false, false, false, true, true},
    {"Access5Create", 5 | RIF_OPEN_CREATE, false, false, false, false, false, false},
    {"CreateTruncates", RIF_OPEN_CREATE | RIF_OPEN_READWRITE, true, true, true, true, true, false},
    {"CreateMissing", RIF_OPEN_CREATE | RIF_OPEN_WRITE, false, true, false, true, true, false},
    {"ExclusiveExisting", RIF_OPEN_CREATE | RIF_OPEN_EXCLUSIVE | RIF_OPEN_WRITE, true, false, false, false, true, true},
    {"ExclusiveMissing", RIF_OPEN_CREATE | RIF_OPEN_EXCLUSIVE | RIF_OPEN_WRITE, false, true, false, true, true, false},
    {"ExclusiveWithoutCreate", RIF_OPEN_EXCLUSIVE | RIF_OPEN_READ, true, true, true, false, true, true},
    {"OtherBitsIgnored", 0x0150 | RIF_OPEN_READ, true, true, true, false, true, true},
};

class OpenAccess : public riff_test::RiffTestP<OpenCase> {};

TEST_P(OpenAccess, OpensRemovesOrRefusesAsTheFlagsSay) {
  const OpenCase& c = GetParam();
  const std::string path = c.exists ? Put("f.wav", kOld) : Path("f.wav");
  const uint16_t h = mmioOpen(path.c_str(), nullptr, c.flags, 0);
  ASSERT_EQ(h != 0, c.opens);
  if (h != 0) {
    // Descriptors 0 to 2 are the standard streams, so a handle for a file must lie above them.
    EXPECT_GE(h, 3);
    // Written first, so that a readable empty file still reads nothing.
    EXPECT_EQ(CanWrite(h), c.writable);
    // Goes back over the byte CanWrite stored. In the ReadWrite case the old content is gone, so
    // that 'x' is the one byte there is to read.
    mmioSeek(h, 0, SEEK_SET);
    EXPECT_EQ(CanRead(h), c.readable);
    EXPECT_EQ(mmioClose(h, 0), RIF_OK);
  }
  EXPECT_EQ(FileExists(path), c.existsAfter);
  if (c.existsAfter) {
    // Compared after the close, when buffered bytes have reached the disk.
    EXPECT_EQ(ReadFile(path) == kOld, c.keepsOld);
  }
}

INSTANTIATE_TEST_SUITE_P(Flags, OpenAccess, ::testing::ValuesIn(kOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RiffTest, CreateGivesReadOnlyPermissionOnlyForReadAccess) {
  const struct {
    uint16_t access;
    bool ownerWrite;
  } cases[] = {{RIF_OPEN_READ, false}, {RIF_OPEN_WRITE, true}, {RIF_OPEN_READWRITE, true}};
  for (const auto& c : cases) {
    const std::string path = Path("perm" + std::to_string(c.access));
    const uint16_t h = mmioOpen(path.c_str(), nullptr, RIF_OPEN_CREATE | c.access, 0);
    ASSERT_NE(h, 0);
    EXPECT_EQ(mmioClose(h, 0), RIF_OK);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask leaves a mode bit, not 1, so it is compared with 0 before it meets the bool.
    EXPECT_EQ((st.st_mode & S_IWUSR) != 0, c.ownerWrite) << "access " << c.access;
    EXPECT_NE(st.st_mode & S_IRUSR, 0u);
  }
}

TEST_F(RiffTest, PlusAndLongNamesAreOrdinaryNames) {
  // Nested folders give a path far past 259 characters without any single
  // component reaching the system's limit.
  std::string deep = dir_.path();
  // Each round adds a slash and 100 letters, 303 characters in all, so the length check below
  // holds wherever the temporary folder lies. The folders are made one by one because
  // create_directory does not make missing parents.
  for (char c : {'a', 'b', 'c'}) {
    deep += "/" + std::string(100, c);
    std::filesystem::create_directory(deep);
  }
  const std::string names[] = {Path("a+b.wav"), Path("+"), deep + "/x+y.wav"};
  ASSERT_GT(names[2].size(), 300u);
  for (const std::string& name : names) {
    uint16_t h = mmioOpen(name.c_str(), nullptr, RIF_OPEN_CREATE | RIF_OPEN_WRITE, 0);
    ASSERT_NE(h, 0) << name;
    EXPECT_EQ(mmioWrite(h, "abc", 3), 3);
    EXPECT_EQ(mmioClose(h, 0), RIF_OK);
    EXPECT_EQ(ReadFile(name), (Bytes{'a', 'b', 'c'}));
    h = mmioOpen(name.c_str(), nullptr, RIF_OPEN_DELETE, 0);
    // Zero comes back although the delete worked; only the missing file shows the success.
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(FileExists(name));
  }
}

TEST_F(RiffTest, MissingNameIsRefusedIntoTheInfoRecord) {
  MMIOINFO info{7, 0};
  EXPECT_EQ(mmioOpen(nullptr, &info, RIF_OPEN_READ, 0), 0);
  EXPECT_EQ(info.ErrorCode, RIF_ERR_UNSUPPORTED);
  // With no record to fill in, the refusal must still return 0 and not write through the null
  // pointer.
  EXPECT_EQ(mmioOpen(nullptr, nullptr, RIF_OPEN_CREATE | RIF_OPEN_WRITE, 0), 0);
  EXPECT_EQ(files_.total_calls(), 0);
}

TEST_F(RiffTest, InfoRecordUntouchedOnOrdinaryFailure) {
  MMIOINFO info{0, 0};
  EXPECT_EQ(mmioOpen(Path("missing").c_str(), &info, RIF_OPEN_READ, 0), 0);
  EXPECT_EQ(info.ErrorCode, 0);
}

TEST_F(RiffTest, CloseWithBitZeroKeepsTheFileOpen) {
  const uint16_t h = mmioOpen(Put("f", kOld).c_str(), nullptr, RIF_OPEN_READ, 0);
  ASSERT_NE(h, 0);
  // Both 1 and 3 have bit 0 set. The refusal must leave the handle usable, which the read of all
  // four bytes then shows.
  EXPECT_EQ(mmioClose(h, 1), RIF_ERR_UNSUPPORTED);
  EXPECT_EQ(mmioClose(h, 3), RIF_ERR_UNSUPPORTED);
  char buf[4];
  EXPECT_EQ(mmioRead(h, buf, 4), 4);
  EXPECT_EQ(OpenFiles(), 1);
  EXPECT_EQ(mmioClose(h, 2), RIF_OK);  // only bit 0 is refused
}

TEST_F(RiffTest, CloseReportsFailureAsWriteError) {
  const uint16_t h = mmioOpen(Put("f", kOld).c_str(), nullptr, RIF_OPEN_READ, 0);
  ASSERT_NE(h, 0);
  files_.fail_close = true;
  // Nothing was written here, yet a failed close still has the write error as its code.
  EXPECT_EQ(mmioClose(h, 0), RIF_ERR_WRITE);
}

TEST_F(RiffTest, HandleZeroNeverReachesStandardInput) {
  char buf[1];
  EXPECT_EQ(mmioRead(0, buf, 1), -1);
  EXPECT_EQ(mmioWrite(0, buf, 1), -1);
  EXPECT_EQ(mmioSeek(0, 0, SEEK_CUR), -1);
  EXPECT_EQ(mmioClose(0, 0), RIF_ERR_WRITE);
  EXPECT_EQ(files_.total_calls(), 0);
  // F_GETFD fails on a closed descriptor, so this shows that closing handle 0 left standard input
  // open.
  EXPECT_NE(::fcntl(0, F_GETFD), -1);
}

TEST_F(RiffTest, ReadAndWriteCountsAndFailures) {
  const std::string path = Path("f");
  uint16_t h = mmioOpen(path.c_str(), nullptr, RIF_OPEN_CREATE | RIF_OPEN_WRITE, 0);
  ASSERT_NE(h, 0);
  // Counts above 32767 use the whole 16-bit range.
  const Bytes big = riff_test::Seq(65535);
  // The result must be wider than 16 bits: in a signed 16-bit type 65535 would turn into the -1
  // that marks failure.
  EXPECT_EQ(mmioWrite(h, big.data(), 65535), 65535);
  EXPECT_EQ(mmioWrite(h, big.data(), 0), 0);
  char c;
  EXPECT_EQ(mmioRead(h, &c, 1), -1) << "write-only handle";
  EXPECT_EQ(mmioClose(h, 0), RIF_OK);

  h = mmioOpen(path.c_str(), nullptr, RIF_OPEN_READ, 0);
  ASSERT_NE(h, 0);
  Bytes back(65535);
  EXPECT_EQ(mmioRead(h, back.data(), 65535), 65535);
  EXPECT_EQ(back, big);
  EXPECT_EQ(mmioRead(h, back.data(), 10), 0) << "end of file";
  EXPECT_EQ(mmioWrite(h, "x", 1), -1) << "read-only handle";
  EXPECT_EQ(mmioSeek(h, 100, SEEK_SET), 100);
  EXPECT_EQ(mmioRead(h, back.data(), 10), 10);
  EXPECT_EQ(back[0], big[100]);
  // The read moved the position from 100 to 110, and five back gives 105.
  EXPECT_EQ(mmioSeek(h, -5, SEEK_CUR), 105);
  EXPECT_EQ(mmioSeek(h, -1, SEEK_END), 65534);
  EXPECT_EQ(mmioSeek(h, 0, 42), -1);
  EXPECT_EQ(mmioClose(h, 0), RIF_OK);

  // A read the buffer cannot serve meets the failing file layer.
  h = mmioOpen(path.c_str(), nullptr, RIF_OPEN_READ, 0);
  ASSERT_NE(h, 0);
  files_.reads_to_fail = -1;
  EXPECT_EQ(mmioRead(h, back.data(), 1), -1);
  EXPECT_EQ(mmioClose(h, 0), RIF_OK);
}

TEST_F(RiffTest, ReadGathersPiecesUntilCountOrEnd) {
  const Bytes data = riff_test::Seq(100);
  const uint16_t h = mmioOpen(Put("f", data).c_str(), nullptr, RIF_OPEN_READ, 0);
  ASSERT_NE(h, 0);
  // File reads now hand over small pieces, so a request for 60 bytes must keep reading instead of
  // returning the first piece.
  files_.read_piece = 7;
  Bytes back(200);
  EXPECT_EQ(mmioRead(h, back.data(), 60), 60);
  // Only 40 of the 100 bytes are left, and the end of the file gives a short count, not an error.
  EXPECT_EQ(mmioRead(h, back.data() + 60, 140), 40);
  back.resize(100);
  EXPECT_EQ(back, data);
  EXPECT_EQ(mmioClose(h, 0), RIF_OK);
}

TEST_F(RiffTest, WritesReachTheFileInOnePieceAtTheFlush) {
  const std::string path = Path("f");
  const uint16_t h = mmioOpen(path.c_str(), nullptr, RIF_OPEN_CREATE | RIF_OPEN_READWRITE, 0);
  ASSERT_NE(h, 0);
  EXPECT_EQ(mmioWrite(h, "ab", 2), 2);
  EXPECT_EQ(mmioWrite(h, "c", 1), 1);
  EXPECT_EQ(ReadFile(path), Bytes{});
  EXPECT_EQ(files_.calls(FileCall::kWrite), 0);
  // Going back into the bytes just written changes them in the buffer.
  EXPECT_EQ(mmioSeek(h, 1, SEEK_SET), 1);
  EXPECT_EQ(mmioWrite(h, "B", 1), 1);
  // A seek by 0 from the current place asks for the position: 1 plus the byte just written.
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 2);
  Bytes back(3);
  EXPECT_EQ(mmioRead(h, back.data(), 3), 1);
  EXPECT_EQ(back[0], 'c');
  EXPECT_EQ(mmioFlush(h, 0), RIF_OK);
  // Three writes, two seeks and a read came before, yet the file layer sees a single write.
  EXPECT_EQ(files_.calls(FileCall::kWrite), 1);
  EXPECT_EQ(ReadFile(path), (Bytes{'a', 'B', 'c'}));
  EXPECT_EQ(mmioFlush(h, 0), RIF_OK);
  EXPECT_EQ(files_.calls(FileCall::kWrite), 1) << "nothing left to write";
  EXPECT_EQ(mmioClose(h, 0), RIF_OK);
  // Handle 0 gives a different code here than in mmioClose, which answers RIF_ERR_WRITE.
  EXPECT_EQ(mmioFlush(0, 0), RIF_ERR_BADPARAM);
}

TEST_F(RiffTest, WriteFailureShowsAtTheFlushAndKeepsWhatWentOut) {
  const std::string path = Path("f");
  uint16_t h = mmioOpen(path.c_str(), nullptr, RIF_OPEN_CREATE | RIF_OPEN_WRITE, 0);
  ASSERT_NE(h, 0);
  // Lets three more bytes out, so the flush of six fails halfway.
  files_.write_budget = 3;
  EXPECT_EQ(mmioWrite(h, "abcdef", 6), 6) << "taken into the buffer";
  EXPECT_EQ(mmioFlush(h, 0), RIF_ERR_WRITE);
  EXPECT_EQ(ReadFile(path), (Bytes{'a', 'b', 'c'}));
  // The position drops from 6 to 3. The next write therefore joins on directly and gives "abcxy",
  // with no gap where "def" was lost.
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 3) << "back at the end of what the file holds";
  files_.write_budget = -1;
  EXPECT_EQ(mmioWrite(h, "xy", 2), 2);
  EXPECT_EQ(mmioClose(h, 0), RIF_OK);
  EXPECT_EQ(ReadFile(path), (Bytes{'a', 'b', 'c', 'x', 'y'}));

  // Found at the close: the close says so, and the file is closed.
  h = mmioOpen(path.c_str(), nullptr, RIF_OPEN_CREATE | RIF_OPEN_WRITE, 0);
  ASSERT_NE(h, 0);
  EXPECT_EQ(mmioWrite(h, "abcdef", 6), 6);
  files_.write_budget = 0;
  EXPECT_EQ(mmioClose(h, 0), RIF_ERR_WRITE);
  files_.write_budget = -1;
  // The create emptied the earlier "abcxy", and none of the new bytes got out.
  EXPECT_EQ(ReadFile(path), Bytes{});
}

TEST_F(RiffTest, UnbufferedWriteFailureIsMinusOne) {
  // Lives until the test ends, so both writes meet the budget at once instead of waiting for a
  // flush.
  const testing_support::Unbuffered unbuffered;
  const uint16_t h = mmioOpen(Path("f").c_str(), nullptr, RIF_OPEN_CREATE | RIF_OPEN_WRITE, 0);
  ASSERT_NE(h, 0);
  files_.write_budget = 3;
  EXPECT_EQ(mmioWrite(h, "abcdef", 6), 3) << "a short count is no error here";
  // The budget is used up and not one byte goes out, which is what turns a short count into -1.
  EXPECT_EQ(mmioWrite(h, "abcdef", 6), -1);
  EXPECT_EQ(mmioClose(h, 0), RIF_OK);
}

}  // namespace
