// The inner loops of the vector paths for x86: halving new samples into the
// straight line, and the dot products of due outputs against it.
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
#include <cstring>

#define VCTOOL_AVX2 __attribute__((target("avx2")))
#define VCTOOL_SSE41 __attribute__((target("sse4.1")))

namespace resample_detail {

// One output still to compute in a pass: the line index of its newest sample
// (older ones follow at higher indices) and the index of its phase row.
struct DueOutput {
  uint16_t newest;
  uint16_t taps;
};

struct Avx2Kernels {
  // Writes src[i] >> 1 to end[-1 - i] for i < n: the line runs from the
  // newest sample up to the oldest.
  VCTOOL_AVX2 static void HALVEREVERSED(const int16_t* src, int16_t* end, unsigned n) {
    const __m256i reverse = REVERSEWORDS();
    unsigned i = 0;
    for (; i + 16 <= n; i += 16) {
      __m256i v = _mm256_srai_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), 1);
      v = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, reverse), 0x4E);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - i - 16), v);
    }
    for (; i < n; ++i) end[-1 - static_cast<int>(i)] = static_cast<int16_t>(src[i] >> 1);
  }

  // out[k] = floor(row . line[newest ..]) / 2^Shift, clamped, for each due
  // output; rows holds the phase rows of T taps.
  template <int T, int Shift>
  VCTOOL_AVX2 static void POLYPHASEDOTS(const int16_t* line, const int16_t* rows, const DueOutput* due,
                                        unsigned n, int16_t* out) {
    unsigned k = 0;
    for (; k + 8 <= n; k += 8) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), POLYPHASE8<T, Shift>(line, rows, due + k));
    }
    if (k < n) {
      DueOutput tail[8];
      FILLTAIL(due + k, n - k, tail);
      alignas(16) int16_t room[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(room), POLYPHASE8<T, Shift>(line, rows, tail));
      std::memcpy(out + k, room, (n - k) * sizeof(int16_t));
    }
  }

  // The symmetric 32-tap filter whose taps m and 31 - m share coefs[m]: the
  // pair of samples is added first (it fits 16 bits), then multiplied. Wide
  // sums in 64 bits.
  template <bool Wide, int Shift>
  VCTOOL_AVX2 static void SYMMETRICDOTS(const int16_t* line, const int16_t* coefs, const DueOutput* due,
                                        unsigned n, int16_t* out) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coefs));
    unsigned k = 0;
    for (; k + 8 <= n; k += 8) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), SYMMETRIC8<Wide, Shift>(line, c, due + k));
    }
    if (k < n) {
      DueOutput tail[8];
      FILLTAIL(due + k, n - k, tail);
      alignas(16) int16_t room[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(room), SYMMETRIC8<Wide, Shift>(line, c, tail));
      std::memcpy(out + k, room, (n - k) * sizeof(int16_t));
    }
  }

 private:
  // A short last group repeats its last output; the extra results are dropped.
  static void FILLTAIL(const DueOutput* due, unsigned n, DueOutput (&tail)[8]) {
    for (unsigned j = 0; j < 8; ++j) tail[j] = due[j < n ? j : n - 1];
  }

  VCTOOL_AVX2 static __m256i REVERSEWORDS() {
    return _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1, 14, 15, 12, 13, 10, 11, 8, 9, 6, 7,
                            4, 5, 2, 3, 0, 1);
  }

  // Eight 32-bit lanes whose total is the sum of T products.
  template <int T>
  VCTOOL_AVX2 static __m256i DOT(const int16_t* x, const int16_t* taps) {
    static_assert(T % 16 == 0, "whole 256-bit words of taps");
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
    // per output: outputs 0-3 from the first pair of vectors, 4-7 from the second.
    const __m256i h0123 = _mm256_hadd_epi32(_mm256_hadd_epi32(a0, a1), _mm256_hadd_epi32(a2, a3));
    const __m256i h4567 = _mm256_hadd_epi32(_mm256_hadd_epi32(a4, a5), _mm256_hadd_epi32(a6, a7));
    __m256i s = _mm256_add_epi32(_mm256_permute2x128_si256(h0123, h4567, 0x20),
                                 _mm256_permute2x128_si256(h0123, h4567, 0x31));
    s = _mm256_srai_epi32(s, Shift);
    return _mm_packs_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
  }

  template <int T, int Shift>
  VCTOOL_AVX2 static __m128i POLYPHASE8(const int16_t* line, const int16_t* rows, const DueOutput* due) {
    return NARROW8<Shift>(DOT<T>(line + due[0].newest, rows + due[0].taps),
                          DOT<T>(line + due[1].newest, rows + due[1].taps),
                          DOT<T>(line + due[2].newest, rows + due[2].taps),
                          DOT<T>(line + due[3].newest, rows + due[3].taps),
                          DOT<T>(line + due[4].newest, rows + due[4].taps),
                          DOT<T>(line + due[5].newest, rows + due[5].taps),
                          DOT<T>(line + due[6].newest, rows + due[6].taps),
                          DOT<T>(line + due[7].newest, rows + due[7].taps));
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

  template <bool Wide, int Shift>
  VCTOOL_AVX2 static __m128i SYMMETRIC8(const int16_t* line, __m256i c, const DueOutput* due) {
    const __m256i a0 = PAIRDOT(line + due[0].newest, c), a1 = PAIRDOT(line + due[1].newest, c),
                  a2 = PAIRDOT(line + due[2].newest, c), a3 = PAIRDOT(line + due[3].newest, c),
                  a4 = PAIRDOT(line + due[4].newest, c), a5 = PAIRDOT(line + due[5].newest, c),
                  a6 = PAIRDOT(line + due[6].newest, c), a7 = PAIRDOT(line + due[7].newest, c);
    if constexpr (!Wide) {
      return NARROW8<Shift>(a0, a1, a2, a3, a4, a5, a6, a7);
    } else {
      // A logical shift leaves the same low 32 bits as an arithmetic one, and
      // the quotient of a sum below 2^33 fits them; the pack then clamps.
      const __m256i low = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
      const __m256i q0123 = _mm256_permutevar8x32_epi32(_mm256_srli_epi64(WIDE4(a0, a1, a2, a3), Shift), low);
      const __m256i q4567 = _mm256_permutevar8x32_epi32(_mm256_srli_epi64(WIDE4(a4, a5, a6, a7), Shift), low);
      return _mm_packs_epi32(_mm256_castsi256_si128(q0123), _mm256_castsi256_si128(q4567));
    }
  }
};

