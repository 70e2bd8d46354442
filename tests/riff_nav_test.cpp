/*
 * Exercises the calls that create, enter and leave RIFF chunks on real files, then checks the
 * bytes and file positions they produce. A SubchunkHead record ties the calls together:
 * mmioCreateChunk or mmioDescend fills it, and mmioAscend uses it to leave the chunk, with Flags
 * telling a chunk being written from one being read. Tests that write nested chunks create the
 * outer one first and ascend from the inner one first, because a size is measured from the current
 * file position. Failure tests set limits in files_ and lift them again before the close, since
 * the base fixture demands that no file stays open.
 */
#include "riff/rifbnav.h"

#include <cstdio>
#include <optional>

#include "riff/rifbfio.h"
#include "riff/rifutil.h"
#include "tests/riff_fixture.h"

namespace {

using riff_test::Bytes;
using riff_test::Cat;
using riff_test::Chunk;
using testing_support::FileCall;
using riff_test::ForgedChunk;
using riff_test::Form;
using riff_test::RiffTest;
using riff_test::Seq;
using riff_test::Wave;
using testing_support::Le32;
using testing_support::ReadFile;

// Flags 0 keep the case of the letters. Short names are padded with blanks, so an empty string
// gives four blanks and not the zero that stands for no identifier.
uint32_t Cc(const char* s) { return mmioStringToFOURCC(s, 0); }

// Keeps the path of the file last opened, so that a test can read the bytes back after mmioClose.
// The handle is not owned here: each test has to close its own, or the check in TearDown fails.
class Nav : public RiffTest {
 protected:
  // Opened for reading and writing because an ascent has to go back and fill in the size field. A
  // result of 0 means that the open failed.
  uint16_t OpenNew(const std::string& name = "f") {
    path_ = Path(name);
    return mmioOpen(path_.c_str(), nullptr, RIF_OPEN_CREATE | RIF_OPEN_READWRITE, 0);
  }
  // The bytes are complete on disk before the library opens them, and the file is read-only from
  // then on, positioned at its first byte.
  uint16_t OpenWith(const Bytes& bytes) {
    path_ = Put("f", bytes);
    return mmioOpen(path_.c_str(), nullptr, RIF_OPEN_READ, 0);
  }
  std::string path_;
};

TEST_F(Nav, CreateChunkRefusesBadArguments) {
  const uint16_t h = OpenNew();
  ASSERT_NE(h, 0);
  SubchunkHead c{Cc("data"), 0, 0, 0, 0};
  EXPECT_EQ(mmioCreateChunk(0, &c, RIF_CREATE_CHUNK), RIF_ERR_BADPARAM);
  EXPECT_EQ(mmioCreateChunk(h, nullptr, RIF_CREATE_CHUNK), RIF_ERR_BADPARAM);
  // Values that are none of the three creation kinds must be refused, not taken for a plain chunk.
  for (uint16_t kind : {1, 2, 5, 8, 0xFFFF}) EXPECT_EQ(mmioCreateChunk(h, &c, kind), RIF_ERR_BADPARAM) << kind;
  SubchunkHead noId{};
  EXPECT_EQ(mmioCreateChunk(h, &noId, RIF_CREATE_CHUNK), RIF_ERR_BADPARAM);
  // A RIFF or LIST chunk without a form type is reported as a write error, unlike the missing
  // identifier above. The record must stay as it was: Id is not filled in with RIFF or LIST and
  // Flags does not claim a created chunk.
  for (uint16_t kind : {RIF_CREATE_RIFF, RIF_CREATE_LIST}) {
    SubchunkHead noType{};
    EXPECT_EQ(mmioCreateChunk(h, &noType, kind), RIF_ERR_WRITE);
    EXPECT_EQ(noType.Id, 0u);
    EXPECT_EQ(noType.Flags, 0u);
  }
  // Refusal has to come before any output. The file read back after the close confirms it, as it
  // would also show bytes put out by the close itself.
  EXPECT_EQ(files_.calls(FileCall::kWrite), 0);
  EXPECT_EQ(mmioClose(h, 0), RIF_OK);
  EXPECT_TRUE(ReadFile(path_).empty());
}

TEST_F(Nav, CreateChunkWritesTheHeaderTheRecordHolds) {
  const uint16_t h = OpenNew();
  ASSERT_NE(h, 0);
  // The odd size makes visible that the record's Size goes into the header as given; the true one
  // is only known at the ascent.
  SubchunkHead riff{0, 0x01020304, Cc("WAVE"), 0, 0};
  ASSERT_EQ(mmioCreateChunk(h, &riff, RIF_CREATE_RIFF), RIF_OK);
  EXPECT_EQ(riff.Id, Cc("RIFF"));
  EXPECT_EQ(riff.OffsetToData, 8u) << "points at the form type";
  EXPECT_EQ(riff.Flags, RIF_CHUNK_CREATED);

  // The RIFF header took 12 bytes, so this one starts at 12 and its form type lies at 12 + 8 = 20.
  SubchunkHead list{0, 0, Cc("INFO"), 0, 0};
  ASSERT_EQ(mmioCreateChunk(h, &list, RIF_CREATE_LIST), RIF_OK);
  EXPECT_EQ(list.Id, Cc("LIST"));
  EXPECT_EQ(list.OffsetToData, 20u);

  SubchunkHead own{Cc("RIFX"), 0, Cc("ABCD"), 0, 0};
  ASSERT_EQ(mmioCreateChunk(h, &own, RIF_CREATE_RIFF), RIF_OK);
  EXPECT_EQ(own.Id, Cc("RIFX")) << "a caller's identifier stays";

  // A plain chunk that carries a type gets the 12-byte header too.
  SubchunkHead typed{Cc("abcd"), 0, Cc("type"), 0, 0};
  ASSERT_EQ(mmioCreateChunk(h, &typed, RIF_CREATE_CHUNK), RIF_OK);
  EXPECT_EQ(typed.OffsetToData, 44u);

  // Four 12-byte headers end at 48. Without a form type the header has only 8 bytes, so the data
  // offset and the file position are both 56.
  SubchunkHead plain{Cc("data"), 0, 0, 0, 0};
  ASSERT_EQ(mmioCreateChunk(h, &plain, RIF_CREATE_CHUNK), RIF_OK);
  EXPECT_EQ(plain.OffsetToData, 56u);
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 56);
  EXPECT_EQ(mmioClose(h, 0), RIF_OK);

