// The fuzzer's seeds and regression inputs, run through the reading side of
// the library from real files: no crash, no read past the data, no file left
// open.
#include <gtest/gtest.h>

#include <filesystem>

#include "riff/rifrpcm.h"
#include "riff/rifutil.h"
#include "tests/support/faulty_files.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;

TEST(RiffCorpus, EveryKeptInputReadsSafely) {
  TempDir dir;
  size_t files = 0, opened = 0;
  for (const char* corpus : {"voice_read", "voice_read_regression"}) {
    const std::filesystem::path folder = std::filesystem::path(VCTOOL_SOURCE_DIR) / "fuzz" / "corpus" / corpus;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const Bytes input = ReadFile(entry.path().string());
      const std::string path = dir / "input.wav";
      WriteFile(path, input);
      FaultyFiles counting(Fault{});
      IsRIFFile(path.c_str());
      VoiceFile v{};
      if (VF_OpenVoice(&v, path.c_str(), 0, RIF_OPEN_READ) == RIF_OK) {
        ++opened;
        uint8_t buf[4096];
        size_t total = 0;
        for (size_t n; (n = VF_ReadVoice(&v, buf, sizeof buf)) > 0;) total += n;
        EXPECT_LE(total, v.Data.Size) << entry.path();
        EXPECT_LE(v.Data.OffsetToData + total, input.size()) << entry.path();
        VF_CloseVoice(&v);
      }
      EXPECT_TRUE(counting.open_handles().empty()) << entry.path();
      ++files;
    }
  }
  EXPECT_GT(files, 50u);
  EXPECT_GT(opened, 5u);
}

}  // namespace
