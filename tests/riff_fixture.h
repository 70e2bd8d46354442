// Shared by the RIFF library tests: little builders for chunk bytes, and a
// file-operations table over the POSIX one that counts open handles and
// injects failures on demand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bufferedfile.h"
#include "platform/file.h"
#include "tests/test_support.h"

namespace riff_test {

using testing_support::Bytes;

inline void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

inline void PutTag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A chunk as a writer would lay it out: header, data, pad byte when odd.
inline Bytes Chunk(const char* id, const Bytes& data) {
  Bytes b;
  PutTag(b, id);
  Put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) b.push_back(0);
  return b;
}

// A header whose size field says whatever the case needs, followed by data.
inline Bytes ForgedChunk(const char* id, uint32_t size, const Bytes& data = {}) {
  Bytes b;
  PutTag(b, id);
  Put32(b, size);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// "RIFF" or "LIST" chunk with a type and sub-chunks; the size is the true one
// unless forged.
inline Bytes Form(const char* id, const char* type, const Bytes& body, int64_t forgedSize = -1) {
  Bytes b;
  PutTag(b, id);
  Put32(b, forgedSize >= 0 ? static_cast<uint32_t>(forgedSize) : static_cast<uint32_t>(body.size() + 4));
  PutTag(b, type);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

inline Bytes Wave(const Bytes& body, int64_t forgedSize = -1) { return Form("RIFF", "WAVE", body, forgedSize); }

// Format payloads: 16 bytes for PCM, 59 for compressed data.
inline Bytes PcmFormat(uint16_t bits, uint32_t rate, uint16_t channels = 1, uint16_t category = 1) {
  Bytes b;
  Put16(b, category);
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, rate * bits / 8);
  Put16(b, static_cast<uint16_t>((bits + 7) / 8 * channels));
  Put16(b, bits);
  return b;
}

inline Bytes CompressedFormat(uint16_t bits, uint32_t rate, const char* id = "HALVERON;ADPCM;8") {
  Bytes b = PcmFormat(bits, rate, 1, 2);
  Put16(b, 0);
  char text[41] = {};
  // A text of 41 characters fills the field without its terminator.
  std::memcpy(text, id, std::min(std::strlen(id), sizeof text));
  b.insert(b.end(), text, text + sizeof text);
  return b;
}

inline Bytes Seq(size_t n, uint8_t first = 1) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}

// The POSIX operations, counted, with failures switched on by the test.
struct FaultyFiles {
  static inline int open_handles = 0;   // opened minus closed through the table
  static inline int64_t calls = 0;      // every operation through the table
  static inline int64_t writes = 0;     // write calls that reached the table
  static inline int64_t write_budget = -1;  // bytes still writable; -1: no limit
  static inline int seeks_left = -1;        // seeks before they fail; -1: never
  static inline bool fail_read = false;
  static inline int reads_to_fail = 0;  // fail this many reads, then go on
  static inline bool fail_close = false;
  static inline size_t read_piece = 0;  // deliver reads in pieces this large; 0: whole

  static void Reset() {
    open_handles = 0;
    calls = 0;
    writes = 0;
    write_budget = -1;
    seeks_left = -1;
    fail_read = false;
    reads_to_fail = 0;
    fail_close = false;
    read_piece = 0;
  }

  static int Open(const char* path, unsigned flags) {
    ++calls;
    const int h = platform::PosixFileOps().open(path, flags);
    if (h >= 0) ++open_handles;
    return h;
  }
  static int64_t Read(int h, void* buf, size_t n) {
    ++calls;
    if (fail_read) return -1;
    if (reads_to_fail > 0) {
      --reads_to_fail;
      return -1;
    }
    if (read_piece != 0 && n > read_piece) n = read_piece;
    return platform::PosixFileOps().read(h, buf, n);
  }
  static int64_t Write(int h, const void* buf, size_t n) {
    ++calls;
    ++writes;
    if (write_budget == 0) return -1;
    if (write_budget > 0 && static_cast<int64_t>(n) > write_budget) n = static_cast<size_t>(write_budget);
    const int64_t done = platform::PosixFileOps().write(h, buf, n);
    if (write_budget > 0 && done > 0) write_budget -= done;
    return done;
  }
  static int64_t Seek(int h, int64_t off, platform::Whence w) {
    ++calls;
    if (seeks_left == 0) return -1;
    if (seeks_left > 0) --seeks_left;
    return platform::PosixFileOps().seek(h, off, w);
  }
  static int Close(int h) {
    ++calls;
    // The descriptor is released either way, as a failing close does.
    const int r = platform::PosixFileOps().close(h);
    if (r == 0) --open_handles;
    return fail_close ? -1 : r;
  }
  static int Remove(const char* path) {
    ++calls;
    return platform::PosixFileOps().remove(path);
  }

  static const platform::FileOps* Table() {
    static const platform::FileOps ops = {Open, Read, Write, Seek, Close, Remove};
    return &ops;
  }
};

// While it lives, files are opened without a buffer, so that every call of
// the library reaches the counted operations and a failure set up for the
// next physical call meets the library call that makes it.
class Unbuffered {
 public:
  Unbuffered() { platform::SetFileBuffering(false); }
  ~Unbuffered() { platform::SetFileBuffering(true); }
  Unbuffered(const Unbuffered&) = delete;
  Unbuffered& operator=(const Unbuffered&) = delete;
};

// Every RIFF test runs on the counted operations in a fresh folder.
class RiffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FaultyFiles::Reset();
    platform::SetFileOps(FaultyFiles::Table());
  }
  void TearDown() override {
    platform::SetFileOps(nullptr);
    EXPECT_EQ(FaultyFiles::open_handles, 0) << "a file was left open";
  }

  std::string Path(const std::string& name) const { return dir_ / name; }
  std::string Put(const std::string& name, const Bytes& bytes) const {
    const std::string p = Path(name);
    testing_support::WriteFile(p, bytes);
    return p;
  }

  testing_support::TempDir dir_;
};

template <typename Param>
class RiffTestP : public RiffTest, public ::testing::WithParamInterface<Param> {};

}  // namespace riff_test
