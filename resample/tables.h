// Coefficient tables of the sample-rate converter and the filter geometry of
// both filter variants.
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

// The two filter variants of module D: 32 taps per output in the
// interpolators and HLDECIMBUF_11025 (long), or 16 (short). Both are built
// into every program; a program's legacy entry points use the one its build
// names (VCTOOL_LONG_FILTER below), a library user picks one per converter.
enum class FilterVariant : uint8_t { kLong = 0, kShort = 1 };
inline constexpr int kFilterVariants = 2;

// Taps per output of the interpolators and of HLDECIMBUF_11025; the 22050 Hz
// polyphase decimator uses twice as many. Each is also that routine's ring size.
template <FilterVariant V>
inline constexpr int kInterpTapsOf = V == FilterVariant::kLong ? 32 : 16;
template <FilterVariant V>
inline constexpr int kDecimTaps11025Of = kInterpTapsOf<V>;
template <FilterVariant V>
inline constexpr int kDecimTaps22050Of = 2 * kInterpTapsOf<V>;
// Taps of the symmetric half- and quarter-rate decimators, in both variants.
inline constexpr int kSymmetricTaps = 32;

// The tables of one variant, T = kInterpTapsOf<V>, as constant members:
//   INTERPTAB2   Q15, T words: HLINTERPBUF_144, 2 phases
//   INTERPTAB3   Q15, 3 T / 2 words: HLINTERPBUF_211, 3 phases
//   INTERPTAB49  Q15, 49 T / 2 words: HLINTERPBUF_11025 and
//                HLINTERPBUF_22050, 49 phases
//   DECIMTAB     16 T words of one low-pass at 352800 Hz: Q15 for
//                HLDECIMBUF_11025 (32 phases), Q16 for HLDECIMBUF_22050
//                (16 phases, twice the taps, and its sum scaled down once
//                more)
// and their phase rows, u x T words each, in the Q format of the table they
// come from: INTERPROWS2, INTERPROWS3, INTERPROWS49 (both 49-phase
// interpolators), DECIMROWS11025, DECIMROWS22050.
template <FilterVariant V>
struct FilterTables;

// The specialisations of both variants, and DECIMTABHALF and DECIMTABQRTR
// (Q16, 16 words each, the same in both variants: HLDECIMBUFHALF22050 and
// HLDECIMBUFQRTR44100, 32-tap filters taken at every second and every fourth
// input).
#include "filter_tables.h"

#ifdef VCTOOL_LONG_FILTER
// The variant a program or test is built for (1 long, 0 short), under the
// names its legacy entry points and tests use.
inline constexpr FilterVariant kBuildFilters = VCTOOL_LONG_FILTER ? FilterVariant::kLong : FilterVariant::kShort;
using BuildTables = FilterTables<kBuildFilters>;
inline constexpr int kInterpTaps = kInterpTapsOf<kBuildFilters>;
inline constexpr int kDecimTaps11025 = kDecimTaps11025Of<kBuildFilters>;
inline constexpr int kDecimTaps22050 = kDecimTaps22050Of<kBuildFilters>;
inline constexpr const auto& INTERPTAB2 = BuildTables::INTERPTAB2;
inline constexpr const auto& INTERPTAB3 = BuildTables::INTERPTAB3;
inline constexpr const auto& INTERPTAB49 = BuildTables::INTERPTAB49;
inline constexpr const auto& DECIMTAB = BuildTables::DECIMTAB;
inline constexpr const auto& INTERPROWS2 = BuildTables::INTERPROWS2;
inline constexpr const auto& INTERPROWS3 = BuildTables::INTERPROWS3;
inline constexpr const auto& INTERPROWS49 = BuildTables::INTERPROWS49;
inline constexpr const auto& DECIMROWS11025 = BuildTables::DECIMROWS11025;
inline constexpr const auto& DECIMROWS22050 = BuildTables::DECIMROWS22050;
#endif