  const Bytes want = Cat({riff_test::ForgedChunk("RIFF", 0x01020304, {'W', 'A', 'V', 'E'}),
                          ForgedChunk("LIST", 0, {'I', 'N', 'F', 'O'}), ForgedChunk("RIFX", 0, {'A', 'B', 'C', 'D'}),
                          ForgedChunk("abcd", 0, {'t', 'y', 'p', 'e'}), ForgedChunk("data", 0)});
  EXPECT_EQ(ReadFile(path_), want);
}

TEST_F(Nav, CreateChunkFailuresOfTheFileLayer) {
  const testing_support::Unbuffered unbuffered;  // each call meets the failure set up for it
  const uint16_t h = OpenNew();
  ASSERT_NE(h, 0);
  SubchunkHead c{Cc("data"), 0, 0, 0, 0};
  // Five bytes are fewer than the 8 of a plain header, so the header can't be completed.
  files_.write_budget = 5;
  EXPECT_EQ(mmioCreateChunk(h, &c, RIF_CREATE_CHUNK), RIF_ERR_WRITE);
  files_.write_budget = -1;
  // With no seek allowed the chunk's place in the file can't be determined. Flags has to stay 0,
  // or a later ascent would take the record for a chunk that was created.
  files_.seeks_left = 0;
  EXPECT_EQ(mmioCreateChunk(h, &c, RIF_CREATE_CHUNK), RIF_ERR_SEEK);
  EXPECT_EQ(c.Flags, 0u);
  files_.seeks_left = -1;
  EXPECT_EQ(mmioClose(h, 0), RIF_OK);
}