struct Sse41Kernels {
  VCTOOL_SSE41 static void HALVEREVERSED(const int16_t* src, int16_t* end, unsigned n) {
    const __m128i reverse = REVERSEWORDS();
    unsigned i = 0;
    for (; i + 8 <= n; i += 8) {
      __m128i v = _mm_srai_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), 1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(end - i - 8), _mm_shuffle_epi8(v, reverse));
    }
    for (; i < n; ++i) end[-1 - static_cast<int>(i)] = static_cast<int16_t>(src[i] >> 1);
  }

  template <int T, int Shift>
  VCTOOL_SSE41 static void POLYPHASEDOTS(const int16_t* line, const int16_t* rows, const DueOutput* due,
                                         unsigned n, int16_t* out) {
    unsigned k = 0;
    for (; k + 4 <= n; k += 4) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), POLYPHASE4<T, Shift>(line, rows, due + k));
    }
    if (k < n) {
      DueOutput tail[4];
      FILLTAIL(due + k, n - k, tail);
      alignas(16) int16_t room[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(room), POLYPHASE4<T, Shift>(line, rows, tail));
      std::memcpy(out + k, room, (n - k) * sizeof(int16_t));
    }
  }

  template <bool Wide, int Shift>
  VCTOOL_SSE41 static void SYMMETRICDOTS(const int16_t* line, const int16_t* coefs, const DueOutput* due,
                                         unsigned n, int16_t* out) {
    const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefs));
    const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefs + 8));
    unsigned k = 0;
    for (; k + 4 <= n; k += 4) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), SYMMETRIC4<Wide, Shift>(line, c0, c1, due + k));
    }
    if (k < n) {
      DueOutput tail[4];
      FILLTAIL(due + k, n - k, tail);
      alignas(16) int16_t room[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(room), SYMMETRIC4<Wide, Shift>(line, c0, c1, tail));
      std::memcpy(out + k, room, (n - k) * sizeof(int16_t));
    }
  }

 private:
  static void FILLTAIL(const DueOutput* due, unsigned n, DueOutput (&tail)[4]) {
    for (unsigned j = 0; j < 4; ++j) tail[j] = due[j < n ? j : n - 1];
  }

  VCTOOL_SSE41 static __m128i REVERSEWORDS() {
    return _mm_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
  }

  template <int T>
  VCTOOL_SSE41 static __m128i DOT(const int16_t* x, const int16_t* taps) {
    static_assert(T % 8 == 0, "whole 128-bit words of taps");
    __m128i acc = _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps)));
    for (int j = 8; j < T; j += 8) {
      acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + j)),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps + j))));
    }
    return acc;
  }

  // The four totals in the low four words, the same again in the high four.
  template <int Shift>
  VCTOOL_SSE41 static __m128i NARROW4(__m128i a0, __m128i a1, __m128i a2, __m128i a3) {
    const __m128i s = _mm_srai_epi32(_mm_hadd_epi32(_mm_hadd_epi32(a0, a1), _mm_hadd_epi32(a2, a3)), Shift);
    return _mm_packs_epi32(s, s);
  }

  template <int T, int Shift>
  VCTOOL_SSE41 static __m128i POLYPHASE4(const int16_t* line, const int16_t* rows, const DueOutput* due) {
    return NARROW4<Shift>(DOT<T>(line + due[0].newest, rows + due[0].taps),
                          DOT<T>(line + due[1].newest, rows + due[1].taps),
                          DOT<T>(line + due[2].newest, rows + due[2].taps),
                          DOT<T>(line + due[3].newest, rows + due[3].taps));
  }

  // Two sets of four exact 32-bit lanes: pairs 0-7 and pairs 8-15.
  struct Lanes {
    __m128i low, high;
  };

  VCTOOL_SSE41 static Lanes PAIRDOT(const int16_t* x, __m128i c0, __m128i c1) {
    const __m128i reverse = REVERSEWORDS();
    const __m128i n0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
    const __m128i n1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 8));
    const __m128i o0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 24)), reverse);
    const __m128i o1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 16)), reverse);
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

  template <bool Wide, int Shift>
  VCTOOL_SSE41 static __m128i SYMMETRIC4(const int16_t* line, __m128i c0, __m128i c1, const DueOutput* due) {
    const Lanes a0 = PAIRDOT(line + due[0].newest, c0, c1), a1 = PAIRDOT(line + due[1].newest, c0, c1),
                a2 = PAIRDOT(line + due[2].newest, c0, c1), a3 = PAIRDOT(line + due[3].newest, c0, c1);
    if constexpr (!Wide) {
      return NARROW4<Shift>(_mm_add_epi32(a0.low, a0.high), _mm_add_epi32(a1.low, a1.high),
                            _mm_add_epi32(a2.low, a2.high), _mm_add_epi32(a3.low, a3.high));
    } else {
      // As in the 256-bit kernel: the low 32 bits of the logical shift are the quotient.
      const __m128i q01 = _mm_srli_epi64(WIDE2(a0, a1), Shift);
      const __m128i q23 = _mm_srli_epi64(WIDE2(a2, a3), Shift);
      const __m128i q = _mm_castps_si128(
          _mm_shuffle_ps(_mm_castsi128_ps(q01), _mm_castsi128_ps(q23), _MM_SHUFFLE(2, 0, 2, 0)));
      return _mm_packs_epi32(q, q);
    }
  }
};

}  // namespace resample_detail

#undef VCTOOL_AVX2
#undef VCTOOL_SSE41

#endif  // x86
