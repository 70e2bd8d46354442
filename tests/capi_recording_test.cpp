// libvctool-recording against the programs: the frames of a recording,
// read as a C product reads them and fed in blocks of any size, give the
// 7200 Hz samples of the program's recording source and, encoded with
// libvctool, the REZ RIFF file of vctool -c --any-source and of rezenc byte
// for byte.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "recording/recordingsource.h"
#include "tests/test_support.h"
#include "vctool/recording.h"
#include "vctool/vctool.h"

namespace {

using testing_support::Bytes;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

const std::string kSpeech = std::string(VCTOOL_SOURCE_DIR) + "/data/speech22050.wav";

// The program goes through env, so a bare name such as sox is looked up on PATH. File names in
// args are relative to dir, which is why the tests read results back as dir / name.
RunResult RunIn(const TempDir& dir, const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> full = {program};
  full.insert(full.end(), args.begin(), args.end());
  return RunProgram("/usr/bin/env", full, dir.path());
}

// A recording's frames as a C product reads them with libsndfile: 16-bit
// PCM as stored, anything else as floats.
struct Frames {
  int rate = 0;
  int channels = 0;
  bool pcm16 = false;
  std::vector<int16_t> shorts;
  std::vector<float> floats;
  // Samples are interleaved, so 6 floats at 2 channels are 3 frames.
  size_t Count() const { return (pcm16 ? shorts.size() : floats.size()) / static_cast<size_t>(channels); }
};

Frames ReadFrames(const std::string& path) {
  Frames f;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
    return f;
  }
  f.rate = info.samplerate;
  f.channels = info.channels;
  // The subtype alone decides which vector is filled: 24-bit and floating-point files both take
  // the float path, where libsndfile scales integers to the range -1 to 1.
  f.pcm16 = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
  const size_t n = static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels);
  if (f.pcm16) {
    // sf_readf_short counts in frames, both in its argument and in its result, hence the factor of
    // channels. The second resize trims the vector to what was really read, should the file end
    // before the length its header gives.
    f.shorts.resize(n);
    f.shorts.resize(static_cast<size_t>(sf_readf_short(file, f.shorts.data(), info.frames)) * info.channels);
  } else {
    f.floats.resize(n);
    f.floats.resize(static_cast<size_t>(sf_readf_float(file, f.floats.data(), info.frames)) * info.channels);
  }
  sf_close(file);
  return f;
}

// Owns the handle and destroys it at the end of the scope. A copy would destroy the same handle
// twice, so keep it as a local and hand on only r. A refused create leaves r null, which destroy
// accepts.
struct Recording {
  vctool_recording* r = nullptr;
  Recording(long rate, int channels) { EXPECT_EQ(vctool_recording_create(rate, channels, &r), VCTOOL_RECORDING_OK); }
  ~Recording() { vctool_recording_destroy(r); }
};