// The fmt header ends at 20, the 59 data bytes at 79 and the pad byte at 80. The chunk's own size
// leaves the pad out, but the enclosing RIFF size counts it: 80 - 8 = 72. That only works if fmt
// is ascended from first, since the RIFF size is taken from where the file then stands.
TEST_F(Nav, AscendWritesTrueSizeAndPadByte) {
  const uint16_t h = OpenNew();
  ASSERT_NE(h, 0);
  SubchunkHead riff{0, 0, Cc("WAVE"), 0, 0};
  SubchunkHead fmt{Cc("fmt "), 0, 0, 0, 0};
  ASSERT_EQ(mmioCreateChunk(h, &riff, RIF_CREATE_RIFF), RIF_OK);
  ASSERT_EQ(mmioCreateChunk(h, &fmt, RIF_CREATE_CHUNK), RIF_OK);
  const Bytes payload = Seq(59);
  ASSERT_EQ(mmioWrite(h, payload.data(), 59), 59);
  ASSERT_EQ(mmioAscend(h, &fmt, 0), RIF_OK);
  EXPECT_EQ(fmt.Size, 59u);
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), fmt.OffsetToData + 60);
  EXPECT_EQ(fmt.Flags, RIF_CHUNK_CREATED);
  ASSERT_EQ(mmioAscend(h, &riff, 0), RIF_OK);
  EXPECT_EQ(riff.Size, 4u + 8 + 60) << "type, sub-chunk header, data and pad";
  EXPECT_EQ(mmioClose(h, 0), RIF_OK);
  EXPECT_EQ(ReadFile(path_), Wave(Chunk("fmt ", payload)));
}

TEST_F(Nav, AscendRewritesOnlyASizeThatDiffers) {
  const testing_support::Unbuffered unbuffered;  // each call meets the failure set up for it
  const uint16_t h = OpenNew();
  ASSERT_NE(h, 0);
  SubchunkHead c{Cc("data"), 0, 0, 0, 0};
  ASSERT_EQ(mmioCreateChunk(h, &c, RIF_CREATE_CHUNK), RIF_OK);
  ASSERT_EQ(mmioWrite(h, "12345", 5), 5);
  // The record claims the right size while the file still holds 0: an ascent
  // that trusts the record leaves the field alone but still pads.
  c.Size = 5;
  // The count is taken as a difference because creating the chunk and writing its data were
  // counted as well. The one write left is the pad byte, which takes the file from 13 to 14.
  const int64_t before = files_.calls(FileCall::kWrite);
  ASSERT_EQ(mmioAscend(h, &c, 0), RIF_OK);
  EXPECT_EQ(files_.calls(FileCall::kWrite) - before, 1);
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 14);
  EXPECT_EQ(mmioClose(h, 0), RIF_OK);
  EXPECT_EQ(ReadFile(path_), ForgedChunk("data", 0, {'1', '2', '3', '4', '5', 0}));
}

// The measured size of 0 equals the one in the record and an even length needs no pad byte, so the
// 8-byte header is all the file ever holds.
TEST_F(Nav, AscendOfAnEmptyCreatedChunkWritesNothing) {
  const uint16_t h = OpenNew();
  ASSERT_NE(h, 0);
  SubchunkHead c{Cc("data"), 0, 0, 0, 0};
  ASSERT_EQ(mmioCreateChunk(h, &c, RIF_CREATE_CHUNK), RIF_OK);
  const int64_t before = files_.calls(FileCall::kWrite);
  ASSERT_EQ(mmioAscend(h, &c, 0), RIF_OK);
  EXPECT_EQ(files_.calls(FileCall::kWrite), before);
  EXPECT_EQ(mmioClose(h, 0), RIF_OK);
  EXPECT_EQ(ReadFile(path_).size(), 8u);
}

// Descended records have Flags 0, so the ascent only moves the file and never writes, which a
// read-only file would not allow. It goes by the record and not by what was read: "odd " has its
// data at 8, and 8 + 7 + 1 = 16 is where "even" begins.
TEST_F(Nav, AscendOfADescendedChunkSkipsDataAndPad) {
  const Bytes file = Cat({Chunk("odd ", Seq(7)), Chunk("even", Seq(4)), Chunk("last", {})});
  const uint16_t h = OpenWith(file);
  ASSERT_NE(h, 0);
  SubchunkHead c{};
  ASSERT_EQ(mmioDescend(h, &c, nullptr, RIF_DESCEND_NEXT), RIF_OK);
  ASSERT_EQ(mmioAscend(h, &c, 0), RIF_OK);
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), c.OffsetToData + 7 + 1);
  ASSERT_EQ(mmioDescend(h, &c, nullptr, RIF_DESCEND_NEXT), RIF_OK);
  EXPECT_EQ(c.Id, Cc("even"));
  ASSERT_EQ(mmioAscend(h, &c, 0), RIF_OK);
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), c.OffsetToData + 4);
  ASSERT_EQ(mmioDescend(h, &c, nullptr, RIF_DESCEND_NEXT), RIF_OK);
  EXPECT_EQ(c.Id, Cc("last"));
  EXPECT_EQ(files_.calls(FileCall::kWrite), 0);
  EXPECT_EQ(mmioClose(h, 0), RIF_OK);
}

