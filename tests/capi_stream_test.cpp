// The library against the program: every operation at every depth, fed in
// random blocks with random output room, gives the bytes the vctool and
// vctool-short programs write for the same input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/capi_fixture.h"
#include "tests/support/signals.h"
#include "tests/test_support.h"
#include "vctool/vctool.h"

namespace {

using capi_test::RoomFor;

using testing_support::Bytes;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFile;

// One call of a library object: (input, count, used, output, room, written).
template <typename In, typename Out>
using ProcessFn = std::function<vctool_status(const In*, size_t, size_t*, Out*, size_t, size_t*)>;

// Feeds the whole input in random blocks (empty ones included) with random
// room, from none to more than enough, and collects the output. A call that
// can take nothing for lack of room is repeated with the room the object
// asks for, which must then take the whole rest of the block.
template <typename In, typename Out>
std::vector<Out> Feed(const std::vector<In>& input, const ProcessFn<In, Out>& process,
                      const std::function<size_t(size_t)>& roomFor, uint32_t seed) {
  // The seed fixes the block sizes and the rooms, so a failing run can be repeated exactly.
  std::mt19937 rng(seed);
  std::vector<Out> out;
  auto call = [&](size_t at, size_t count, size_t room) {
    // One element more than the room, because data() of an empty vector may be null and a room of
    // 0 is among the cases. The object is still told the true room.
    std::vector<Out> buffer(room + 1);
    size_t used = 0;
    size_t written = 0;
    EXPECT_EQ(process(input.data() + at, count, &used, buffer.data(), room, &written), VCTOOL_OK);
    EXPECT_LE(used, count);
    EXPECT_LE(written, room);
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(written));
    return std::pair{used, written};
  };
  // The position moves at the foot of the loop; an empty block leaves it where it is, and the next
  // pass draws a new size.
  for (size_t at = 0; at < input.size();) {
    const size_t block = std::min(input.size() - at, static_cast<size_t>(rng() % 700));
    if (block == 0) {
      // An empty call must take nothing and write nothing, with any room from 0 to 29.
      EXPECT_EQ(call(at, 0, rng() % 30), (std::pair<size_t, size_t>{0, 0}));
      continue;
    }
    for (size_t done = 0; done < block;) {
      const size_t rest = block - done;
      // The room runs from 0 to 29 more than the object asks for, so a call may stop inside the
      // block; the loop then offers the rest again from at + done.
      const auto [used, written] = call(at + done, rest, rng() % (roomFor(rest) + 30));
      done += used;
      // Output without input taken is progress too, so the full room is given only when both
      // counts are 0.
      if (used == 0 && written == 0) {
        const auto [all, _] = call(at + done, rest, roomFor(rest));
        EXPECT_EQ(all, rest) << "the room the object asked for was not enough";
        // Without this return an object that takes nothing would keep the loop running for ever;
        // the failure is already recorded above.
        if (all == 0) return out;
        done += all;
      }
    }
    at += block;
  }
  return out;
}

// The stream ends without a flush, so samples short of a whole group stay in the encoder: 40001
// samples at 3 bits are 2500 groups of 16 and one sample over.
std::vector<uint16_t> Encode(int bits, const std::vector<int16_t>& samples, uint32_t seed) {
  vctool_encoder* e = nullptr;
  EXPECT_EQ(vctool_encoder_create(bits, &e), VCTOOL_OK);
  const std::vector<uint16_t> words = Feed<int16_t, uint16_t>(
      samples,
      [&](const int16_t* in, size_t n, size_t* used, uint16_t* out, size_t room, size_t* written) {
        return vctool_encoder_process(e, in, n, used, out, room, written);
      },
      [&](size_t n) { return RoomFor(vctool_encoder_output_room, e, n); }, seed);
  // A 48-bit group holds 48 / bits codes: 24, 16 or 12. As many pending samples would mean that a
  // full group was held back.
  EXPECT_LT(vctool_encoder_pending(e), 48u / bits);
  vctool_encoder_destroy(e);
  return words;
}

// Works like Encode in the other direction, again without a flush at the end.
std::vector<int16_t> Decode(int bits, const std::vector<uint16_t>& words, uint32_t seed) {
  vctool_decoder* d = nullptr;
  EXPECT_EQ(vctool_decoder_create(bits, &d), VCTOOL_OK);
  const std::vector<int16_t> samples = Feed<uint16_t, int16_t>(
      words,
      [&](const uint16_t* in, size_t n, size_t* used, int16_t* out, size_t room, size_t* written) {
        return vctool_decoder_process(d, in, n, used, out, room, written);
      },
      [&](size_t n) { return RoomFor(vctool_decoder_output_room, d, n); }, seed);
  // A group is three words, so 0, 1 or 2 words must be left waiting at the end of the input.
  EXPECT_EQ(vctool_decoder_pending(d), words.size() % 3);
  vctool_decoder_destroy(d);
  return samples;
}

