// Test signals shared by the tests and the benchmarks: speech-like sound,
// noise, tones and random words and bytes. Every generator is deterministic
// for its seed, so a failing case can be run again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing_support {

// Voiced speech in miniature at 7200 Hz: a gliding fundamental with falling
// harmonics, a syllable-rate envelope and a little noise. peak is the level
// of the loudest syllables; above 32767 the signal clips.
std::vector<int16_t> SpeechLike(size_t n, double peak, uint32_t seed);

// White noise, every value in -peak..peak equally likely; with the default,
// every 16-bit value.
std::vector<int16_t> Noise(size_t n, uint32_t seed, int32_t peak = 32768);

// A sine of hz at rate samples per second, amplitude peak, starting at phase
// (radians): as exact values, and rounded and clamped to 16 bits.
std::vector<double> Sine(size_t n, double hz, double rate, double peak, double phase = 0.0);
std::vector<int16_t> Tone(size_t n, double hz, double rate, double peak, double phase = 0.0);

// Words and bytes of which every value is equally likely.
std::vector<uint16_t> RandomWords(size_t n, uint32_t seed);
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed);

}  // namespace testing_support