// Walks through the steps of an ascent by letting one more file operation succeed each time. The
// chunk starts at 0 and its three data bytes end at 11, which gives a size of 3 and calls for a
// pad byte.
TEST_F(Nav, AscendFailures) {
  const testing_support::Unbuffered unbuffered;  // each call meets the failure set up for it
  const uint16_t h = OpenNew();
  ASSERT_NE(h, 0);
  SubchunkHead c{Cc("data"), 0, 0, 0, 0};
  EXPECT_EQ(mmioAscend(h, &c, 0), RIF_ERR_BADPARAM) << "OffsetToData 0: no chunk";
  EXPECT_EQ(mmioAscend(h, nullptr, 0), RIF_ERR_BADPARAM);
  ASSERT_EQ(mmioCreateChunk(h, &c, RIF_CREATE_CHUNK), RIF_OK);
  EXPECT_EQ(mmioAscend(0, &c, 0), RIF_ERR_BADPARAM);
  ASSERT_EQ(mmioWrite(h, "abc", 3), 3);

  files_.seeks_left = 0;
  EXPECT_EQ(mmioAscend(h, &c, 0), RIF_ERR_SEEK) << "position query";
  files_.seeks_left = 1;
  EXPECT_EQ(mmioAscend(h, &c, 0), RIF_ERR_SEEK) << "back to the size field";
  // The size field is only written when the record differs from the measured 3, so the record is
  // set back to 0 to make the ascent reach that write. Two bytes then can't hold the four-byte
  // field.
  c.Size = 0;
  mmioSeek(h, 11, SEEK_SET);
  files_.seeks_left = -1;
  files_.write_budget = 2;
  EXPECT_EQ(mmioAscend(h, &c, 0), RIF_ERR_WRITE) << "size field";
  c.Size = 0;
  // The failed write left the file near the size field. It has to stand at the end of the data
  // again, as the size is measured from there: 11 - 8 = 3.
  mmioSeek(h, 11, SEEK_SET);
  // Exactly enough for the size field, so the pad byte is the first write to fail.
  files_.write_budget = 4;
  EXPECT_EQ(mmioAscend(h, &c, 0), RIF_ERR_WRITE) << "pad byte";
  files_.write_budget = -1;

  // A file moved back before the chunk has no size to write.
  mmioSeek(h, 2, SEEK_SET);
  EXPECT_EQ(mmioAscend(h, &c, 0), RIF_ERR_WRITE);

  // Built by hand to look like a descended chunk: Flags is 0, so leaving it needs one seek to 8 +
  // 3 + 1 = 12 and no write.
  SubchunkHead read{Cc("data"), 3, 0, 8, 0};
  files_.seeks_left = 0;
  EXPECT_EQ(mmioAscend(h, &read, 0), RIF_ERR_SEEK);
  files_.seeks_left = -1;
  EXPECT_EQ(mmioClose(h, 0), RIF_OK);
}

TEST_F(Nav, DescendRefusesBadArguments) {
  const testing_support::Unbuffered unbuffered;  // each call meets the failure set up for it
  const uint16_t h = OpenWith(Wave(Chunk("fmt ", Seq(16))));
  ASSERT_NE(h, 0);
  SubchunkHead c{Cc("fmt "), 0, 0, 0, 0};
  // Only RIFF and LIST chunks contain other chunks, so a parent with any other identifier is
  // refused.
  const SubchunkHead badParent{Cc("fmt "), 100, 0, 12, 0};
  const SubchunkHead listParent{Cc("LIST"), 100, 0, 8, 0};
  EXPECT_EQ(mmioDescend(0, &c, nullptr, RIF_FIND_CHUNK), RIF_ERR_BADPARAM);
  EXPECT_EQ(mmioDescend(h, nullptr, nullptr, RIF_FIND_CHUNK), RIF_ERR_BADPARAM);
  EXPECT_EQ(mmioDescend(h, &c, &badParent, RIF_FIND_CHUNK), RIF_ERR_BADPARAM);
  EXPECT_EQ(mmioDescend(h, &c, nullptr, 4), RIF_ERR_BADPARAM);
  // Each kind of search needs something to look for; in the RIFF and LIST modes the Id field
  // carries the wanted form type instead of a chunk identifier.
  for (uint16_t mode : {RIF_FIND_CHUNK, RIF_FIND_RIFF, RIF_FIND_LIST}) {
    SubchunkHead noId{};
    EXPECT_EQ(mmioDescend(h, &noId, nullptr, mode), RIF_ERR_BADPARAM) << mode;
  }
  // Arguments are checked before the file is touched, so a refused call also leaves the position
  // alone.
  EXPECT_EQ(files_.total_calls(), 1) << "only the open";
  // An empty Id is no error here, as this mode takes whatever chunk comes next.
  SubchunkHead next{};
  EXPECT_EQ(mmioDescend(h, &next, &listParent, RIF_DESCEND_NEXT), RIF_OK) << "a LIST parent is fine";
  // The one seek allowed is used up by the mmioSeek below, so the descent is the first to meet the
  // failure.
  files_.seeks_left = 1;
  mmioSeek(h, 0, SEEK_SET);
  EXPECT_EQ(mmioDescend(h, &next, nullptr, RIF_DESCEND_NEXT), RIF_ERR_SEEK);
  files_.seeks_left = -1;
  EXPECT_EQ(mmioClose(h, 0), RIF_OK);
}