// The filters must be those of the program the result is compared with. What the converter still
// holds at the end is not checked here; missing output shows in the test's size comparison.
std::vector<int16_t> Convert(vctool_conversion conversion, vctool_filters filters,
                             const std::vector<int16_t>& samples, uint32_t seed) {
  vctool_converter* c = nullptr;
  EXPECT_EQ(vctool_converter_create(conversion, filters, &c), VCTOOL_OK);
  const std::vector<int16_t> out = Feed<int16_t, int16_t>(
      samples,
      [&](const int16_t* in, size_t n, size_t* used, int16_t* o, size_t room, size_t* written) {
        return vctool_converter_process(c, in, n, used, o, room, written);
      },
      [&](size_t n) { return RoomFor(vctool_converter_output_room, c, n); }, seed);
  vctool_converter_destroy(c);
  return out;
}

// Low byte first: 0x34, 0x12 become 0x1234. An odd last byte is dropped by the division.
std::vector<uint16_t> AsWords(const Bytes& b) {
  std::vector<uint16_t> w(b.size() / 2);
  for (size_t i = 0; i < w.size(); ++i) w[i] = static_cast<uint16_t>(b[2 * i] | b[2 * i + 1] << 8);
  return w;
}

// The inverse of AsWords, low byte first whatever the byte order of the machine.
Bytes WordBytes(const std::vector<uint16_t>& w) {
  Bytes b;
  for (uint16_t v : w) {
    b.push_back(static_cast<uint8_t>(v & 0xff));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }
  return b;
}

// A speech-like stream with a noisy stretch, long enough for many of the
// program's blocks, and of a length that is no multiple of any frame.
std::vector<int16_t> TestSignal(size_t n, uint32_t seed) {
  std::vector<int16_t> x = testing_support::SpeechLike(n, 20000.0, seed);
  const std::vector<int16_t> noise = testing_support::Noise(n / 8, seed + 1);
  // The noise starts at n / 2 and is n / 8 long, so it fits for any n: with 40001 samples it
  // covers 20000 to 24999.
  std::copy(noise.begin(), noise.end(), x.begin() + static_cast<std::ptrdiff_t>(n / 2));
  return x;
}

enum class Kind { kCompress, kDecompress, kDecimate };

struct Case {
  const char* name;
  Kind kind;
  int bits;                    // compress, decompress
  int interp;                  // decompress: -i choice, 0 none
  // Read only for a decimation or when interp is not 0; the {} in the other cases has no effect.
  vctool_conversion conversion;  // interpolation after decoding, or the decimation
};

// The program is told interp and the library is told conversion, so the two must mean the same
// rate change in each row.
const Case kCases[] = {
    {"compress2", Kind::kCompress, 2, 0, {}},
    {"compress3", Kind::kCompress, 3, 0, {}},
    {"compress4", Kind::kCompress, 4, 0, {}},
    {"decompress2", Kind::kDecompress, 2, 0, {}},
    {"decompress3", Kind::kDecompress, 3, 0, {}},
    {"decompress4", Kind::kDecompress, 4, 0, {}},
    {"decompress3_14400", Kind::kDecompress, 3, 1, VCTOOL_7200_TO_14400},
    {"decompress2_21600", Kind::kDecompress, 2, 2, VCTOOL_7200_TO_21600},
    {"decompress4_11025", Kind::kDecompress, 4, 3, VCTOOL_7200_TO_11025},
    {"decompress3_22050", Kind::kDecompress, 3, 4, VCTOOL_7200_TO_22050},
    {"decimate11025", Kind::kDecimate, 0, 0, VCTOOL_11025_TO_7200},
    {"decimate22050", Kind::kDecimate, 0, 0, VCTOOL_22050_TO_7200},
    {"decimate22050to11025", Kind::kDecimate, 0, 0, VCTOOL_22050_TO_11025},
    {"decimate44100", Kind::kDecimate, 0, 0, VCTOOL_44100_TO_11025},
};

// Pairs an executable with the filter set that the library must use to match it.
struct Program {
  const char* name;
  const char* path;
  vctool_filters filters;
};

