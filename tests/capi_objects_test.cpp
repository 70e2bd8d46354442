// The C API's contract on its own: error codes, what a reset leaves, the
// output room it promises, silence records with the caller's data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/capi_fixture.h"
#include "vctool/vctool.h"

namespace {

using capi_test::RoomFor;

std::vector<int16_t> Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int16_t> x(n);
  for (int16_t& v : x) v = static_cast<int16_t>(rng() >> 18);  // a quarter of full scale
  return x;
}

// A C caller may pass any int where the API takes one of its enumerations;
// the library, C++, must hold such a value as it is (the sanitised build
// checks every enumeration it reads from memory) and refuse it.
TEST(Errors, AnyIntWhereAnEnumerationGoesIsRefused) {
  static_assert(std::is_same_v<std::underlying_type_t<vctool_status>, int>);
  static_assert(std::is_same_v<std::underlying_type_t<vctool_filters>, int>);
  static_assert(std::is_same_v<std::underlying_type_t<vctool_conversion>, int>);
  for (const int value : {8, 9, 255, 256, 1 << 20, INT_MAX, -1, -8, INT_MIN}) {
    volatile vctool_conversion conversion = static_cast<vctool_conversion>(value);
    volatile vctool_filters filters = static_cast<vctool_filters>(value);
    volatile vctool_status status = static_cast<vctool_status>(value);
    vctool_converter* c = reinterpret_cast<vctool_converter*>(1);
    EXPECT_EQ(vctool_converter_create(conversion, VCTOOL_FILTERS_LONG, &c), VCTOOL_ERROR_CONVERSION) << value;
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(vctool_converter_create(VCTOOL_7200_TO_14400, filters, &c), VCTOOL_ERROR_FILTERS) << value;
    EXPECT_EQ(vctool_codec_version(filters), 0u) << value;
    if (value > VCTOOL_ERROR_HANDLE || value < 0) {
      EXPECT_STREQ(vctool_status_text(status), "unknown status") << value;
    }
  }
}

TEST(Errors, EachCallSaysWhatIsWrong) {
  vctool_encoder* e = reinterpret_cast<vctool_encoder*>(1);
  vctool_decoder* d = reinterpret_cast<vctool_decoder*>(1);
  vctool_converter* c = reinterpret_cast<vctool_converter*>(1);
  for (int bits : {-1, 0, 1, 5, 16}) {
    EXPECT_EQ(vctool_encoder_create(bits, &e), VCTOOL_ERROR_BITS) << bits;
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(vctool_decoder_create(bits, &d), VCTOOL_ERROR_BITS) << bits;
    EXPECT_EQ(d, nullptr);
  }
  EXPECT_EQ(vctool_converter_create(static_cast<vctool_conversion>(8), VCTOOL_FILTERS_LONG, &c),
            VCTOOL_ERROR_CONVERSION);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(vctool_converter_create(static_cast<vctool_conversion>(-1), VCTOOL_FILTERS_LONG, &c),
            VCTOOL_ERROR_CONVERSION);
  EXPECT_EQ(vctool_converter_create(VCTOOL_7200_TO_14400, static_cast<vctool_filters>(2), &c), VCTOOL_ERROR_FILTERS);
  EXPECT_EQ(vctool_encoder_create(3, nullptr), VCTOOL_ERROR_NULL);

  size_t used = 0;
  size_t written = 0;
  int16_t s[48];
  uint16_t w[3];
  EXPECT_EQ(vctool_encoder_process(nullptr, s, 16, &used, w, 3, &written), VCTOOL_ERROR_NULL);
  ASSERT_EQ(vctool_encoder_create(3, &e), VCTOOL_OK);
  EXPECT_EQ(vctool_encoder_process(e, nullptr, 16, &used, w, 3, &written), VCTOOL_ERROR_NULL);
  EXPECT_EQ(vctool_encoder_process(e, s, 16, nullptr, w, 3, &written), VCTOOL_ERROR_NULL);
  EXPECT_EQ(vctool_encoder_process(e, nullptr, 0, &used, nullptr, 0, &written), VCTOOL_OK);
  EXPECT_EQ(vctool_encoder_reset(nullptr), VCTOOL_ERROR_NULL);
  vctool_encoder_destroy(e);
  vctool_encoder_destroy(nullptr);
  EXPECT_STRNE(vctool_status_text(VCTOOL_ERROR_BITS), vctool_status_text(VCTOOL_OK));
  EXPECT_STREQ(vctool_status_text(static_cast<vctool_status>(99)), "unknown status");
}

