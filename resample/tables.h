// Coefficient tables of the sample-rate converter and the filter geometry of
// the variant being built.
//
// Every table holds the first half of a symmetric prototype: entry 0 is the
// outer end, the last entry the centre tap; the mirrored half is never
// stored. Every table is a sinc generated at build time from its rule
// (tools/gentables.cpp).
//
// The generator also derives phase rows from the polyphase tables for the
// vector kernels of the polyphase routines: row p holds the T taps of phase p,
//   g[p], g[p + u], ..., g[p + u (T - 1)],
// with g the full prototype, so tap m of the row meets the sample m steps
// older than the newest. The half tables stay what the rule defines; the rows
// are only a second arrangement of the same numbers.
#pragma once

#include <cstdint>

#ifndef VCTOOL_LONG_FILTER
#error "VCTOOL_LONG_FILTER must be defined to 1 or 0 for module D"
#endif

// Taps per output of the interpolators and of HLDECIMBUF_11025; the 22050 Hz
// polyphase decimator uses twice as many. Each is also that routine's ring size.
inline constexpr int kInterpTaps = VCTOOL_LONG_FILTER ? 32 : 16;
inline constexpr int kDecimTaps11025 = kInterpTaps;
inline constexpr int kDecimTaps22050 = 2 * kInterpTaps;
// Taps of the symmetric half- and quarter-rate decimators, in both variants.
inline constexpr int kSymmetricTaps = 32;

// Q15, 32 words (long) or 16 (short): HLINTERPBUF_144, 2 phases.
extern const int16_t INTERPTAB2[kInterpTaps];
// Q15, 48 words (long) or 24 (short): HLINTERPBUF_211, 3 phases.
extern const int16_t INTERPTAB3[3 * kInterpTaps / 2];
// Q15, 784 words (long) or 392 (short): HLINTERPBUF_11025 and
// HLINTERPBUF_22050, 49 phases.
extern const int16_t INTERPTAB49[49 * kInterpTaps / 2];
// 512 words (long) or 256 (short) of one low-pass at 352800 Hz: Q15 for
// HLDECIMBUF_11025 (32 phases), Q16 for HLDECIMBUF_22050 (16 phases, twice
// the taps, and its sum scaled down once more).
extern const int16_t DECIMTAB[16 * kInterpTaps];
// Q16, 16 words, both variants: HLDECIMBUFHALF22050, a 32-tap filter taken at
// every second input.
extern const int16_t DECIMTABHALF[kSymmetricTaps / 2];
// Q16, 16 words, both variants: HLDECIMBUFQRTR44100, a 32-tap filter taken at
// every fourth input.
extern const int16_t DECIMTABQRTR[kSymmetricTaps / 2];

// Phase rows, u x T words each, in the Q format of the table they come from.
extern const int16_t INTERPROWS2[2 * kInterpTaps];     // HLINTERPBUF_144
extern const int16_t INTERPROWS3[3 * kInterpTaps];     // HLINTERPBUF_211
extern const int16_t INTERPROWS49[49 * kInterpTaps];   // HLINTERPBUF_11025, HLINTERPBUF_22050
extern const int16_t DECIMROWS11025[32 * kDecimTaps11025];  // HLDECIMBUF_11025
extern const int16_t DECIMROWS22050[16 * kDecimTaps22050];  // HLDECIMBUF_22050