// The library's 7200 Hz samples for the frames, fed in blocks of 1 to
// maxBlock frames with 0 to maxRoom samples of room (both drawn at random;
// maxBlock 0 is the whole at once with the room the library asks for).
// int16 frames go through process_int16 unless asFloat.
std::vector<int16_t> Convert(const Frames& f, size_t maxBlock, size_t maxRoom, unsigned seed, bool asFloat = false,
                             uint64_t* clipped = nullptr) {
  std::vector<float> floats = f.floats;
  if (asFloat) {
    floats.clear();
    // The division is exact, since any int16 fits a float's mantissa and 32768 is a power of two:
    // 16384 gives 0.5 and -32768 gives -1. That is what lets a caller demand identical output from
    // both entry points.
    for (int16_t v : f.shorts) floats.push_back(static_cast<float>(v) / 32768.0f);
  }
  const bool shorts = f.pcm16 && !asFloat;
  Recording rec(f.rate, f.channels);
  // A fixed seed gives the same cuts on every run, so a failure can be repeated. With maxBlock 0
  // nothing is drawn and the seed has no effect.
  std::mt19937 random(seed);
  std::vector<int16_t> out;
  const size_t total = f.Count();
  const size_t channels = static_cast<size_t>(f.channels);
  size_t at = 0;
  int idle = 0;
  while (at < total) {
    size_t block = total - at;
    if (maxBlock > 0) block = std::min<size_t>(block, 1 + random() % maxBlock);
    size_t room = 0;
    EXPECT_EQ(vctool_recording_output_room(rec.r, block, &room), VCTOOL_RECORDING_OK);
    // The drawn room replaces the one asked for and may be 0 or far too small for the block, so
    // the library has to stop part way and carry on in a later call.
    if (maxBlock > 0) room = random() % (maxRoom + 1);
    std::vector<int16_t> samples(room);
    size_t used = 0;
    size_t written = 0;
    const vctool_recording_status s =
        shorts ? vctool_recording_process_int16(rec.r, f.shorts.data() + at * channels, block, &used,
                                                samples.data(), room, &written)
               : vctool_recording_process_float(rec.r, floats.data() + at * channels, block, &used,
                                                samples.data(), room, &written);
    EXPECT_EQ(s, VCTOOL_RECORDING_OK);
    if (maxBlock == 0) {
      EXPECT_EQ(used, block) << "the room the library asked for did not take every frame";
    }
    out.insert(out.end(), samples.begin(), samples.begin() + static_cast<ptrdiff_t>(written));
    // Advances by what was taken, not by what was offered. If 7 frames are offered and 4 taken,
    // the other 3 are offered again at the start of the next block.
    at += used;
    // A single call without progress is allowed, as the room drawn may be 0; with maxRoom 1 that
    // is about every second draw. Only 101 such calls in a row count as a stall, and the break
    // keeps the test from hanging.
    idle = used == 0 && written == 0 ? idle + 1 : 0;
    if (idle > 100) {
      ADD_FAILURE() << "no progress";
      break;
    }
  }
  for (;;) {
    size_t room = 0;
    EXPECT_EQ(vctool_recording_output_room(rec.r, 0, &room), VCTOOL_RECORDING_OK);
    const size_t whole = room;
    // At least 1, unlike the room above: finish signals its end by writing nothing, and a room of
    // 0 would look just the same and cut the tail short.
    if (maxBlock > 0) room = 1 + random() % (maxRoom + 1);
    std::vector<int16_t> samples(room);
    size_t written = 0;
    EXPECT_EQ(vctool_recording_finish(rec.r, samples.data(), room, &written), VCTOOL_RECORDING_OK);
    if (written == 0) break;
    if (maxBlock == 0) {
      EXPECT_LT(written, whole);  // the whole tail fits in the room asked for, with room to spare
    }
    out.insert(out.end(), samples.begin(), samples.begin() + static_cast<ptrdiff_t>(written));
  }
  // Read after the tail is out, so that samples clipped during finish are in the count, and before
  // rec goes out of scope.
  if (clipped != nullptr) *clipped = vctool_recording_clipped(rec.r);
  return out;
}

// The program's recording source, read whole.
std::vector<int16_t> SourceSamples(const std::string& path, uint64_t* clipped) {
  RecordingError error;
  std::unique_ptr<RecordingSource> source = RecordingSource::Open(path, &error);
  EXPECT_TRUE(source) << error.message;
  std::vector<int16_t> out;
  // EXPECT_TRUE does not leave the function, so a source that failed to open has to be turned away
  // here before it is read. The caller's clipped count is then left as it was.
  if (!source) return out;
  int16_t block[1000];
  while (size_t n = source->Read(block, 1000)) out.insert(out.end(), block, block + n);
  *clipped = source->ClippedSamples();
  return out;
}

// The REZ RIFF file libvctool makes of the samples at 3 bits, the last
// partial frame dropped as the program drops it.
Bytes Encode(const std::vector<int16_t>& samples) {
  vctool_encoder* e = nullptr;
  EXPECT_EQ(vctool_encoder_create(3, &e), VCTOOL_OK);
  size_t room = 0;
  EXPECT_EQ(vctool_encoder_output_room(e, samples.size(), &room), VCTOOL_OK);
  std::vector<uint16_t> words(room);
  size_t used = 0;
  size_t written = 0;
  EXPECT_EQ(vctool_encoder_process(e, samples.data(), samples.size(), &used, words.data(), room, &written), VCTOOL_OK);
  // Has to come before finish, which stores its own count in written.
  words.resize(written);
  size_t dropped = 0;
  // Nothing is to be written at this point, hence the null output with a room of 0.
  EXPECT_EQ(vctool_encoder_finish(e, 0, nullptr, 0, &written, &dropped), VCTOOL_OK);
  vctool_encoder_destroy(e);
  Bytes file(VCTOOL_REZ_HEADER_SIZE);
  // The header holds the number of words, so it can be written only once the encoding is done.
  EXPECT_EQ(vctool_rez_header_write(file.data(), 3, words.size(), 7200), VCTOOL_OK);
  for (uint16_t w : words) {
    // Low byte first whatever the host's byte order: 0x1234 becomes 34 12.
    file.push_back(static_cast<uint8_t>(w & 0xff));
    file.push_back(static_cast<uint8_t>(w >> 8));
  }
  return file;
}