// A handle of one kind given to a call of another is refused, and destroy
// leaves it alone; the calls that count and say nothing else give 0.
TEST(Errors, AHandleOfAnotherKindIsRefused) {
  vctool_encoder* e = nullptr;
  vctool_decoder* d = nullptr;
  vctool_converter* c = nullptr;
  ASSERT_EQ(vctool_encoder_create(3, &e), VCTOOL_OK);
  ASSERT_EQ(vctool_decoder_create(3, &d), VCTOOL_OK);
  ASSERT_EQ(vctool_converter_create(VCTOOL_7200_TO_14400, VCTOOL_FILTERS_LONG, &c), VCTOOL_OK);
  auto* eAsD = reinterpret_cast<vctool_decoder*>(e);
  auto* dAsC = reinterpret_cast<vctool_converter*>(d);
  auto* cAsE = reinterpret_cast<vctool_encoder*>(c);
  size_t used = 9;
  size_t written = 9;
  size_t room = 9;
  int16_t s[48] = {};
  uint16_t w[6] = {};
  EXPECT_EQ(vctool_decoder_process(eAsD, w, 6, &used, s, 48, &written), VCTOOL_ERROR_HANDLE);
  EXPECT_EQ(vctool_decoder_reset(eAsD), VCTOOL_ERROR_HANDLE);
  EXPECT_EQ(vctool_decoder_recognise_silence(eAsD, 1, nullptr, nullptr), VCTOOL_ERROR_HANDLE);
  EXPECT_EQ(vctool_decoder_output_room(eAsD, 6, &room), VCTOOL_ERROR_HANDLE);
  EXPECT_EQ(room, 0u);
  EXPECT_EQ(vctool_decoder_pending(eAsD), 0u);
  EXPECT_EQ(vctool_converter_process(dAsC, s, 48, &used, s, 48, &written), VCTOOL_ERROR_HANDLE);
  EXPECT_EQ(vctool_converter_reset(dAsC), VCTOOL_ERROR_HANDLE);
  EXPECT_EQ(vctool_converter_output_room(dAsC, 6, &room), VCTOOL_ERROR_HANDLE);
  EXPECT_EQ(vctool_converter_flush(dAsC, s, 48, &written), VCTOOL_ERROR_HANDLE);
  EXPECT_EQ(vctool_converter_delay(dAsC), -1);
  EXPECT_EQ(vctool_encoder_process(cAsE, s, 48, &used, w, 6, &written), VCTOOL_ERROR_HANDLE);
  EXPECT_EQ(vctool_encoder_reset(cAsE), VCTOOL_ERROR_HANDLE);
  EXPECT_EQ(vctool_encoder_output_room(cAsE, 48, &room), VCTOOL_ERROR_HANDLE);
  EXPECT_EQ(vctool_encoder_pending(cAsE), 0u);
  // Destroying through the wrong kind does nothing (the sanitizers would
  // see a double free below).
  vctool_decoder_destroy(eAsD);
  vctool_converter_destroy(dAsC);
  vctool_encoder_destroy(cAsE);
  // Each still works as what it is.
  EXPECT_EQ(vctool_encoder_process(e, s, 16, &used, w, 3, &written), VCTOOL_OK);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(vctool_decoder_process(d, w, 3, &used, s, 16, &written), VCTOOL_OK);
  EXPECT_EQ(written, 16u);
  vctool_encoder_destroy(e);
  vctool_decoder_destroy(d);
  vctool_converter_destroy(c);
  EXPECT_STRNE(vctool_status_text(VCTOOL_ERROR_HANDLE), vctool_status_text(VCTOOL_ERROR_NULL));
}