// How a case finds its way into the file before the descent under test.
enum class Start {
  kAt,       // the file is at `at`, no parent
  kInWave,   // the RIFF WAVE chunk is entered first and is the parent; then
             // the file goes to `at` when it is not 0
};

// Rows that expect an error stop at status, because the fields behind it are compared only on
// success. For a plain chunk, position equals offset; for RIFF and LIST it is 4 more, since the
// descent has also read the form type.
struct DescendCase {
  const char* name;
  Bytes file;
  Start start;
  int64_t at;
  uint16_t mode;
  const char* wanted;  // the Id put into the record
  uint16_t status;
  // On success: what the record holds and where the file is.
  const char* id = nullptr;
  uint32_t size = 0;
  // Compared as four raw bytes, so the text must have at least four; a plain chunk has zeros here.
  const char* formList = nullptr;
  uint32_t offset = 0;
  int64_t position = 0;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const DescendCase& c, std::ostream* os) { *os << c.name; }

// With 8 header and 16 format bytes this is 24 long, so Wave(kFmt) has 12 + 24 = 36 bytes and a
// RIFF size of 28. Many offsets in the table build on that: in FindList the LIST header starts at
// 36, its type at 44 and its sub-chunks at 48.
const Bytes kFmt = Chunk("fmt ", riff_test::PcmFormat(16, 7200));

