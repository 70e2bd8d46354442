/*
 * Accumulates signal and error energy for an overall ratio and a mean of segment ratios. Add fills
 * the sums of the open segment, and EndSegment folds them into the totals and resets them. A
 * segment may span several calls of Add, and the queries leave the state unchanged.
 */
#include "rez/quality.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rez {

namespace {

constexpr double kSegmentFloor = -10;
constexpr double kSegmentCeiling = 35;

}  // namespace

void QualityMeter::Add(const int16_t* reference, const int16_t* decoded, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const double r = reference[i];
    const double e = r - decoded[i];
    segSignal_ += r * r;
    segNoise_ += e * e;
    if (++inSegment_ == segment_) EndSegment();
  }
}

void QualityMeter::EndSegment() {
  signal_ += segSignal_;
  noise_ += segNoise_;
  // A segment with a silent reference has no ratio and is not counted, but its noise has already
  // entered the overall total.
  if (segSignal_ > 0) {
    // Without noise the quotient would divide by zero, so the ceiling stands in. Signal 1000
    // against noise 10 gives 20 dB.
    const double db = segNoise_ > 0 ? 10 * std::log10(segSignal_ / segNoise_) : kSegmentCeiling;
    segSum_ += std::clamp(db, kSegmentFloor, kSegmentCeiling);
    ++segments_;
  }
  segSignal_ = segNoise_ = 0;
  inSegment_ = 0;
}

std::optional<double> QualityMeter::Snr() const {
  // The open segment is not in the totals yet; adding it here covers every sample fed so far.
  const double signal = signal_ + segSignal_;
  const double noise = noise_ + segNoise_;
  if (signal == 0) return std::nullopt;
  if (noise == 0) return std::numeric_limits<double>::infinity();
  return 10 * std::log10(signal / noise);
}

std::optional<double> QualityMeter::SegmentalSnr() const {
  // A last, partial segment counts only when there is no whole one.
  if (segments_ == 0) {
    if (segSignal_ == 0) return std::nullopt;
    const double db = segNoise_ > 0 ? 10 * std::log10(segSignal_ / segNoise_) : kSegmentCeiling;
    return std::clamp(db, kSegmentFloor, kSegmentCeiling);
  }
  return segSum_ / static_cast<double>(segments_);
}

}  // namespace rez
