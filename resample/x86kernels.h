// The vector paths for x86: halving new samples into the straight line, the
// dot products of a group of outputs against it, and the entry points that
// run the block procedures of vectorframes.h with them.
//
// Every function carries its own target attribute, so the build needs no
// instruction-set flags and a processor without the extension never reaches
// the code (see vectorpath.h).
//
// Exactness: the multiply-add instructions form the sum of two adjacent
// 16 x 16-bit products in 32 bits. The line holds halved samples
// (-16384 .. 16383), so no pair reaches the one case that wraps (two
// products of -32768 x -32768), and the 32-bit adds that follow wrap modulo
// 2^32 exactly like any order of the scalar sum. As the final sum of every
// polyphase table and of DECIMTABQRTR fits 32 bits, the wrapped result is the
// exact one. DECIMTABHALF's sums do not fit, so its lanes are widened to
// 64 bits before they are added up.
#pragma once

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstdint>

#include "resample/vectorframes.h"

#define VCTOOL_AVX2 __attribute__((target("avx2")))
#define VCTOOL_SSE41 __attribute__((target("sse4.1")))

namespace resample_detail {

// Each set of kernels provides what the frames of vectorframes.h ask for:
// - kGroup, the number of outputs that share one reduction;
// - HALVEREVERSED(src, end, n): src[i] >> 1 to end[-1 - i], so the line runs
//   from the newest sample up to the oldest;
// - POLYPHASEGROUP: the outputs floor(row . line / 2^Shift), clamped, of a
//   group, asking operand(t, x, taps) for the line and row of output t just
//   before it needs them;
// - POLYPHASETAIL: the first rest < kGroup outputs of a group, computing no
//   more of the others than it must;
// - SYMMETRICGROUP: a group of the symmetric 32-tap filter whose taps m and
//   31 - m share coefs[m];
// - POLYPHASE and SYMMETRIC, the routines' entry points on this path.

struct Avx2Kernels {
  static constexpr int kGroup = 8;

  template <int U, int D, int T, int Shift>
  VCTOOL_AVX2 static uint16_t POLYPHASE(const int16_t* rows, const int16_t* source, int16_t* destination,
                                        uint16_t count) {
    return POLYPHASEFRAME<Avx2Kernels, U, D, T, Shift>(rows, source, destination, count);
  }

  template <unsigned D, unsigned Due, bool Wide>
  VCTOOL_AVX2 static uint16_t SYMMETRIC(const int16_t* coefs, const int16_t* source, int16_t* destination,
                                        uint16_t count) {
    return SYMMETRICFRAME<Avx2Kernels, D, Due, Wide>(coefs, source, destination, count);
  }

