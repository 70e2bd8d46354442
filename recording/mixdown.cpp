#include "recording/mixdown.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// A float whose exponent bits are all ones is a NaN or an infinity.
constexpr uint32_t kExponentBits = 0x7f800000u;

bool AnyNonFinite(const float* samples, size_t count) {
  // Branch-free, so that the compiler checks several samples per
  // instruction: finite samples are by far the rule.
  uint32_t special = 0;
  for (size_t i = 0; i < count; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &samples[i], sizeof bits);
    special |= (bits & kExponentBits) == kExponentBits ? 1u : 0u;
  }
  return special != 0;
}

}  // namespace

void MakeFinite(float* samples, size_t count, NonFiniteCounts* counts) {
  constexpr size_t kGroup = 256;
  for (size_t at = 0; at < count; at += kGroup) {
    const size_t n = count - at < kGroup ? count - at : kGroup;
    float* group = samples + at;
    if (!AnyNonFinite(group, n)) continue;
    for (size_t i = 0; i < n; ++i) {
      const float v = group[i];
      if (std::isnan(v)) {
        group[i] = 0.0f;
        ++counts->nan;
      } else if (std::isinf(v)) {
        group[i] = v > 0 ? 1.0f : -1.0f;
        ++counts->infinite;
      }
    }
  }
}

void MixToMono(const float* frames, size_t count, size_t channels, float* out) {
  const float* in = frames;
  if (channels == 1) {
    if (out != in) {
      for (size_t i = 0; i < count; ++i) out[i] = in[i];
    }
    return;
  }
  if (channels == 2) {
    for (size_t i = 0; i < count; ++i) out[i] = (in[2 * i] + in[2 * i + 1]) * 0.5f;
    return;
  }
  const float scale = 1.0f / static_cast<float>(channels);
  for (size_t i = 0; i < count; ++i, in += channels) {
    float sum = 0.0f;
    for (size_t c = 0; c < channels; ++c) sum += in[c];
    out[i] = sum * scale;
  }
}

// In float, x * 32768 is exact for every float x short of overflow (where
// it becomes infinite and is clipped). Adding 1.5 * 2^23 leaves the sum no
// bits below the units while |x * 32768| < 2^22, so the addition rounds it to
// an integer (to nearest, ties to even), and taking the constant away again
// is exact; beyond that the value is far past full scale and is clipped
// anyway. Every float gives what the same steps give in double (all 2^32 of
// them were compared); float lets the compiler convert four samples per
// instruction, and selections instead of branches let it at all.
constexpr float kRoundingShift = 12582912.0f;

size_t ConvertToPcm16(const float* in, size_t count, int16_t* out) {
  size_t clipped = 0;
  constexpr size_t kChunk = size_t{1} << 16;  // the count of a chunk fits 32 bits
  for (size_t at = 0; at < count; at += kChunk) {
    const size_t n = count - at < kChunk ? count - at : kChunk;
    const float* x = in + at;
    int16_t* y = out + at;
    uint32_t chunkClipped = 0;
    for (size_t i = 0; i < n; ++i) {
      const float v = (x[i] * 32768.0f + kRoundingShift) - kRoundingShift;
      chunkClipped += static_cast<uint32_t>(v > 32767.0f) + static_cast<uint32_t>(v < -32768.0f);
      float c = v < 32767.0f ? v : 32767.0f;
      c = c > -32768.0f ? c : -32768.0f;
      c = v == v ? c : 0.0f;  // NaN
      y[i] = static_cast<int16_t>(static_cast<int32_t>(c));
    }
    clipped += chunkClipped;
  }
  return clipped;
}
