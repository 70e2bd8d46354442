// Blocks between the operations and their streams: which transforms the
// settings ask for, and the bytes that reach the destination or come from
// the source under each.
#include "driver/blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A source that hands out bytes, and a sink that keeps them.
class MemorySource final : public Source {
 public:
  explicit MemorySource(Bytes bytes) : bytes_(std::move(bytes)) {}
  int OpenSource() override { return 0; }
  ReadResult ReadSource(void* buffer, size_t count) override {
    // A read past the end is cut to what is left, down to 0 bytes. at_ never passes the size, so
    // the unsigned subtraction cannot wrap.
    const size_t n = std::min<size_t>(count, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return {n, false};
  }
  int CloseSource() override { return 0; }
  int Handle() const override { return -1; }

 private:
  Bytes bytes_;
  size_t at_ = 0;
};

class MemorySink final : public Sink {
 public:
  int OpenDestination(uint16_t, uint16_t, uint16_t) override { return 0; }
  int WriteDestination(const void* buffer, size_t count) override {
    const auto* p = static_cast<const uint8_t*>(buffer);
    // Appends, so the bytes of several writes stay in the order they were made.
    bytes.insert(bytes.end(), p, p + count);
    return 0;
  }
  int FlushDestination() override { return 0; }
  int CloseDestination() override { return 0; }
  Bytes bytes;
};

// One row of settings and the two forms they must give. Rows are filled by position: the source
// braces read unsigned, signed, swap, but the destination braces read swap, unsigned.
struct FlagCase {
  const char* options;
  int16_t SourceByteRevFlag, DestinationByteRevFlag, SBFlag, BytetoWordFlag;
  bool unsignedBytes;  // what the source check found
  SampleForm source;
  OutputForm destination;
};

// Each flag reaches its own side only: -b and the 8-bit forms the source,
// -u and -w the destination.
TEST(Blocks, EachFlagSetsTheFormOfItsOwnSide) {
  const FlagCase cases[] = {
      {"none", 0, 0, 0, 0, 0, {false, false, false}, {false, false}},
      {"-b", 1, 0, 0, 0, 0, {false, false, true}, {false, false}},
      {"-u", 0, 1, 0, 0, 0, {false, false, false}, {true, false}},
      {"-b -u", 1, 1, 0, 0, 0, {false, false, true}, {true, false}},
      {"-w", 0, 0, 1, 0, 0, {false, false, false}, {false, true}},
      {"-u -w", 0, 1, 1, 0, 0, {false, false, false}, {true, true}},
      {"-q", 0, 0, 0, 1, 0, {false, true, false}, {false, false}},
      {"8-bit RIFF source", 0, 0, 0, 0, 1, {true, false, false}, {false, false}},
      {"8-bit RIFF source, -q", 0, 0, 0, 1, 1, {true, false, false}, {false, false}},
  };
  // In the last row the source check found unsigned bytes and -q is set as well: the finding wins,
  // and signedBytes stays false.
  for (const FlagCase& c : cases) {
    Settings s;
    s.SourceByteRevFlag = c.SourceByteRevFlag;
    s.DestinationByteRevFlag = c.DestinationByteRevFlag;
    s.SBFlag = c.SBFlag;
    s.BytetoWordFlag = c.BytetoWordFlag;
    SourceFacts facts;
    facts.unsignedBytes = c.unsignedBytes;
    const SampleForm in = SourceSampleForm(s, facts);
    EXPECT_EQ(in.unsignedBytes, c.source.unsignedBytes) << c.options;
    EXPECT_EQ(in.signedBytes, c.source.signedBytes) << c.options;
    EXPECT_EQ(in.swapBytes, c.source.swapBytes) << c.options;
    const OutputForm out = DestinationOutputForm(s);
    EXPECT_EQ(out.swapBytes, c.destination.swapBytes) << c.options;
    EXPECT_EQ(out.unsignedBytes, c.destination.unsignedBytes) << c.options;
  }
}

TEST(Blocks, WrittenBytesFollowTheDestinationForm) {
  const struct {
    OutputForm form;
    Bytes bytes;
  } cases[] = {
      {{false, false}, {0x34, 0x12, 0x01, 0x80}},
      {{true, false}, {0x12, 0x34, 0x80, 0x01}},
      // Swapped first: the 8-bit sample comes from the former low byte.
      {{true, true}, {0xB4, 0x81}},
      {{false, true}, {0x92, 0x00}},
  };
  // Without a swap 0x1234 goes out low byte first, as 34 12. The 8-bit form keeps the high byte
  // and adds 0x80: 0x1234 gives 0x12 + 0x80 = 0x92, and 0x8001 gives 0x80 + 0x80, which wraps to
  // 0x00. With the swap before it, 0x1234 becomes 0x3412 and gives 0x34 + 0x80 = 0xB4.
  for (const auto& c : cases) {
    // Built anew for each form, so a conversion made in place could not carry over into the next
    // case.
    int16_t samples[2] = {0x1234, static_cast<int16_t>(0x8001)};
    MemorySink sink;
    ASSERT_EQ(WriteSamples(sink, c.form, samples, 2), 0);
    EXPECT_EQ(sink.bytes, c.bytes) << c.form.swapBytes << c.form.unsignedBytes;
  }
  // Words take only the swap flag and have no 8-bit form, so two words always make four bytes
  // here.
  int16_t words[2] = {0x1234, static_cast<int16_t>(0x8001)};
  MemorySink sink;
  ASSERT_EQ(WriteWords(sink, true, words, 2), 0);
  EXPECT_EQ(sink.bytes, (Bytes{0x12, 0x34, 0x80, 0x01}));
}

TEST(Blocks, ReadSamplesFollowTheSourceForm) {
  const Bytes file = {0x34, 0x12, 0x01, 0x80, 0x7F};
  const struct {
    SampleForm form;
    std::vector<int16_t> samples;
  } cases[] = {
      {{false, false, false}, {0x1234, static_cast<int16_t>(0x8001)}},  // the odd byte is dropped
      {{false, false, true}, {0x3412, 0x0180}},
      {{false, true, false}, {0x3400, 0x1200, 0x0100, static_cast<int16_t>(0x8000), 0x7F00}},
      {{true, false, false}, {-0x4C00, -0x6E00, -0x7F00, 0x0000, -0x0100}},
      {{true, false, true}, {-0x4C00, -0x6E00, -0x7F00, 0x0000, -0x0100}},  // no swap for bytes
  };
  // Signed bytes become the high byte of a sample: 0x34 gives 0x3400. Unsigned bytes first lose
  // their offset of 0x80: 0x34 - 0x80 = -0x4C gives -0x4C00, and the midpoint 0x80 gives 0.
  for (const auto& c : cases) {
    MemorySource source(file);
    int16_t buffer[8] = {};
    // The count is in samples, not bytes: five bytes fill all five as 8-bit data but only two as
    // 16-bit data.
    const int32_t n = ReadSamples(source, c.form, buffer, 5);
    // Has to stop the test on a mismatch, since n sets the end of the range copied from the buffer
    // below.
    ASSERT_EQ(n, static_cast<int32_t>(c.samples.size()));
    EXPECT_EQ(std::vector<int16_t>(buffer, buffer + n), c.samples)
        << c.form.unsignedBytes << c.form.signedBytes << c.form.swapBytes;
  }
}

}  // namespace