  VCTOOL_AVX2 static void HALVEREVERSED(const int16_t* src, int16_t* end, unsigned n) {
    if (n < 16) {
      for (unsigned i = 0; i < n; ++i) end[-1 - static_cast<int>(i)] = static_cast<int16_t>(src[i] >> 1);
      return;
    }
    // The last step overlaps the one before it and rewrites the same words.
    for (unsigned i = 0;; i += 16) {
      if (i > n - 16) i = n - 16;
      __m256i v = _mm256_srai_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), 1);
      v = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, REVERSEWORDS()), 0x4E);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - i - 16), v);
      if (i == n - 16) break;
    }
  }

  template <int T, int Shift, class Operands>
  VCTOOL_AVX2 static void POLYPHASEGROUP(const Operands& operand, int16_t* out) {
    const __m128i r = NARROW8<Shift>(DOT<T>(operand, 0), DOT<T>(operand, 1), DOT<T>(operand, 2),
                                     DOT<T>(operand, 3), DOT<T>(operand, 4), DOT<T>(operand, 5),
                                     DOT<T>(operand, 6), DOT<T>(operand, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), r);
  }

  template <int T, int Shift, class Operands>
  VCTOOL_AVX2 static void POLYPHASETAIL(const Operands& operand, int rest, int16_t* out) {
    alignas(16) int16_t room[8];
    if (rest <= 4) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(room),
                       NARROW4<Shift>(DOT<T>(operand, 0), DOT<T>(operand, 1), DOT<T>(operand, 2), DOT<T>(operand, 3)));
    } else {
      POLYPHASEGROUP<T, Shift>(operand, room);
    }
    for (int t = 0; t < rest; ++t) out[t] = room[t];
  }

  // The pair of samples that shares a coefficient is added first (it fits
  // 16 bits), then multiplied. Wide sums in 64 bits.
  template <bool Wide, int Shift>
  VCTOOL_AVX2 static void SYMMETRICGROUP(const int16_t* const* x, const int16_t* coefs, int16_t* out) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coefs));
    const __m256i a0 = PAIRDOT(x[0], c), a1 = PAIRDOT(x[1], c), a2 = PAIRDOT(x[2], c), a3 = PAIRDOT(x[3], c),
                  a4 = PAIRDOT(x[4], c), a5 = PAIRDOT(x[5], c), a6 = PAIRDOT(x[6], c), a7 = PAIRDOT(x[7], c);
    __m128i r;
    if constexpr (!Wide) {
      r = NARROW8<Shift>(a0, a1, a2, a3, a4, a5, a6, a7);
    } else {
      // A logical shift leaves the same low 32 bits as an arithmetic one, and
      // the quotient of a sum this filter reaches fits them; the pack clamps.
      const __m256i low = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
      const __m256i q0123 = _mm256_permutevar8x32_epi32(_mm256_srli_epi64(WIDE4(a0, a1, a2, a3), Shift), low);
      const __m256i q4567 = _mm256_permutevar8x32_epi32(_mm256_srli_epi64(WIDE4(a4, a5, a6, a7), Shift), low);
      r = _mm_packs_epi32(_mm256_castsi256_si128(q0123), _mm256_castsi256_si128(q4567));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), r);
  }

 private:
  VCTOOL_AVX2 static __m256i REVERSEWORDS() {
    return _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1, 14, 15, 12, 13, 10, 11, 8, 9, 6, 7,
                            4, 5, 2, 3, 0, 1);
  }

  // Eight 32-bit lanes whose total is the sum of T products.
  template <int T, class Operands>
  VCTOOL_AVX2 static __m256i DOT(const Operands& operand, int t) {
    static_assert(T % 16 == 0, "whole 256-bit words of taps");
    const int16_t* x;
    const int16_t* taps;
    operand(t, x, taps);
    __m256i acc = _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x)),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(taps)));
    for (int j = 16; j < T; j += 16) {
      acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + j)),
                                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(taps + j))));
    }
    return acc;
  }

  // Totals of eight lane sets in one vector, then floor division by 2^Shift
  // (an arithmetic shift) and the clamp (saturating pack).
  template <int Shift>
  VCTOOL_AVX2 static __m128i NARROW8(__m256i a0, __m256i a1, __m256i a2, __m256i a3, __m256i a4, __m256i a5,
                                     __m256i a6, __m256i a7) {
    // After two horizontal adds each 128-bit half holds one partial total
    // per output: outputs 0-3 from the first four vectors, 4-7 from the rest.
    const __m256i h0123 = _mm256_hadd_epi32(_mm256_hadd_epi32(a0, a1), _mm256_hadd_epi32(a2, a3));
    const __m256i h4567 = _mm256_hadd_epi32(_mm256_hadd_epi32(a4, a5), _mm256_hadd_epi32(a6, a7));
    __m256i s = _mm256_add_epi32(_mm256_permute2x128_si256(h0123, h4567, 0x20),
                                 _mm256_permute2x128_si256(h0123, h4567, 0x31));
    s = _mm256_srai_epi32(s, Shift);
    return _mm_packs_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
  }

  // The same for four outputs, in the low four words.
  template <int Shift>
  VCTOOL_AVX2 static __m128i NARROW4(__m256i a0, __m256i a1, __m256i a2, __m256i a3) {
    const __m256i h = _mm256_hadd_epi32(_mm256_hadd_epi32(a0, a1), _mm256_hadd_epi32(a2, a3));
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(h), _mm256_extracti128_si256(h, 1));
    s = _mm_srai_epi32(s, Shift);
    return _mm_packs_epi32(s, s);
  }

  // Eight 32-bit lanes, each exact: the pair sums x[m] + x[31 - m] against
  // the 16 shared coefficients.
  VCTOOL_AVX2 static __m256i PAIRDOT(const int16_t* x, __m256i c) {
    const __m256i newer = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
    __m256i older = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + 16));
    older = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(older, REVERSEWORDS()), 0x4E);
    return _mm256_madd_epi16(_mm256_add_epi16(newer, older), c);
  }

  // Four 64-bit totals of the lanes of four outputs.
  VCTOOL_AVX2 static __m256i WIDE4(__m256i a0, __m256i a1, __m256i a2, __m256i a3) {
    const __m256i w0 = WIDEN(a0), w1 = WIDEN(a1), w2 = WIDEN(a2), w3 = WIDEN(a3);
    const __m256i t01 = _mm256_add_epi64(_mm256_unpacklo_epi64(w0, w1), _mm256_unpackhi_epi64(w0, w1));
    const __m256i t23 = _mm256_add_epi64(_mm256_unpacklo_epi64(w2, w3), _mm256_unpackhi_epi64(w2, w3));
    return _mm256_add_epi64(_mm256_permute2x128_si256(t01, t23, 0x20), _mm256_permute2x128_si256(t01, t23, 0x31));
  }

  VCTOOL_AVX2 static __m256i WIDEN(__m256i a) {
    return _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(a)),
                            _mm256_cvtepi32_epi64(_mm256_extracti128_si256(a, 1)));
  }
};