// Sizes past what a size_t holds are refused, not wrapped; those below
// are exact however large.
TEST(Errors, RoomThatNoBufferHoldsIsTooLarge) {
  vctool_encoder* e = nullptr;
  vctool_decoder* d = nullptr;
  ASSERT_EQ(vctool_encoder_create(4, &e), VCTOOL_OK);
  ASSERT_EQ(vctool_decoder_create(2, &d), VCTOOL_OK);
  size_t room = 9;
  EXPECT_EQ(vctool_encoder_output_room(e, SIZE_MAX, nullptr), VCTOOL_ERROR_NULL);
  // 12 samples a group of 3 words, with 5 waiting: the count cannot wrap the sum.
  size_t used = 9;
  size_t written = 9;
  int16_t five[5] = {};
  ASSERT_EQ(vctool_encoder_process(e, five, 5, &used, nullptr, 0, &written), VCTOOL_OK);
  ASSERT_EQ(vctool_encoder_output_room(e, SIZE_MAX, &room), VCTOOL_OK);
  EXPECT_EQ(room, SIZE_MAX / 12 * 3 + (5 + SIZE_MAX % 12) / 12 * 3);
  // 3 words a group of 24 samples: 8 samples a word, as many as the bytes of
  // half of SIZE_MAX.
  const size_t most = SIZE_MAX / 16 / 3 * 3;
  ASSERT_EQ(vctool_decoder_output_room(d, most, &room), VCTOOL_OK);
  EXPECT_EQ(room, most * 8);
  EXPECT_EQ(vctool_decoder_output_room(d, SIZE_MAX / 8, &room), VCTOOL_ERROR_TOO_LARGE);
  EXPECT_EQ(room, 0u);
  EXPECT_EQ(vctool_decoder_output_room(d, SIZE_MAX, &room), VCTOOL_ERROR_TOO_LARGE);
  // No words with a null pointer: nothing to copy, from nowhere.
  EXPECT_EQ(vctool_decoder_process(d, nullptr, 0, &used, nullptr, 0, &written), VCTOOL_OK);
  EXPECT_EQ(used + written, 0u);
  vctool_encoder_destroy(e);
  vctool_decoder_destroy(d);

  // SIZE_MAX inputs: every conversion that gives more than a third of its
  // inputs gives more samples than half of SIZE_MAX.
  const vctool_status expected[8] = {VCTOOL_ERROR_TOO_LARGE, VCTOOL_ERROR_TOO_LARGE, VCTOOL_ERROR_TOO_LARGE,
                                     VCTOOL_ERROR_TOO_LARGE, VCTOOL_ERROR_TOO_LARGE, VCTOOL_OK,
                                     VCTOOL_ERROR_TOO_LARGE, VCTOOL_OK};
  for (int conv = 0; conv < 8; ++conv) {
    vctool_converter* c = nullptr;
    ASSERT_EQ(vctool_converter_create(static_cast<vctool_conversion>(conv), VCTOOL_FILTERS_SHORT, &c), VCTOOL_OK);
    EXPECT_EQ(vctool_converter_output_room(c, SIZE_MAX, &room), expected[conv]) << conv;
    if (expected[conv] == VCTOOL_OK) {
      EXPECT_LT(room, SIZE_MAX / 3) << conv;
    }
    vctool_converter_destroy(c);
  }
  if (sizeof(size_t) == 8) {
    // A fresh 49/32 interpolator gives ceil(49 n / 32): 49 << 53 for n = 1 << 58.
    vctool_converter* c = nullptr;
    ASSERT_EQ(vctool_converter_create(VCTOOL_7200_TO_11025, VCTOOL_FILTERS_LONG, &c), VCTOOL_OK);
    const size_t n = static_cast<size_t>(1) << (sizeof(size_t) == 8 ? 58 : 0);
    ASSERT_EQ(vctool_converter_output_room(c, n, &room), VCTOOL_OK);
    EXPECT_EQ(room, 49 * (n >> 5));
    ASSERT_EQ(vctool_converter_output_room(c, n + 1, &room), VCTOOL_OK);
    EXPECT_EQ(room, 49 * (n >> 5) + 2);
    vctool_converter_destroy(c);
  }
}