// One recording for sox to make. The name also steers the test: a name that begins with Loud must
// produce clipped samples.
struct Kind {
  const char* name;
  const char* file;
  std::vector<std::string> sox;  // sox arguments: sources and format options before the file, then effects after
  std::vector<std::string> effects;
};

// googletest finds this by argument lookup and prints the name in its messages instead of the raw
// bytes of the struct.
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

class RecordingKinds : public ::testing::TestWithParam<Kind> {
 protected:
  static void SetUpTestSuite() {
    // Shared by all tests of the suite, since googletest makes a new fixture object for each one.
    // The output names out.dat and rez.dat are reused from kind to kind, so each test reads them
    // right after the program that wrote them.
    dir_ = new TempDir;
    // Stereo whose channels differ: the right one is the speech reversed.
    ASSERT_EQ(RunIn(*dir_, "sox", {"-V1", kSpeech, "reversed.wav", "reverse"}).status, 0);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    const Kind& k = GetParam();
    // The command becomes, for Mono44kHz: sox -V1 speech -b 16 m44.wav rate -v 44100. Format
    // options count for the file name that follows them, so -b has to stand directly before the
    // output.
    std::vector<std::string> args = {"-V1"};
    args.insert(args.end(), k.sox.begin(), k.sox.end());
    args.push_back(k.file);
    args.insert(args.end(), k.effects.begin(), k.effects.end());
    const RunResult made = RunIn(*dir_, "sox", args);
    // A fatal failure in SetUp keeps the test body from running on a missing file.
    ASSERT_EQ(made.status, 0) << made.err;
    // The library's frames come from the very file that the programs open later, so the comparison
    // does not hang on how sox rounds.
    frames_ = ReadFrames(*dir_ / k.file);
    ASSERT_GT(frames_.Count(), 0u);
  }
  static TempDir* dir_;
  Frames frames_;
};

TempDir* RecordingKinds::dir_ = nullptr;

