// The look into a source that tells a RIFF voice file from raw samples: a
// pipe that hands its bytes over in pieces of any size is recognised and
// read as the same bytes in one piece, and as the same bytes in a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/operations.h"
#include "platform/file.h"
#include "tests/inprocess.h"
#include "tests/support/wav.h"
#include "tests/test_support.h"

namespace {

using namespace testing_support;

// Standard input becomes a pipe whose bytes the file layer serves from
// memory; a read never crosses the split point.
struct PiecedInput {
  static inline struct stat input {};
  static inline const Bytes* bytes = nullptr;
  static inline size_t position = 0;
  static inline size_t split = 0;  // 0: in one piece

  static bool IsInput(int handle) {
    struct stat st {};
    return fstat(handle, &st) == 0 && st.st_dev == input.st_dev && st.st_ino == input.st_ino;
  }
  static int64_t Read(int handle, void* buffer, size_t count) {
    if (!IsInput(handle)) return platform::PosixFileOps().read(handle, buffer, count);
    size_t n = std::min(count, bytes->size() - position);
    if (position < split) n = std::min(n, split - position);
    std::memcpy(buffer, bytes->data() + position, n);
    position += n;
    return static_cast<int64_t>(n);
  }
  static int64_t Seek(int handle, int64_t offset, platform::Whence whence) {
    if (IsInput(handle)) {
      errno = ESPIPE;
      return -1;
    }
    return platform::PosixFileOps().seek(handle, offset, whence);
  }
};

const platform::FileOps kPiecedOps = {
    [](const char* path, unsigned flags) { return platform::PosixFileOps().open(path, flags); },
    PiecedInput::Read,
    [](int handle, const void* buffer, size_t count) { return platform::PosixFileOps().write(handle, buffer, count); },
    PiecedInput::Seek,
    [](int handle) { return platform::PosixFileOps().close(handle); },
    [](const char* path) { return platform::PosixFileOps().remove(path); },
};

struct Outcome {
  int status = -1;
  std::string out;
  Bytes destination;
};

Outcome RunVctool(const TempDir& dir, std::vector<std::string> args) {
  args.push_back("-d" + (dir / "out.raw"));
  const InProcessRun run = RunInProcess(args);
  Outcome o;
  o.status = run.status;
  o.out = run.out;
  if (FileExists(dir / "out.raw")) o.destination = ReadFile(dir / "out.raw");
  unlink((dir / "out.raw").c_str());
  return o;
}

// Runs with standard input served from bytes, split once (0: in one piece).
Outcome RunFromPipe(const TempDir& dir, const std::vector<std::string>& args, const Bytes& bytes, size_t split) {
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  const int kept = dup(STDIN_FILENO);
  dup2(ends[0], STDIN_FILENO);
  close(ends[0]);
  fstat(STDIN_FILENO, &PiecedInput::input);
  PiecedInput::bytes = &bytes;
  PiecedInput::position = 0;
  PiecedInput::split = split;
  platform::SetFileOps(&kPiecedOps);
  std::vector<std::string> withInput = args;
  withInput.push_back("-s-");
  Outcome o = RunVctool(dir, withInput);
  platform::SetFileOps(nullptr);
  dup2(kept, STDIN_FILENO);
  close(kept);
  close(ends[1]);
  return o;
}

Bytes Samples(size_t count) {
  std::vector<int16_t> s(count);
  for (size_t i = 0; i < count; ++i) s[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
  return SamplesToBytes(s);
}

// What this program writes with -c -r: a 59-byte format chunk and its pad
// byte (byte 79), then the compressed words.
Bytes RezFile() { return Wave(Cat({Chunk("fmt ", CompressedFormat(3, 7200)), Chunk("data", Samples(3000))})); }

// A 22050 Hz PCM WAV as ffmpeg writes it: a LIST chunk naming the writer
// between the format and the data.
Bytes FfmpegWav() {
  const char writer[14] = "Lavf60.16.100";
  const Bytes info = Cat({Bytes{'I', 'N', 'F', 'O'}, Chunk("ISFT", Bytes(writer, writer + sizeof writer))});
  return Wave(Cat({Chunk("fmt ", PcmFormat(16, 22050)), Chunk("LIST", info), Chunk("data", Samples(22050))}));
}

std::string WithoutTiming(const std::string& out) {
  std::string kept;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    end = end == std::string::npos ? out.size() : end + 1;
    const std::string line = out.substr(at, end - at);
    if (line.find("Time") == std::string::npos) kept += line;
    at = end;
  }
  return kept;
}

TEST(LookAhead, AHeaderInTwoPiecesReadsAsInOne) {
  const struct {
    const char* name;
    Bytes bytes;
    std::vector<std::string> args;
  } cases[] = {
      {"REZ RIFF file", RezFile(), {}},
      {"ffmpeg WAV", FfmpegWav(), {"-v1"}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const Outcome whole = RunFromPipe(dir, c.args, c.bytes, 0);
    ASSERT_EQ(whole.status, 0) << c.name << "\n" << whole.out;
    ASSERT_NE(whole.out.find("(Riff file format)"), std::string::npos) << c.name << "\n" << whole.out;
    for (size_t split = 1; split <= 200; ++split) {
      const Outcome pieces = RunFromPipe(dir, c.args, c.bytes, split);
      ASSERT_EQ(pieces.status, 0) << c.name << " split at " << split << "\n" << pieces.out;
      ASSERT_EQ(WithoutTiming(pieces.out), WithoutTiming(whole.out)) << c.name << " split at " << split;
      ASSERT_EQ(pieces.destination, whole.destination) << c.name << " split at " << split;
    }
  }
}

TEST(LookAhead, AWavBehindALeadingChunkIsAWavFromAPipeAsFromAFile) {
  const Bytes bytes = Cat({Chunk("JUNK", Bytes(28, 0x55)), FfmpegWav()});
  TempDir dir;
  WriteFile(dir / "lead.wav", bytes);
  const Outcome file = RunVctool(dir, {"-v1", "-s" + (dir / "lead.wav")});
  ASSERT_EQ(file.status, 0) << file.out;
  ASSERT_NE(file.out.find("(Riff file format)"), std::string::npos) << file.out;
  const Outcome pipe = RunFromPipe(dir, {"-v1"}, bytes, 0);
  ASSERT_EQ(pipe.status, 0) << pipe.out;
  EXPECT_NE(pipe.out.find("(Riff file format)"), std::string::npos) << pipe.out;
  EXPECT_EQ(pipe.destination, file.destination);
  EXPECT_EQ(pipe.destination.size(), 7200u * 2) << "one second at 7200 Hz, no header decimated as audio";
}

}  // namespace