// The end of a stream: padded, the partial frame is encoded as if silence
// followed it; unpadded, it is dropped and counted, as the program drops it.
TEST(Encoder, FinishPadsWithSilenceOrDropsThePartialFrame) {
  const std::vector<int16_t> x = Noise(16 * 5 + 7, 4);  // 3 bits: 5 frames and 7 samples
  std::vector<int16_t> padded = x;
  padded.resize(16 * 6, 0);
  for (int pad : {1, 0}) {
    SCOPED_TRACE(pad ? "padded" : "dropped");
    vctool_encoder* e = nullptr;
    vctool_encoder* reference = nullptr;
    ASSERT_EQ(vctool_encoder_create(3, &e), VCTOOL_OK);
    ASSERT_EQ(vctool_encoder_create(3, &reference), VCTOOL_OK);
    std::vector<uint16_t> words(18);
    std::vector<uint16_t> want(18);
    size_t used = 0;
    size_t written = 0;
    size_t wanted = 0;
    ASSERT_EQ(vctool_encoder_process(e, x.data(), x.size(), &used, words.data(), words.size(), &written), VCTOOL_OK);
    ASSERT_EQ(written, 15u);
    const std::vector<int16_t>& whole = pad ? padded : x;
    ASSERT_EQ(vctool_encoder_process(reference, whole.data(), whole.size(), &used, want.data(), want.size(), &wanted),
              VCTOOL_OK);
    size_t more = 9;
    size_t dropped = 9;
    if (pad) {
      // Too little room: nothing written, and it can be called again.
      EXPECT_EQ(vctool_encoder_finish(e, 1, words.data() + 15, 2, &more, &dropped), VCTOOL_OK);
      EXPECT_EQ(more, 0u);
      EXPECT_EQ(vctool_encoder_pending(e), 7u);
    }
    ASSERT_EQ(vctool_encoder_finish(e, pad, words.data() + 15, 3, &more, &dropped), VCTOOL_OK);
    EXPECT_EQ(more, pad ? 3u : 0u);
    EXPECT_EQ(dropped, pad ? 0u : 7u);
    EXPECT_EQ(vctool_encoder_pending(e), 0u);
    words.resize(written + more);
    want.resize(wanted);
    EXPECT_EQ(words, want);
    // Nothing waits any more: a second finish has nothing to do.
    ASSERT_EQ(vctool_encoder_finish(e, pad, nullptr, 0, &more, nullptr), VCTOOL_OK);
    EXPECT_EQ(more, 0u);
    vctool_encoder_destroy(e);
    vctool_encoder_destroy(reference);
  }
}