const Program kPrograms[] = {
    {"long", VCTOOL_BIN, VCTOOL_FILTERS_LONG},
    {"short", VCTOOL_SHORT_BIN, VCTOOL_FILTERS_SHORT},
};

// googletest finds these overloads by argument type and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LibraryMatchesProgram : public ::testing::TestWithParam<std::tuple<Program, Case>> {};

// The program runs once per case, and its output is the reference for three library runs that
// differ only in how the input is cut up.
TEST_P(LibraryMatchesProgram, ByteForByteInRandomBlocks) {
  const auto& [program, c] = GetParam();
  const TempDir dir;
  const std::string in = dir / "in.raw";
  const std::string out = dir / "out.raw";
  std::vector<std::string> args = {"-sin.raw", "-dout.raw"};
  const std::vector<int16_t> signal = TestSignal(40001, 7);
  Bytes source;
  switch (c.kind) {
    case Kind::kCompress:
      source = testing_support::SamplesToBytes(signal);
      args.push_back("-c");
      break;
    case Kind::kDecompress:
      // Words as the encoder makes them, and plain noise words.
      source = WordBytes(Encode(c.bits, signal, 1));
      {
        // Noise brings in word patterns that the encoder may not make, and 1001 words are two more
        // than a multiple of three.
        const std::vector<int16_t> noise = testing_support::Noise(1001, 3);
        for (int16_t v : noise) {
          source.push_back(static_cast<uint8_t>(v & 0xff));
          source.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
        }
      }
      if (c.interp != 0) args.push_back("-i" + std::to_string(c.interp));
      break;
    case Kind::kDecimate:
      source = testing_support::SamplesToBytes(signal);
      // The digit is the distance from VCTOOL_11025_TO_7200, which itself gives -v0. The order of
      // the decimation values in the enum must therefore follow the program's numbering.
      args.push_back("-v" + std::to_string(c.conversion - VCTOOL_11025_TO_7200));
      break;
  }
  // Three bits is the program's default and needs no option; a decimation has 0 bits and gets none
  // either.
  if (c.bits == 2) args.push_back("-2");
  if (c.bits == 4) args.push_back("-4");
  WriteFile(in, source);
  const testing_support::RunResult run = RunProgram(program.path, args, dir.path());
  ASSERT_EQ(run.status, 0) << run.out;
  const Bytes expected = ReadFile(out);
  // Guards against a comparison of two empty or nearly empty outputs, which would pass without
  // proving anything.
  ASSERT_GT(expected.size(), 1000u);

  for (uint32_t seed : {11u, 12u, 13u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Bytes got;
    switch (c.kind) {
      case Kind::kCompress:
        got = WordBytes(Encode(c.bits, testing_support::BytesToSamples(source), seed));
        break;
      case Kind::kDecompress: {
        std::vector<int16_t> samples = Decode(c.bits, AsWords(source), seed);
        // The other seed cuts the decoded samples at other places than the words were cut.
        if (c.interp != 0) samples = Convert(c.conversion, program.filters, samples, seed + 100);
        got = testing_support::SamplesToBytes(samples);
        break;
      }
      case Kind::kDecimate:
        got = testing_support::SamplesToBytes(
            Convert(c.conversion, program.filters, testing_support::BytesToSamples(source), seed));
        break;
    }
    // The size is checked first, and the contents with a plain comparison, so that a mismatch does
    // not print the whole output.
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, LibraryMatchesProgram,
                         ::testing::Combine(::testing::ValuesIn(kPrograms), ::testing::ValuesIn(kCases)),
                         [](const auto& info) {
                           // Gives names such as long_compress2. googletest needs them unique and
                           // made of letters, digits and underscores.
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// The programs print on standard error the note the library only records.
TEST(SimdNote, TheProgramPrintsIt) {
  // The variable is set before the program starts, so that it inherits it, and removed straight
  // after, so that programs run by later tests do not see it.
  const TempDir dir;
  ::setenv("VCTOOL_SIMD", "fastest", 1);
  const testing_support::RunResult run = RunProgram(VCTOOL_BIN, {"-t", "-dtone.raw"}, dir.path());
  ::unsetenv("VCTOOL_SIMD");
  EXPECT_EQ(run.status, 0);
  // rfind with position 0 tests for a prefix. What follows "running " is left open.
  EXPECT_EQ(run.err.rfind("vctool: VCTOOL_SIMD=fastest is not portable, sse41 or avx2; running ", 0), 0u) << run.err;
}

}  // namespace