// The rows pin down the size limit: in a 12-byte file RIF_DESCEND_NEXT accepts a size of 12, a
// search does not, and 13 fails even for RIF_DESCEND_NEXT. A search steps over header, data and
// pad, so behind "odd " with 5 bytes the next header is at 8 + 5 + 1 = 14 and its data at 22.
// FindChunkRunningOffTheEnd steps to 8 + 30 = 38, into the data of "want", where the bytes read as
// a header give a size far beyond the file.
std::vector<DescendCase> DescendCases() {
  return {
      {"NextShortFile", Bytes{'a', 'b', 'c', 'd', 1, 0, 0}, Start::kAt, 0, RIF_DESCEND_NEXT, "", RIF_ERR_NOTFOUND},
      {"NextSizeEqualsFileLength", ForgedChunk("abcd", 12, Seq(4)), Start::kAt, 0, RIF_DESCEND_NEXT, "",
       RIF_OK, "abcd", 12, "\0\0\0\0", 8, 8},
      {"FindSizeEqualsFileLength", ForgedChunk("abcd", 12, Seq(4)), Start::kAt, 0, RIF_FIND_CHUNK, "abcd",
       RIF_ERR_NOTFOUND},
      {"NextSizeBeyondFile", ForgedChunk("abcd", 13, Seq(4)), Start::kAt, 0, RIF_DESCEND_NEXT, "",
       RIF_ERR_NOTFOUND},
      {"NextEmptyPlainChunk", Chunk("data", {}), Start::kAt, 0, RIF_DESCEND_NEXT, "", RIF_OK, "data", 0,
       "\0\0\0\0", 8, 8},
      {"NextEmptyList", ForgedChunk("LIST", 0, Seq(8)), Start::kAt, 0, RIF_DESCEND_NEXT, "", RIF_ERR_NOTFOUND},
      {"NextReadsFormType", Wave(kFmt), Start::kAt, 0, RIF_DESCEND_NEXT, "", RIF_OK, "RIFF", 28, "WAVE", 8, 12},
      {"NextFormTypeTruncated", ForgedChunk("RIFF", 4, {'W', 'A'}), Start::kAt, 0, RIF_DESCEND_NEXT, "",
       RIF_ERR_NOTFOUND},
      {"NextAtAnOffset", Cat({Chunk("one ", Seq(3)), Chunk("two ", Seq(2))}), Start::kAt, 12, RIF_DESCEND_NEXT,
       "", RIF_OK, "two ", 2, "\0\0\0\0", 20, 20},
      {"FindOddChunkIsPadded", Cat({Chunk("odd ", Seq(5)), Chunk("want", Seq(2))}), Start::kAt, 0,
       RIF_FIND_CHUNK, "want", RIF_OK, "want", 2, "\0\0\0\0", 22, 22},
      {"FindEmptyChunkPassedOver", Cat({Chunk("zero", {}), Chunk("want", Seq(2))}), Start::kAt, 0,
       RIF_FIND_CHUNK, "want", RIF_OK, "want", 2, "\0\0\0\0", 16, 16},
      {"FindEmptyChunkFound", Cat({Chunk("skip", Seq(2)), Chunk("want", {}), Chunk("more", Seq(2))}),
       Start::kAt, 0, RIF_FIND_CHUNK, "want", RIF_OK, "want", 0, "\0\0\0\0", 18, 18},
      {"FindStopsAtEmptyList", Cat({ForgedChunk("LIST", 0), Chunk("want", Seq(2))}), Start::kAt, 0,
       RIF_FIND_CHUNK, "want", RIF_ERR_NOTFOUND},
      {"FindStopsAtOversizedChunk", Cat({ForgedChunk("huge", 0xFFFFFFFF), Chunk("want", Seq(2))}), Start::kAt,
       0, RIF_FIND_CHUNK, "want", RIF_ERR_NOTFOUND},
      {"FindTruncatedHeader", Cat({Chunk("skip", Seq(2)), Bytes{'w', 'a', 'n', 't', 2}}), Start::kAt, 0,
       RIF_FIND_CHUNK, "want", RIF_ERR_NOTFOUND},
      {"FindChunkRunningOffTheEnd", Cat({ForgedChunk("skip", 30, Seq(4)), Chunk("want", Seq(30))}), Start::kAt,
       0, RIF_FIND_CHUNK, "want", RIF_ERR_NOTFOUND},
      {"FindRiffBehindLeadingChunk", Cat({Chunk("JUNK", Seq(3)), Wave(kFmt)}), Start::kAt, 0, RIF_FIND_RIFF,
       "WAVE", RIF_OK, "RIFF", 28, "WAVE", 20, 24},
      {"FindRiffBehindEmptyChunk", Cat({Chunk("zero", {}), Wave(kFmt)}), Start::kAt, 0, RIF_FIND_RIFF, "WAVE",
       RIF_OK, "RIFF", 28, "WAVE", 16, 20},
      {"FindRiffOtherForm", Form("RIFF", "AVI ", kFmt), Start::kAt, 0, RIF_FIND_RIFF, "WAVE", RIF_ERR_NOTFOUND},
      {"FindRiffSizeZero", Wave(kFmt, 0), Start::kAt, 0, RIF_FIND_RIFF, "WAVE", RIF_ERR_NOTFOUND},
      {"FindRiffSizeMax", Wave(kFmt, 0xFFFFFFFF), Start::kAt, 0, RIF_FIND_RIFF, "WAVE", RIF_ERR_NOTFOUND},
      {"FindRiffSizeIsFileLength", Wave(kFmt, 36), Start::kAt, 0, RIF_FIND_RIFF, "WAVE", RIF_ERR_NOTFOUND},
      {"FindRiffStartsAtThePosition", Cat({Wave(kFmt), Wave(kFmt)}), Start::kAt, 36, RIF_FIND_RIFF, "WAVE",
       RIF_OK, "RIFF", 28, "WAVE", 44, 48},
      {"FindList", Wave(Cat({kFmt, Form("LIST", "INFO", Chunk("INAM", Seq(3))), Chunk("data", Seq(4))})),
       Start::kInWave, 0, RIF_FIND_LIST, "INFO", RIF_OK, "LIST", 16, "INFO", 44, 48},
      {"FindListOfOtherType", Wave(Cat({kFmt, Form("LIST", "adtl", Chunk("note", Seq(3)))})), Start::kInWave,
       0, RIF_FIND_LIST, "INFO", RIF_ERR_NOTFOUND},
      {"ParentChunkBeforePositionNotFound", Wave(Cat({kFmt, Chunk("data", Seq(4))})), Start::kInWave, 36,
       RIF_FIND_CHUNK, "fmt ", RIF_ERR_NOTFOUND},
      {"ParentChunkAfterAscendedOneFound", Wave(Cat({kFmt, Chunk("data", Seq(4))})), Start::kInWave, 36,
       RIF_FIND_CHUNK, "data", RIF_OK, "data", 4, "\0\0\0\0", 44, 44},
      {"ParentSearchRestartsAtFirstSubChunk", Wave(Cat({kFmt, Chunk("data", Seq(4))})), Start::kInWave, 0,
       RIF_FIND_CHUNK, "fmt ", RIF_OK, "fmt ", 16, "\0\0\0\0", 20, 20},
      {"ParentLimitEndsTheSearch", Cat({Wave(kFmt), Chunk("data", Seq(4))}), Start::kInWave, 0, RIF_FIND_CHUNK,
       "data", RIF_ERR_NOTFOUND},
      {"ParentEmptySubChunkPassedOver", Wave(Cat({Chunk("zero", {}), kFmt})), Start::kInWave, 0, RIF_FIND_CHUNK,
       "fmt ", RIF_OK, "fmt ", 16, "\0\0\0\0", 28, 28},
  };
}

