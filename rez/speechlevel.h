// The active speech level of ITU-T P.56, method B, and scaling a prompt to a
// level. No library at hand measures it, so it is written here, in one pass
// over the samples: a two-stage envelope (time constant 0.03 s) is compared
// with 16 thresholds 6 dB apart, from full scale down; a sample counts as
// active at a threshold while the envelope is at or above it, and for a
// hangover of 0.2 s after it falls below. At each threshold the level of
// the active samples is set against the threshold itself; the active level
// is where the level lies 15.9 dB above its threshold, interpolated in dB
// between the two thresholds that bracket that margin.
//
// Levels are in dBov: the RMS relative to full scale, with samples taken as
// s / 32768, so that a full-scale square wave is 0 dBov and a full-scale
// sine -3.01 dBov.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace rez {

struct SpeechLevel {
  std::optional<double> activeLevel;  // dBov; none for digital silence
  double activityFactor = 0;         // share of the samples counted active, 0..1
  std::optional<double> longTermLevel;  // dBov over all samples; none for silence
};

SpeechLevel MeasureSpeechLevel(const int16_t* samples, size_t count, int rate);

// Scales samples so that their active level becomes target dBov, rounding to
// nearest and clipping at full scale; returns the clipped count. A prompt
// without an active level (silence) is left as it is.
uint64_t ScaleToLevel(std::vector<int16_t>& samples, const SpeechLevel& measured, double target);

}  // namespace rez
