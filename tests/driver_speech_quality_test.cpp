// The codec's SNR and segmental SNR on the bundled recording, read through
// the recording source as vctool -c --any-source reads it, equal the figures
// in tests/speech_quality.txt (which defines them). The preview page's test
// holds its own figures to the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "codec/legacy.h"
#include "driver/modetables.h"
#include "recording/recordingsource.h"
#include "tests/codec_fixture.h"
#include "tests/legacy_routines.h"

namespace {

const std::string kSource = std::string(VCTOOL_SOURCE_DIR);

struct Quality {
  double snr = 0;
  double segmentalSnr = 0;
};

// The file's figures by bits per sample.
std::map<int, Quality> ExpectedQuality() {
  std::ifstream file(kSource + "/tests/speech_quality.txt");
  EXPECT_TRUE(file) << "tests/speech_quality.txt";
  std::map<int, Quality> figures;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int bits = 0;
    Quality q;
    EXPECT_TRUE(fields >> bits >> q.snr >> q.segmentalSnr) << "unreadable line: " << line;
    figures[bits] = q;
  }
  return figures;
}

std::vector<int16_t> Reference() {
  RecordingError error;
  std::unique_ptr<RecordingSource> source = RecordingSource::Open(kSource + "/data/speech22050.wav", &error);
  EXPECT_TRUE(source) << error.message;
  std::vector<int16_t> samples;
  if (!source) return samples;
  int16_t block[4096];
  while (size_t n = source->Read(block, std::size(block))) samples.insert(samples.end(), block, block + n);
  EXPECT_EQ(source->ReadError(), "");
  return samples;
}

// Encode and decode through the legacy entry points, each from the state a
// fresh program starts with.
std::vector<int16_t> RoundTrip(const BitDepth& depth, const std::vector<int16_t>& x) {
  codec_test::FreshProgram();
  HLCOMINIT(static_cast<int16_t>(depth.bits));
  std::vector<uint16_t> words;
  for (size_t at = 0; at + depth.frame <= x.size(); at += depth.frame) {
    uint16_t group[kGroupWords];
    EXPECT_EQ(LegacyEncoder(depth.bits)(x.data() + at, group), (3u << 16) | depth.frame);
    words.insert(words.end(), group, group + kGroupWords);
  }
  codec_test::FreshProgram();
  HLDECOMINIT(0, static_cast<int16_t>(depth.bits), SLDUMMY);
  std::vector<int16_t> y;
  for (size_t at = 0; at + kGroupWords <= words.size();) {
    int16_t out[24];
    const uint32_t r = LegacyDecoder(depth.bits)(words[at], words[at + 1], words[at + 2], out);
    y.insert(y.end(), out, out + (r >> 16));
    at += r & 0xffff;
  }
  return y;
}

double Db(double signal, double noise) { return 10 * std::log10(signal / noise); }

Quality Measure(const std::vector<int16_t>& r, const std::vector<int16_t>& d) {
  constexpr size_t kFrame = 144;
  const double silence = 32768.0 * 32768.0 * 1e-5;
  Quality q;
  double signal = 0, noise = 0, segments = 0;
  size_t kept = 0;
  for (size_t start = 0; start < d.size(); start += kFrame) {
    double s = 0, e = 0;
    const size_t end = std::min(start + kFrame, d.size());
    for (size_t i = start; i < end; ++i) {
      const double x = r[i];
      const double err = x - d[i];
      s += x * x;
      e += err * err;
    }
    signal += s;
    noise += e;
    if (end - start < kFrame || s / kFrame < silence) continue;
    segments += std::clamp(Db(s, e), -10.0, 35.0);  // no error at all: +inf, so 35
    ++kept;
  }
  q.snr = Db(signal, noise);
  q.segmentalSnr = segments / static_cast<double>(kept);
  return q;
}

TEST(SpeechQuality, TheBundledRecordingKeepsTheFiguresOfItsFile) {
  const std::map<int, Quality> expected = ExpectedQuality();
  const std::vector<int16_t> reference = Reference();
  ASSERT_GT(reference.size(), 40000u);
  for (const BitDepth& depth : kBitDepths) {
    const std::vector<int16_t> decoded = RoundTrip(depth, reference);
    ASSERT_EQ(decoded.size(), reference.size() / depth.frame * depth.frame);
    const Quality q = Measure(reference, decoded);
    // In the file's own form, to update it when the codec is meant to change.
    std::printf("%d  %.2f  %.2f\n", depth.bits, q.snr, q.segmentalSnr);
    ASSERT_TRUE(expected.count(depth.bits)) << "no line for " << depth.bits << " bits";
    EXPECT_NEAR(q.snr, expected.at(depth.bits).snr, 0.005) << depth.bits << " bits";
    EXPECT_NEAR(q.segmentalSnr, expected.at(depth.bits).segmentalSnr, 0.005) << depth.bits << " bits";
  }
}

}  // namespace