// Objects in the caller's memory: the same streams as created ones, memory
// too small or misaligned refused, and destroy never frees it.
TEST(Memory, ObjectsInTheCallersMemoryRunAsCreatedOnes) {
  const std::vector<int16_t> x = Noise(3000, 11);
  // Memory as malloc aligns it, from a vector of the most aligned type.
  auto memoryFor = [](size_t size) { return std::vector<std::max_align_t>(size / sizeof(std::max_align_t) + 1); };

  vctool_encoder* made = nullptr;
  ASSERT_EQ(vctool_encoder_create(4, &made), VCTOOL_OK);
  std::vector<std::max_align_t> m = memoryFor(vctool_encoder_get_size());
  vctool_encoder* e = nullptr;
  EXPECT_EQ(vctool_encoder_init(m.data(), vctool_encoder_get_size() - 1, 4, &e), VCTOOL_ERROR_NO_MEMORY);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(vctool_encoder_init(reinterpret_cast<char*>(m.data()) + 1, vctool_encoder_get_size(), 4, &e),
            VCTOOL_ERROR_NO_MEMORY);
  EXPECT_EQ(vctool_encoder_init(nullptr, 4096, 4, &e), VCTOOL_ERROR_NULL);
  EXPECT_EQ(vctool_encoder_init(m.data(), vctool_encoder_get_size(), 5, &e), VCTOOL_ERROR_BITS);
  ASSERT_EQ(vctool_encoder_init(m.data(), vctool_encoder_get_size(), 4, &e), VCTOOL_OK);
  std::vector<uint16_t> a(RoomFor(vctool_encoder_output_room, e, x.size()));
  std::vector<uint16_t> b(a.size());
  size_t used = 0;
  size_t written = 0;
  ASSERT_EQ(vctool_encoder_process(e, x.data(), x.size(), &used, a.data(), a.size(), &written), VCTOOL_OK);
  ASSERT_EQ(vctool_encoder_process(made, x.data(), x.size(), &used, b.data(), b.size(), &written), VCTOOL_OK);
  EXPECT_EQ(a, b);
  // Destroy forgets the handle and leaves the memory alone (a free of it
  // would stop the sanitizers).
  vctool_encoder_destroy(e);
  EXPECT_EQ(vctool_encoder_reset(e), VCTOOL_ERROR_HANDLE);
  vctool_encoder_destroy(made);

  vctool_decoder* dm = nullptr;
  ASSERT_EQ(vctool_decoder_create(4, &dm), VCTOOL_OK);
  m = memoryFor(vctool_decoder_get_size());
  vctool_decoder* d = nullptr;
  EXPECT_EQ(vctool_decoder_init(m.data(), vctool_decoder_get_size() - 1, 4, &d), VCTOOL_ERROR_NO_MEMORY);
  ASSERT_EQ(vctool_decoder_init(m.data(), vctool_decoder_get_size(), 4, &d), VCTOOL_OK);
  std::vector<int16_t> p(RoomFor(vctool_decoder_output_room, d, a.size()));
  std::vector<int16_t> q(p.size());
  ASSERT_EQ(vctool_decoder_process(d, a.data(), a.size(), &used, p.data(), p.size(), &written), VCTOOL_OK);
  ASSERT_EQ(vctool_decoder_process(dm, a.data(), a.size(), &used, q.data(), q.size(), &written), VCTOOL_OK);
  EXPECT_EQ(p, q);
  vctool_decoder_destroy(d);
  vctool_decoder_destroy(dm);

  for (int conv = 0; conv < 8; ++conv) {
    const auto k = static_cast<vctool_conversion>(conv);
    vctool_converter* cm = nullptr;
    ASSERT_EQ(vctool_converter_create(k, VCTOOL_FILTERS_LONG, &cm), VCTOOL_OK);
    m = memoryFor(vctool_converter_get_size());
    vctool_converter* c = nullptr;
    EXPECT_EQ(vctool_converter_init(m.data(), vctool_converter_get_size(), static_cast<vctool_conversion>(8),
                                    VCTOOL_FILTERS_LONG, &c),
              VCTOOL_ERROR_CONVERSION);
    ASSERT_EQ(vctool_converter_init(m.data(), vctool_converter_get_size(), k, VCTOOL_FILTERS_LONG, &c), VCTOOL_OK);
    std::vector<int16_t> u(RoomFor(vctool_converter_output_room, c, x.size()));
    std::vector<int16_t> v(u.size());
    ASSERT_EQ(vctool_converter_process(c, x.data(), x.size(), &used, u.data(), u.size(), &written), VCTOOL_OK);
    ASSERT_EQ(vctool_converter_process(cm, x.data(), x.size(), &used, v.data(), v.size(), &written), VCTOOL_OK);
    EXPECT_EQ(u, v) << conv;
    vctool_converter_destroy(c);
    vctool_converter_destroy(cm);
  }
}

TEST(Versions, TheProgramsWords) {
  EXPECT_EQ(vctool_codec_version(VCTOOL_FILTERS_LONG), 0x151u);
  EXPECT_EQ(vctool_codec_version(VCTOOL_FILTERS_SHORT), 0x150u);
  EXPECT_EQ(vctool_codec_version(static_cast<vctool_filters>(7)), 0u);
  const std::string level = vctool_simd_level();
  EXPECT_TRUE(level == "portable" || level == "sse41" || level == "avx2") << level;
  EXPECT_NE(vctool_simd_note(), nullptr);
}

