// Shared by the RIFF library tests: the chunk builders and the file table
// of the test support library, and a fixture that runs every test on that
// table in a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/faulty_files.h"
#include "tests/support/wav.h"
#include "tests/test_support.h"

namespace riff_test {

using testing_support::Bytes;
using testing_support::Cat;
using testing_support::Chunk;
using testing_support::CompressedFormat;
using testing_support::FaultyFiles;
using testing_support::ForgedChunk;
using testing_support::Form;
using testing_support::PcmFormat;
using testing_support::Unbuffered;
using testing_support::Wave;

// Bytes counting up from first.
inline Bytes Seq(size_t n, uint8_t first = 1) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}

// Every RIFF test runs on the counted operations in a fresh folder, and
// leaves no file open.
class RiffTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(OpenFiles(), 0) << "a file was left open"; }

  int OpenFiles() const { return static_cast<int>(files_.open_handles().size()); }

  std::string Path(const std::string& name) const { return dir_ / name; }
  std::string Put(const std::string& name, const Bytes& bytes) const {
    const std::string p = Path(name);
    testing_support::WriteFile(p, bytes);
    return p;
  }

  testing_support::TempDir dir_;
  FaultyFiles files_;
};

template <typename Param>
class RiffTestP : public RiffTest, public ::testing::WithParamInterface<Param> {};

}  // namespace riff_test