class Descend : public riff_test::RiffTestP<DescendCase> {};

// Sets up the row's position and parent, descends once, and on success compares the whole record
// and the file position. After a refusal nothing is assumed about the record.
TEST_P(Descend, FindsOrRefusesTheChunk) {
  const DescendCase& c = GetParam();
  const uint16_t h = mmioOpen(Put("f", c.file).c_str(), nullptr, RIF_OPEN_READ, 0);
  ASSERT_NE(h, 0);
  std::optional<SubchunkHead> parent;
  if (c.start == Start::kInWave) {
    // The search takes the form type in Id and replaces it with RIFF, which makes the record valid
    // as a parent. It leaves the file at 12, on the first sub-chunk.
    parent = SubchunkHead{Cc("WAVE"), 0, 0, 0, 0};
    ASSERT_EQ(mmioDescend(h, &*parent, nullptr, RIF_FIND_RIFF), RIF_OK);
  }
  // A value of 0 keeps the position reached so far, which is 12 when the RIFF chunk was entered.
  // With 36 the fmt chunk is already behind, and a search under a parent does not go back for it.
  if (c.at != 0) {
    ASSERT_EQ(mmioSeek(h, c.at, SEEK_SET), c.at);
  }

  // Filled with junk so that a field the descent forgets to set shows up. Flags matters most: left
  // at RIF_CHUNK_CREATED, it would make an ascent write into a file that is only being read.
  SubchunkHead chunk{Cc(c.wanted), 0xDEAD, 0xBEEF, 0xF00D, RIF_CHUNK_CREATED};
  // Needed because the empty string in these rows packs to four blanks, not to 0.
  if (c.mode == RIF_DESCEND_NEXT) chunk.Id = 0;
  EXPECT_EQ(mmioDescend(h, &chunk, parent ? &*parent : nullptr, c.mode), c.status);
  if (c.status == RIF_OK) {
    EXPECT_EQ(chunk.Id, Cc(c.id));
    EXPECT_EQ(chunk.Size, c.size);
    EXPECT_EQ(chunk.FormList, testing_support::Le32(Bytes(c.formList, c.formList + 4), 0));
    EXPECT_EQ(chunk.OffsetToData, c.offset);
    EXPECT_EQ(chunk.Flags, 0u);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), c.position);
  }
  EXPECT_EQ(mmioClose(h, 0), RIF_OK);
}

// The row's name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, Descend, ::testing::ValuesIn(DescendCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Nav, ThousandsOfEmptyChunksEndTheSearch) {
  // Every empty header still moves the walk on by 8 bytes.
  Bytes file;
  // 20000 headers of 8 bytes make 160000 bytes. A walk that advanced by the size field alone would
  // stay at the first one forever.
  for (int i = 0; i < 20000; ++i) testing_support::PutTag(file, "zero"), testing_support::Put32(file, 0);
  const uint16_t h = OpenWith(file);
  ASSERT_NE(h, 0);
  SubchunkHead c{Cc("want"), 0, 0, 0, 0};
  EXPECT_EQ(mmioDescend(h, &c, nullptr, RIF_FIND_CHUNK), RIF_ERR_NOTFOUND);
  // A search without a parent begins at the current position, so the file has to be rewound before
  // the second one.
  c.Id = Cc("WAVE");
  mmioSeek(h, 0, SEEK_SET);
  EXPECT_EQ(mmioDescend(h, &c, nullptr, RIF_FIND_RIFF), RIF_ERR_NOTFOUND);
  EXPECT_EQ(mmioClose(h, 0), RIF_OK);
}