// The first words of a fresh encoder: 16 samples of 0 at 3 bits.
TEST(Encoder, ResetStartsAFreshStreamCoefficientsIncluded) {
  vctool_encoder* e = nullptr;
  ASSERT_EQ(vctool_encoder_create(3, &e), VCTOOL_OK);
  const std::vector<int16_t> zeros(16, 0);
  const std::vector<int16_t> speech = Noise(1600, 1);
  uint16_t w[300];
  size_t used = 0;
  size_t written = 0;
  ASSERT_EQ(vctool_encoder_process(e, zeros.data(), 16, &used, w, 3, &written), VCTOOL_OK);
  EXPECT_EQ((std::vector<uint16_t>(w, w + written)), (std::vector<uint16_t>{0x3924, 0x1c8e, 0x91c7}));
  // Adapt the coefficients, leave a partial frame, then reset.
  ASSERT_EQ(vctool_encoder_process(e, speech.data(), 1605 - 16, &used, w, 300, &written), VCTOOL_OK);
  EXPECT_EQ(vctool_encoder_pending(e), (1605u - 16u) % 16u);
  ASSERT_EQ(vctool_encoder_reset(e), VCTOOL_OK);
  EXPECT_EQ(vctool_encoder_pending(e), 0u);
  ASSERT_EQ(vctool_encoder_process(e, zeros.data(), 16, &used, w, 3, &written), VCTOOL_OK);
  EXPECT_EQ((std::vector<uint16_t>(w, w + written)), (std::vector<uint16_t>{0x3924, 0x1c8e, 0x91c7}));
  vctool_encoder_destroy(e);
}

TEST(Encoder, StopsAtTheRoomAndPromisesEnough) {
  vctool_encoder* e = nullptr;
  ASSERT_EQ(vctool_encoder_create(2, &e), VCTOOL_OK);
  const std::vector<int16_t> x = Noise(100, 2);
  uint16_t w[12];
  size_t used = 0;
  size_t written = 0;
  // Room for one group: 24 samples taken, and the next group's waits.
  ASSERT_EQ(vctool_encoder_process(e, x.data(), 100, &used, w, 5, &written), VCTOOL_OK);
  EXPECT_EQ(used, 24u);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(RoomFor(vctool_encoder_output_room, e, 76), 9u);
  ASSERT_EQ(vctool_encoder_process(e, x.data() + 24, 76, &used, w, 9, &written), VCTOOL_OK);
  EXPECT_EQ(used, 76u);
  EXPECT_EQ(written, 9u);
  EXPECT_EQ(vctool_encoder_pending(e), 4u);
  vctool_encoder_destroy(e);
}

struct Counts {
  std::vector<uint16_t> seen;
};

void Record(void* user, uint16_t count) { static_cast<Counts*>(user)->seen.push_back(count); }

// At 3 bits: a marker in place of w1 gives the five codes of w0 and its
// count; a marker in place of w0 none.
TEST(Decoder, SilenceRecordsReachTheCallbackWithItsData) {
  vctool_decoder* d = nullptr;
  ASSERT_EQ(vctool_decoder_create(3, &d), VCTOOL_OK);
  Counts counts;
  ASSERT_EQ(vctool_decoder_recognise_silence(d, 1, &Record, &counts), VCTOOL_OK);
  const uint16_t words[] = {0x1234, 0x23de, 1000, 0x23de, 77, 5, 6};
  int16_t out[64];
  size_t used = 0;
  size_t written = 0;
  ASSERT_EQ(vctool_decoder_process(d, words, 7, &used, out, 64, &written), VCTOOL_OK);
  EXPECT_EQ(written, 5u);
  EXPECT_EQ(counts.seen, (std::vector<uint16_t>{1000, 77}));
  EXPECT_EQ(vctool_decoder_pending(d), 2u);
  // Off again: the marker is a word of codes.
  ASSERT_EQ(vctool_decoder_recognise_silence(d, 0, nullptr, nullptr), VCTOOL_OK);
  ASSERT_EQ(vctool_decoder_reset(d), VCTOOL_OK);
  ASSERT_EQ(vctool_decoder_process(d, words + 3, 3, &used, out, 64, &written), VCTOOL_OK);
  EXPECT_EQ(written, 16u);
  EXPECT_EQ(counts.seen.size(), 2u);
  vctool_decoder_destroy(d);
}

