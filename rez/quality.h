// How close a decoded prompt is to what was encoded: the signal-to-noise
// ratio over the whole prompt and the segmental one, the mean of the ratios
// of 20 ms segments, each held to -10..35 dB as is usual so that near-silent
// segments do not swamp the mean; segments of digital silence are left out.
// Samples are fed in lockstep, reference and decoded, in blocks of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace rez {

class QualityMeter {
 public:
  explicit QualityMeter(int rate) : segment_(static_cast<size_t>(rate) / 50) {}
  void Add(const int16_t* reference, const int16_t* decoded, size_t count);
  // None when the reference is silent throughout; infinity when identical.
  std::optional<double> Snr() const;
  std::optional<double> SegmentalSnr() const;

 private:
  void EndSegment();
  size_t segment_;
  size_t inSegment_ = 0;
  double segSignal_ = 0, segNoise_ = 0;
  double signal_ = 0, noise_ = 0;
  double segSum_ = 0;
  uint64_t segments_ = 0;
};

}  // namespace rez