TEST_F(Nav, NestedWriteThenReadBack) {
  // The writer's view and the reader's view of one layout must agree.
  uint16_t h = OpenNew();
  ASSERT_NE(h, 0);
  SubchunkHead riff{0, 0, Cc("WAVE"), 0, 0};
  SubchunkHead list{0, 0, Cc("INFO"), 0, 0};
  SubchunkHead name{Cc("INAM"), 0, 0, 0, 0};
  SubchunkHead data{Cc("data"), 0, 0, 0, 0};
  // The headers end at 12, 24 and 32. "abc" and its pad byte reach 36, where both inner chunks are
  // left and the data chunk begins; its 5 bytes and pad end the file at 50, for a RIFF size of 42.
  ASSERT_EQ(mmioCreateChunk(h, &riff, RIF_CREATE_RIFF), RIF_OK);
  ASSERT_EQ(mmioCreateChunk(h, &list, RIF_CREATE_LIST), RIF_OK);
  ASSERT_EQ(mmioCreateChunk(h, &name, RIF_CREATE_CHUNK), RIF_OK);
  ASSERT_EQ(mmioWrite(h, "abc", 3), 3);
  ASSERT_EQ(mmioAscend(h, &name, 0), RIF_OK);
  ASSERT_EQ(mmioAscend(h, &list, 0), RIF_OK);
  ASSERT_EQ(mmioCreateChunk(h, &data, RIF_CREATE_CHUNK), RIF_OK);
  ASSERT_EQ(mmioWrite(h, "12345", 5), 5);
  ASSERT_EQ(mmioAscend(h, &data, 0), RIF_OK);
  ASSERT_EQ(mmioAscend(h, &riff, 0), RIF_OK);
  ASSERT_EQ(mmioClose(h, 0), RIF_OK);
  const Bytes want = Wave(Cat({Form("LIST", "INFO", Chunk("INAM", {'a', 'b', 'c'})),
                               Chunk("data", {'1', '2', '3', '4', '5'})}));
  ASSERT_EQ(ReadFile(path_), want);
  EXPECT_EQ(Le32(want, 4), want.size() - 8);

  h = mmioOpen(path_.c_str(), nullptr, RIF_OPEN_READ, 0);
  ASSERT_NE(h, 0);
  SubchunkHead r{Cc("WAVE"), 0, 0, 0, 0};
  SubchunkHead l{Cc("INFO"), 0, 0, 0, 0};
  SubchunkHead n{Cc("INAM"), 0, 0, 0, 0};
  SubchunkHead d{Cc("data"), 0, 0, 0, 0};
  ASSERT_EQ(mmioDescend(h, &r, nullptr, RIF_FIND_RIFF), RIF_OK);
  ASSERT_EQ(mmioDescend(h, &l, &r, RIF_FIND_LIST), RIF_OK);
  ASSERT_EQ(mmioDescend(h, &n, &l, RIF_FIND_CHUNK), RIF_OK);
  EXPECT_EQ(n.Size, 3u);
  // Leaving INAM and then LIST brings the file to 36, the header of the data chunk, where the
  // search inside the RIFF chunk goes on.
  ASSERT_EQ(mmioAscend(h, &n, 0), RIF_OK);
  ASSERT_EQ(mmioAscend(h, &l, 0), RIF_OK);
  ASSERT_EQ(mmioDescend(h, &d, &r, RIF_FIND_CHUNK), RIF_OK);
  // Zeroed and longer than the 5 bytes read, so the text is terminated for the comparison. The pad
  // byte is not part of Size and is not read.
  char buf[8] = {};
  EXPECT_EQ(mmioRead(h, buf, static_cast<uint16_t>(d.Size)), 5);
  EXPECT_STREQ(buf, "12345");
  EXPECT_EQ(mmioClose(h, 0), RIF_OK);
}

}  // namespace