TEST(Decoder, ResetStartsAFreshStreamCoefficientsIncluded) {
  // The first samples of 0x1234, 0x5678, 0x9abc in a fresh program.
  const std::vector<int16_t> fresh = {8, 43, -70, -127, -187, -344, 93, -37, 294, -98, -374, 260, -1, 325, 582, 349};
  const uint16_t group[] = {0x1234, 0x5678, 0x9abc};
  std::vector<uint16_t> speech(3000);
  for (size_t i = 0; i < speech.size(); ++i) speech[i] = static_cast<uint16_t>(i * 40503u);
  vctool_decoder* d = nullptr;
  ASSERT_EQ(vctool_decoder_create(3, &d), VCTOOL_OK);
  std::vector<int16_t> out(16001);
  size_t used = 0;
  size_t written = 0;
  ASSERT_EQ(vctool_decoder_process(d, speech.data(), 3001 - 3, &used, out.data(), out.size(), &written), VCTOOL_OK);
  EXPECT_EQ(used, 2998u);
  ASSERT_EQ(vctool_decoder_reset(d), VCTOOL_OK);
  EXPECT_EQ(vctool_decoder_pending(d), 0u);
  ASSERT_EQ(vctool_decoder_process(d, group, 3, &used, out.data(), 16, &written), VCTOOL_OK);
  EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(written)), fresh);
  vctool_decoder_destroy(d);
}

// Every conversion, both variants: the promised room is exact, a short room
// stops the call at an input boundary, and a reset repeats the stream.
TEST(Converter, RoomIsExactAndResetRepeats) {
  const std::vector<int16_t> x = Noise(5000, 3);
  for (int conv = 0; conv < 8; ++conv) {
    for (vctool_filters f : {VCTOOL_FILTERS_LONG, VCTOOL_FILTERS_SHORT}) {
      SCOPED_TRACE(testing::Message() << "conversion " << conv << (f == VCTOOL_FILTERS_LONG ? " long" : " short"));
      vctool_converter* c = nullptr;
      ASSERT_EQ(vctool_converter_create(static_cast<vctool_conversion>(conv), f, &c), VCTOOL_OK);
      std::vector<int16_t> whole(RoomFor(vctool_converter_output_room, c, x.size()));
      size_t used = 0;
      size_t written = 0;
      ASSERT_EQ(vctool_converter_process(c, x.data(), x.size(), &used, whole.data(), whole.size(), &written),
                VCTOOL_OK);
      EXPECT_EQ(used, x.size());
      EXPECT_EQ(written, whole.size());

      ASSERT_EQ(vctool_converter_reset(c), VCTOOL_OK);
      std::vector<int16_t> again;
      for (size_t at = 0; at < x.size(); at += used) {
        // A room of 7 outputs at a time, whatever the ratio.
        int16_t room[7];
        const size_t n = std::min<size_t>(x.size() - at, 333);
        ASSERT_EQ(vctool_converter_process(c, x.data() + at, n, &used, room, 7, &written), VCTOOL_OK);
        ASSERT_GT(used + written, 0u);
        again.insert(again.end(), room, room + written);
      }
      EXPECT_TRUE(again == whole);
      vctool_converter_destroy(c);
    }
  }
}


// The ratio of each vctool_conversion, in its order.
constexpr int kUp[8] = {2, 3, 49, 49, 32, 16, 1, 1};
constexpr int kDown[8] = {1, 1, 32, 16, 49, 49, 2, 4};