TEST_P(RecordingKinds, GiveTheProgramsSamplesAndItsRezFile) {
  const Kind& k = GetParam();
  uint64_t clipped = 0;
  const std::vector<int16_t> samples = Convert(frames_, 0, 0, 1, false, &clipped);
  uint64_t sourceClipped = 0;
  const std::vector<int16_t> source = SourceSamples(*dir_ / k.file, &sourceClipped);
  ASSERT_EQ(samples.size(), source.size());
  // Compared inside EXPECT_TRUE so that a failure prints the message and not two long vectors.
  EXPECT_TRUE(samples == source) << "the 7200 Hz samples differ from the recording source's";
  EXPECT_EQ(clipped, sourceClipped);
  // Tests for a prefix, as rfind from position 0 can match only there. Without this check, equal
  // counts of 0 would pass and the clipping would go untested.
  if (std::string(k.name).rfind("Loud", 0) == 0) {
    EXPECT_GT(clipped, 0u);
  }

  const RunResult r = RunIn(*dir_, VCTOOL_BIN, {"-c", "--any-source", std::string("-s") + k.file, "-dout", "-r"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const Bytes program = ReadFile(*dir_ / "out.dat");
  const Bytes library = Encode(samples);
  // Fatal, because the loop below indexes library by the size of program.
  ASSERT_EQ(library.size(), program.size());
  size_t differ = 0;
  for (size_t i = 0; i < program.size(); ++i) differ += library[i] != program[i];
  EXPECT_EQ(differ, 0u) << "bytes of " << program.size() << " differ from vctool -c --any-source";

  const RunResult rez = RunIn(*dir_, REZENC_BIN, {"--quiet", "-f", "-o", "rez.dat", k.file});
  ASSERT_EQ(rez.status, 0) << rez.err;
  EXPECT_TRUE(ReadFile(*dir_ / "rez.dat") == library) << "rezenc gives other bytes";
}

TEST_P(RecordingKinds, GiveTheSameSamplesWhateverTheBlocksAndTheRoom) {
  const std::vector<int16_t> whole = Convert(frames_, 0, 0, 1);
  // Each pair is the largest block and the largest room. {7, 1} leaves room for one sample at
  // most, and in {5000, 300} a full block at 48 kHz makes 5000 * 7200 / 48000 = 750 samples, which
  // need several calls.
  const struct {
    size_t block, room;
  } cuts[] = {{1, 3}, {7, 1}, {1000, 4096}, {5000, 300}};
  unsigned seed = 2;
  for (const auto& cut : cuts) {
    EXPECT_TRUE(Convert(frames_, cut.block, cut.room, seed++) == whole) << cut.block << " " << cut.room;
  }
  // 16-bit frames as floats, v / 32768, give the same.
  if (frames_.pcm16) {
    // The same frames through process_float in place of process_int16.
    EXPECT_TRUE(Convert(frames_, 0, 0, 1, true) == whole);
  }
}

// With -M sox sets its inputs side by side as separate channels instead of mixing them. The 7200
// Hz kind is already at the output rate. The loud one is raised by 12 dB, about four times, and
// stored as floats because an integer format would clip in sox, before the library sees the peaks.
const Kind kKinds[] = {
    {"Stereo16kHz", "st16.wav", {"-M", kSpeech, "reversed.wav", "-b", "16"}, {"rate", "-v", "16000"}},
    {"Mono44kHz", "m44.wav", {kSpeech, "-b", "16"}, {"rate", "-v", "44100"}},
    {"Stereo48kHz24Bit", "st48.wav", {"-M", kSpeech, "reversed.wav", "-b", "24"}, {"rate", "-v", "48000"}},
    {"Mono7200Hz", "m7200.wav", {kSpeech, "-b", "16"}, {"rate", "-v", "7200"}},
    // Past full scale after the resampler: clipped and counted alike.
    {"LoudMono44kHzFloat", "loud.wav", {kSpeech, "-e", "floating-point", "-b", "32"}, {"gain", "12", "rate", "-v", "44100"}},
};

// googletest allows only letters, digits and underscores in these names and wants them unique,
// which binds the name of each Kind.
INSTANTIATE_TEST_SUITE_P(Kinds, RecordingKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingStream, NonFiniteSamplesAreCountedAndTakenAsTheProgramTakesThem) {
  // A NaN counts as 0 and an infinity as full scale, before the mix.
  const float inf = std::numeric_limits<float>::infinity();
  // Four stereo frames: (0.5, NaN), (inf, 0.25), (-inf, -inf) and (0, 0). Input at 7200 Hz gives
  // one sample per frame at once, so the results can be worked out by hand: the first mix is 0.25,
  // and 0.25 * 32768 = 8192.
  const float frames[] = {0.5f, std::nanf(""), inf, 0.25f, -inf, -inf, 0.0f, 0.0f};
  Recording rec(7200, 2);
  int16_t out[8];
  size_t used = 0;
  size_t written = 0;
  ASSERT_EQ(vctool_recording_process_float(rec.r, frames, 4, &used, out, 8, &written), VCTOOL_RECORDING_OK);
  ASSERT_EQ(used, 4u);
  ASSERT_EQ(written, 4u);
  EXPECT_EQ(out[0], 8192);   // (0.5 + 0) / 2
  EXPECT_EQ(out[1], 20480);  // (1 + 0.25) / 2
  EXPECT_EQ(out[2], -32768); // (-1 + -1) / 2
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(vctool_recording_nan_samples(rec.r), 1u);
  // Counted per sample and not per frame: one in the second frame and two in the third.
  EXPECT_EQ(vctool_recording_infinite_samples(rec.r), 3u);
  // The mix of -1 lands exactly on -32768, the lowest int16, so it is not clipped.
  EXPECT_EQ(vctool_recording_clipped(rec.r), 0u);
}

TEST(RecordingStream, RefusesWhatItCannotTake) {
  // Starts as a non-null value, so the first refused create shows that the library itself sets the
  // handle to null.
  vctool_recording* r = reinterpret_cast<vctool_recording*>(1);
  const struct {
    long rate;
    int channels;
    vctool_recording_status status;
  } cases[] = {{999, 1, VCTOOL_RECORDING_ERROR_RATE},       {1000001, 1, VCTOOL_RECORDING_ERROR_RATE},
               {0, 1, VCTOOL_RECORDING_ERROR_RATE},         {-44100, 2, VCTOOL_RECORDING_ERROR_RATE},
               {44100, 0, VCTOOL_RECORDING_ERROR_CHANNELS}, {44100, -1, VCTOOL_RECORDING_ERROR_CHANNELS},
               {44100, 1025, VCTOOL_RECORDING_ERROR_CHANNELS}};
  for (const auto& c : cases) {
    EXPECT_EQ(vctool_recording_create(c.rate, c.channels, &r), c.status) << c.rate << " " << c.channels;
    EXPECT_EQ(r, nullptr);
  }
  EXPECT_EQ(vctool_recording_create(44100, 1, nullptr), VCTOOL_RECORDING_ERROR_NULL);
  // The limits themselves are accepted, 1000 to 1000000 Hz and 1 to 1024 channels; the cases above
  // lie just outside them, at 999, 1000001, 0 and 1025.
  for (const auto& edge : {std::pair<long, int>{1000, 1}, {1000000, 1024}}) {
    Recording ok(edge.first, edge.second);
    EXPECT_NE(ok.r, nullptr);
  }

  Recording rec(44100, 2);
  int16_t frames[4] = {};
  int16_t out[4];
  size_t used = 0;
  size_t written = 0;
  EXPECT_EQ(vctool_recording_process_int16(nullptr, frames, 2, &used, out, 4, &written), VCTOOL_RECORDING_ERROR_NULL);
  EXPECT_EQ(vctool_recording_process_int16(rec.r, nullptr, 2, &used, out, 4, &written), VCTOOL_RECORDING_ERROR_NULL);
  EXPECT_EQ(vctool_recording_process_int16(rec.r, frames, 2, &used, nullptr, 4, &written), VCTOOL_RECORDING_ERROR_NULL);
  // A null used is refused even when there are no frames to take.
  EXPECT_EQ(vctool_recording_process_float(rec.r, nullptr, 0, nullptr, out, 4, &written), VCTOOL_RECORDING_ERROR_NULL);
  // Null buffers are fine as long as their counts are 0.
  EXPECT_EQ(vctool_recording_process_float(rec.r, nullptr, 0, &used, nullptr, 0, &written), VCTOOL_RECORDING_OK);
  EXPECT_EQ(vctool_recording_finish(rec.r, nullptr, 4, &written), VCTOOL_RECORDING_ERROR_NULL);
  EXPECT_EQ(vctool_recording_output_room(rec.r, 1, nullptr), VCTOOL_RECORDING_ERROR_NULL);
  // Preset to 1 so that the 0 expected after the error must have been written by the call.
  size_t room = 1;
  EXPECT_EQ(vctool_recording_output_room(rec.r, SIZE_MAX, &room), VCTOOL_RECORDING_ERROR_TOO_LARGE);
  EXPECT_EQ(room, 0u);

  // A handle of another kind: libvctool's encoder.
  vctool_encoder* encoder = nullptr;
  ASSERT_EQ(vctool_encoder_create(3, &encoder), VCTOOL_OK);
  auto* other = reinterpret_cast<vctool_recording*>(encoder);
  EXPECT_EQ(vctool_recording_process_int16(other, frames, 2, &used, out, 4, &written), VCTOOL_RECORDING_ERROR_HANDLE);
  EXPECT_EQ(vctool_recording_finish(other, out, 4, &written), VCTOOL_RECORDING_ERROR_HANDLE);
  // This call returns a count and has no status to report, so a foreign handle reads as 0.
  EXPECT_EQ(vctool_recording_clipped(other), 0u);
  vctool_recording_destroy(other);  // ignored
  // The encoder must still be whole here: had the call above released it, this would release it a
  // second time.
  vctool_encoder_destroy(encoder);
  vctool_recording_destroy(nullptr);

  // Finished: no more frames, and the tail ends.
  do {
    // Fatal, so that an error ends the test instead of looping on an old value of written.
    ASSERT_EQ(vctool_recording_finish(rec.r, out, 4, &written), VCTOOL_RECORDING_OK);
  } while (written > 0);
  EXPECT_EQ(vctool_recording_process_int16(rec.r, frames, 2, &used, out, 4, &written),
            VCTOOL_RECORDING_ERROR_FINISHED);
  EXPECT_EQ(used, 0u);

  // Every status has a text of its own.
  std::vector<std::string> texts;
  // Relies on the statuses being consecutive with ERROR_HANDLE the last; a status added after it
  // needs a new upper bound here.
  for (int s = VCTOOL_RECORDING_OK; s <= VCTOOL_RECORDING_ERROR_HANDLE; ++s) {
    texts.push_back(vctool_recording_status_text(static_cast<vctool_recording_status>(s)));
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    for (size_t j = i + 1; j < texts.size(); ++j) EXPECT_NE(texts[i], texts[j]);
  }
  EXPECT_STREQ(vctool_recording_status_text(static_cast<vctool_recording_status>(99)), "unknown status");
  // Any int is a value of the enumeration in C++ too, read from memory as
  // the sanitised build checks.
  static_assert(std::is_same_v<std::underlying_type_t<vctool_recording_status>, int>);
  for (const int value : {9, 16, INT_MAX, -1, INT_MIN}) {
    // volatile forces a real load from memory, which the compiler could otherwise fold into a
    // constant.
    volatile vctool_recording_status status = static_cast<vctool_recording_status>(value);
    EXPECT_STREQ(vctool_recording_status_text(status), "unknown status") << value;
  }
  EXPECT_STREQ(vctool_recording_version(), vctool_version());
}

}  // namespace