struct Sse41Kernels {
  static constexpr int kGroup = 4;

  template <int U, int D, int T, int Shift>
  VCTOOL_SSE41 static uint16_t POLYPHASE(const int16_t* rows, const int16_t* source, int16_t* destination,
                                         uint16_t count) {
    return POLYPHASEFRAME<Sse41Kernels, U, D, T, Shift>(rows, source, destination, count);
  }

  template <unsigned D, unsigned Due, bool Wide>
  VCTOOL_SSE41 static uint16_t SYMMETRIC(const int16_t* coefs, const int16_t* source, int16_t* destination,
                                         uint16_t count) {
    return SYMMETRICFRAME<Sse41Kernels, D, Due, Wide>(coefs, source, destination, count);
  }

  VCTOOL_SSE41 static void HALVEREVERSED(const int16_t* src, int16_t* end, unsigned n) {
    if (n < 8) {
      for (unsigned i = 0; i < n; ++i) end[-1 - static_cast<int>(i)] = static_cast<int16_t>(src[i] >> 1);
      return;
    }
    for (unsigned i = 0;; i += 8) {
      if (i > n - 8) i = n - 8;
      const __m128i v = _mm_srai_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), 1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(end - i - 8), _mm_shuffle_epi8(v, REVERSEWORDS()));
      if (i == n - 8) break;
    }
  }

  template <int T, int Shift, class Operands>
  VCTOOL_SSE41 static void POLYPHASEGROUP(const Operands& operand, int16_t* out) {
    const __m128i r =
        NARROW4<Shift>(DOT<T>(operand, 0), DOT<T>(operand, 1), DOT<T>(operand, 2), DOT<T>(operand, 3));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), r);
  }

  template <int T, int Shift, class Operands>
  VCTOOL_SSE41 static void POLYPHASETAIL(const Operands& operand, int rest, int16_t* out) {
    alignas(16) int16_t room[4];
    POLYPHASEGROUP<T, Shift>(operand, room);
    for (int t = 0; t < rest; ++t) out[t] = room[t];
  }

  template <bool Wide, int Shift>
  VCTOOL_SSE41 static void SYMMETRICGROUP(const int16_t* const* x, const int16_t* coefs, int16_t* out) {
    const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefs));
    const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefs + 8));
    const Lanes a0 = PAIRDOT(x[0], c0, c1), a1 = PAIRDOT(x[1], c0, c1), a2 = PAIRDOT(x[2], c0, c1),
                a3 = PAIRDOT(x[3], c0, c1);
    __m128i r;
    if constexpr (!Wide) {
      r = NARROW4<Shift>(_mm_add_epi32(a0.low, a0.high), _mm_add_epi32(a1.low, a1.high),
                         _mm_add_epi32(a2.low, a2.high), _mm_add_epi32(a3.low, a3.high));
    } else {
      // As in the 256-bit kernels: the low 32 bits of the logical shift are the quotient.
      const __m128i q01 = _mm_srli_epi64(WIDE2(a0, a1), Shift);
      const __m128i q23 = _mm_srli_epi64(WIDE2(a2, a3), Shift);
      const __m128i q =
          _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(q01), _mm_castsi128_ps(q23), _MM_SHUFFLE(2, 0, 2, 0)));
      r = _mm_packs_epi32(q, q);
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), r);
  }

 private:
  VCTOOL_SSE41 static __m128i REVERSEWORDS() {
    return _mm_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
  }

  template <int T, class Operands>
  VCTOOL_SSE41 static __m128i DOT(const Operands& operand, int t) {
    static_assert(T % 8 == 0, "whole 128-bit words of taps");
    const int16_t* x;
    const int16_t* taps;
    operand(t, x, taps);
    __m128i acc = _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps)));
    for (int j = 8; j < T; j += 8) {
      acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + j)),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps + j))));
    }
    return acc;
  }

  // The four totals in the low four words (and again in the high four).
  template <int Shift>
  VCTOOL_SSE41 static __m128i NARROW4(__m128i a0, __m128i a1, __m128i a2, __m128i a3) {
    const __m128i s = _mm_srai_epi32(_mm_hadd_epi32(_mm_hadd_epi32(a0, a1), _mm_hadd_epi32(a2, a3)), Shift);
    return _mm_packs_epi32(s, s);
  }

  // Two sets of four exact 32-bit lanes: pairs 0-7 and pairs 8-15.
  struct Lanes {
    __m128i low, high;
  };

  VCTOOL_SSE41 static Lanes PAIRDOT(const int16_t* x, __m128i c0, __m128i c1) {
    const __m128i n0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
    const __m128i n1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 8));
    const __m128i o0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 24)), REVERSEWORDS());
    const __m128i o1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 16)), REVERSEWORDS());
    return {_mm_madd_epi16(_mm_add_epi16(n0, o0), c0), _mm_madd_epi16(_mm_add_epi16(n1, o1), c1)};
  }

  // Two 64-bit totals: of output a in the low half, of output b in the high.
  VCTOOL_SSE41 static __m128i WIDE2(Lanes a, Lanes b) {
    const __m128i wa = _mm_add_epi64(WIDEN(a.low), WIDEN(a.high));
    const __m128i wb = _mm_add_epi64(WIDEN(b.low), WIDEN(b.high));
    return _mm_add_epi64(_mm_unpacklo_epi64(wa, wb), _mm_unpackhi_epi64(wa, wb));
  }

  VCTOOL_SSE41 static __m128i WIDEN(__m128i a) {
    return _mm_add_epi64(_mm_cvtepi32_epi64(a), _mm_cvtepi32_epi64(_mm_srli_si128(a, 8)));
  }
};

}  // namespace resample_detail

#undef VCTOOL_AVX2
#undef VCTOOL_SSE41

#endif  // x86