// An impulse as the last input of a stream comes out of the flushed stream
// at its place, round(k up / down), plus the delay; the flush writes what
// feeding zeros writes, and after it zeros give only zeros. Where the true
// delay falls between two outputs the peak may land on the one after, so
// the peak is checked to the output, and its mean offset to the rounding.
TEST(Converter, FlushedAtItsDelayAnImpulseLinesUp) {
  for (int conv = 0; conv < 8; ++conv) {
    for (vctool_filters f : {VCTOOL_FILTERS_LONG, VCTOOL_FILTERS_SHORT}) {
      SCOPED_TRACE(testing::Message() << "conversion " << conv << (f == VCTOOL_FILTERS_LONG ? " long" : " short"));
      vctool_converter* c = nullptr;
      vctool_converter* z = nullptr;
      ASSERT_EQ(vctool_converter_create(static_cast<vctool_conversion>(conv), f, &c), VCTOOL_OK);
      ASSERT_EQ(vctool_converter_create(static_cast<vctool_conversion>(conv), f, &z), VCTOOL_OK);
      const long delay = vctool_converter_delay(c);
      ASSERT_GE(delay, 0);
      long offsets = 0;
      const int positions = 4 * 49;
      for (int k = 0; k < positions; ++k) {
        SCOPED_TRACE(testing::Message() << "impulse at " << k);
        ASSERT_EQ(vctool_converter_reset(c), VCTOOL_OK);
        ASSERT_EQ(vctool_converter_reset(z), VCTOOL_OK);
        std::vector<int16_t> x(static_cast<size_t>(k) + 1, 0);
        x[static_cast<size_t>(k)] = 16000;
        std::vector<int16_t> y(RoomFor(vctool_converter_output_room, c, x.size()) + VCTOOL_CONVERTER_TAIL_MAX);
        size_t used = 0;
        size_t written = 0;
        ASSERT_EQ(vctool_converter_process(c, x.data(), x.size(), &used, y.data(), y.size(), &written), VCTOOL_OK);
        ASSERT_EQ(vctool_converter_process(z, x.data(), x.size(), &used, y.data(), y.size(), &written), VCTOOL_OK);
        size_t tail = 0;
        // Too little room for the tail: nothing is written.
        ASSERT_EQ(vctool_converter_flush(c, y.data() + written, 1, &tail), VCTOOL_OK);
        ASSERT_EQ(tail, 0u);
        ASSERT_EQ(vctool_converter_flush(c, y.data() + written, VCTOOL_CONVERTER_TAIL_MAX, &tail), VCTOOL_OK);
        ASSERT_GT(tail, 0u);
        const size_t total = written + tail;

        // The same stream fed silence instead.
        const std::vector<int16_t> silence(200, 0);
        std::vector<int16_t> fed(RoomFor(vctool_converter_output_room, z, silence.size()));
        size_t fedCount = 0;
        ASSERT_EQ(vctool_converter_process(z, silence.data(), silence.size(), &used, fed.data(), fed.size(),
                                           &fedCount),
                  VCTOOL_OK);
        ASSERT_GE(fedCount, tail);
        EXPECT_TRUE(std::equal(fed.begin(), fed.begin() + static_cast<long>(tail), y.begin() + static_cast<long>(written)));
        EXPECT_TRUE(std::all_of(fed.begin() + static_cast<long>(tail), fed.end(), [](int16_t v) { return v == 0; }));

        size_t peak = 0;
        for (size_t i = 0; i < total; ++i) {
          if (std::abs(y[i]) > std::abs(y[peak])) peak = i;
        }
        const long place = (2L * k * kUp[conv] + kDown[conv]) / (2L * kDown[conv]);
        const long offset = static_cast<long>(peak) - place;
        if (kDown[conv] == 1) {
          EXPECT_EQ(offset, delay);
        } else {
          EXPECT_LE(std::abs(offset - delay), 1);
        }
        offsets += offset;
      }
      EXPECT_LE(std::abs(static_cast<double>(offsets) / positions - static_cast<double>(delay)), 0.5);
      vctool_converter_destroy(c);
      vctool_converter_destroy(z);
    }
  }
}

}  // namespace

namespace {

// The library records the note on a VCTOOL_SIMD it cannot follow and prints
// nothing; CTest runs this once with the variable set to a bogus value.
TEST(SimdNote, RecordedForABogusLevelOnly) {
  const char* asked = std::getenv("VCTOOL_SIMD");
  const std::string note = vctool_simd_note();
  if (asked == nullptr || std::string(asked) == "portable" || std::string(asked) == "sse41" ||
      std::string(asked) == "avx2") {
    EXPECT_EQ(note, "") << "VCTOOL_SIMD=" << (asked ? asked : "(unset)");
  } else {
    EXPECT_EQ(note, std::string("vctool: VCTOOL_SIMD=") + asked + " is not portable, sse41 or avx2; running " +
                        vctool_simd_level());
  }
}

}  // namespace
