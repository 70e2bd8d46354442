// Recordings opened on many threads at once, as rezenc's jobs open them:
// each open reads its own file, and one that fails says why in its own
// words, whatever the opens on the other threads meet at the same moment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "recording/audiolibraries.h"
#include "recording/recordingsource.h"

namespace {

const std::string kSpeech = std::string(VCTOOL_SOURCE_DIR) + "/data/speech22050.wav";

struct Folder {
  Folder() {
    char pattern[] = "/tmp/vctool-recording-threads-XXXXXX";
    path = ::mkdtemp(pattern);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string Put(const std::string& name, const std::string& bytes) const {
    const std::string file = path + "/" + name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  std::string path;
};

// What an open gives: empty for a recording that opened, else the reason.
std::string Opened(const std::string& path) {
  RecordingError error;
  return RecordingReader::Open(path, &error) ? std::string() : error.message;
}

// libsndfile closes the descriptor of a failed open, even when told to
// leave it; the caller's close would then close another thread's file.
TEST(RecordingThreads, TheDescriptorStaysTheCallersWhateverTheOpenGives) {
  const Folder folder;
  std::string why;
  const AudioLibraries* audio = LoadAudioLibraries(&why);
  ASSERT_NE(audio, nullptr) << why;
  for (const std::string& path : {folder.Put("notes.txt", "no sound\n"), kSpeech}) {
    SCOPED_TRACE(path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    SF_INFO info{};
    SNDFILE* file = OpenSoundFile(*audio, fd, SFM_READ, &info, &why);
    if (file != nullptr) audio->sf_close(file);
    EXPECT_EQ(file == nullptr, path != kSpeech) << why;
    EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "the descriptor was closed";
    EXPECT_EQ(::close(fd), 0);
  }
}

TEST(RecordingThreads, EachOpenReadsItsOwnFileAndKeepsItsOwnReason) {
  const Folder folder;
  std::ifstream speech(kSpeech, std::ios::binary);
  const std::string wav((std::istreambuf_iterator<char>(speech)), std::istreambuf_iterator<char>());
  ASSERT_GT(wav.size(), 1000u);
  // Two failures that libsndfile words apart, and a recording that opens.
  const std::vector<std::string> files = {folder.Put("notes.txt", "just some notes, no sound\n"),
                                          folder.Put("cut.wav", wav.substr(0, 30)), kSpeech};
  std::vector<std::string> expected;
  for (const std::string& f : files) expected.push_back(Opened(f));
  ASSERT_FALSE(expected[0].empty());
  ASSERT_FALSE(expected[1].empty());
  ASSERT_NE(expected[0], expected[1]);
  ASSERT_EQ(expected[2], "");

  constexpr int kThreads = 8;
  constexpr int kOpens = 150;
  std::atomic<int> wrong{0};
  std::vector<std::string> firstWrong(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kOpens; ++i) {
        const size_t which = static_cast<size_t>(t + i) % files.size();
        const std::string got = Opened(files[which]);
        if (got != expected[which]) {
          if (wrong.fetch_add(1) == 0) firstWrong[static_cast<size_t>(t)] = files[which] + ": '" + got + "'";
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  std::string shown;
  for (const std::string& s : firstWrong) shown += s;
  EXPECT_EQ(wrong.load(), 0) << "for instance " << shown;
}

}  // namespace
