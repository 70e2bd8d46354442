// The arithmetic that turns a recording's frames into the encoder's samples,
// apart from reading the file and from libsoxr: every infinite or NaN sample
// made finite, the channels mixed to their mean, and the resampled stream
// rounded and clipped to 16 bits. The program's recording source runs on
// these, and so can anything else that must give its exact samples.
//
// Plain functions over caller-provided buffers: no allocation, no
// exceptions, nothing of the C++ runtime.
#pragma once

#include <cstddef>
#include <cstdint>

// Samples that were NaN and infinite, as MakeFinite counts them.
struct NonFiniteCounts {
  uint64_t nan = 0;
  uint64_t infinite = 0;
};

// A NaN would spread through the filters over every sample near it, and an
// infinity would turn them all into NaN: a NaN becomes 0 and an infinity
// full scale (+-1.0), before anything is mixed or filtered; both are counted.
void MakeFinite(float* samples, size_t count, NonFiniteCounts* counts);

// frames interleaved frames of channels samples each, mixed to the mean of
// their channels, into out (which may be frames itself when channels is 1).
void MixToMono(const float* frames, size_t count, size_t channels, float* out);

// Full scale +-1.0 to 16 bits, rounding to nearest (ties to even). Values
// past -32768..32767 are clipped; returns how many were. NaN gives 0
// (MakeFinite has made every sample finite before it gets here).
size_t ConvertToPcm16(const float* in, size_t count, int16_t* out);
