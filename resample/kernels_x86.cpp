// The x86-64 rows of the converter's kernels: halving new samples into the
// straight line, the dot products of a group of outputs against it, and the
// routines that run the block procedures of vectorframes.h with them. Each
// level's kernels are compiled for that level's instruction sets, so the
// build needs no processor flags and the level is chosen at run time.
//
// Exactness: the multiply-add instructions form the sum of two adjacent
// 16 x 16-bit products in 32 bits. The line holds halved samples
// (-16384 .. 16383), so no pair reaches the one case that wraps (two
// products of -32768 x -32768), and the 32-bit adds that follow wrap modulo
// 2^32 exactly like any order of the scalar sum. As the final sum of every
// polyphase table and of DECIMTABQRTR fits 32 bits, the wrapped result is the
// exact one. DECIMTABHALF's sums do not fit, so its lanes are widened to
// 64 bits before they are added up.
#include "resample/kernels.h"

#if VCTOOL_X86_64

#include <immintrin.h>

#include <cstdint>

#include "resample/blockproc.h"
#include "resample/converter.h"
#include "resample/routines.h"
#include "resample/vectorframes.h"

namespace resample_detail {

// Each routine is flattened: the routines of both filter variants share this
// file, and the compiler's budget for growing it would otherwise leave some
// of the small steps below as calls on every group of outputs.
//
// Each set of kernels provides what the frames of vectorframes.h ask for:
// - kGroup, the number of outputs that share one reduction;
// - HalveReversed(src, end, n): src[i] >> 1 to end[-1 - i], so the line runs
//   from the newest sample up to the oldest;
// - PolyphaseGroup: the outputs floor(row . line / 2^Shift), clamped, of a
//   group, asking operand(t, x, taps) for the line and row of output t just
//   before it needs them;
// - PolyphaseTail: the first rest < kGroup outputs of a group, computing no
//   more of the others than it must;
// - SymmetricGroup: a group of the symmetric 32-tap filter whose taps m and
//   31 - m share coefs[m];
// - Polyphase and Symmetric, the routines on these kernels.
// Each also provides the lane steps of its row (kLanes).

// The routines of a row on a set of kernels. A call with nothing to do, or
// with a phase that no call sequence after an initialisation leaves behind,
// goes to the portable procedure, which defines what happens then.
template <class K>
struct OnKernels {
  template <class R>
  static uint16_t Run(ConverterState& s, const int16_t* source, int16_t* destination, uint16_t count) {
    if constexpr (R::kSymmetric) {
      if (count == 0) return SymmetricBlock<R::D - 1, R::Due>(s, R::kCoefs, source, destination, count);
      return K::template Symmetric<R::D, R::Due, R::kWide>(s, R::kCoefs, source, destination, count);
    } else {
      const int16_t phase = s.INTERPPHASE;
      if (count == 0 || phase > 0 || phase <= -R::D) {
        return PolyphaseBlock<R::U, R::D, R::T, R::Shift>(s, R::kTable, source, destination, count);
      }
      return K::template Polyphase<R::U, R::D, R::T, R::Shift>(s, R::kRows, source, destination, count);
    }
  }
};

// The SSE4.1 row: groups of four outputs on 128-bit registers.
VCTOOL_BEGIN_TARGET(VCTOOL_SSE41_TARGET)
namespace sse41 {

struct Kernels {
  static constexpr int kGroup = 4;

  template <int U, int D, int T, int Shift>
  [[gnu::flatten]] static uint16_t Polyphase(ConverterState& s, const int16_t* rows, const int16_t* source, int16_t* destination,
                            uint16_t count) {
    return PolyphaseFrame<Kernels, U, D, T, Shift>(s, rows, source, destination, count);
  }

  template <unsigned D, unsigned Due, bool Wide>
  [[gnu::flatten]] static uint16_t Symmetric(ConverterState& s, const int16_t* coefs, const int16_t* source, int16_t* destination,
                            uint16_t count) {
    return SymmetricFrame<Kernels, D, Due, Wide>(s, coefs, source, destination, count);
  }

  static void HalveReversed(const int16_t* src, int16_t* end, unsigned n) {
    if (n < 8) {
      for (unsigned i = 0; i < n; ++i) end[-1 - static_cast<int>(i)] = static_cast<int16_t>(src[i] >> 1);
      return;
    }
    for (unsigned i = 0;; i += 8) {
      if (i > n - 8) i = n - 8;
      const __m128i v = _mm_srai_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), 1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(end - i - 8), _mm_shuffle_epi8(v, ReverseWords()));
      if (i == n - 8) break;
    }
  }

  template <int T, int Shift, class Operands>
  static void PolyphaseGroup(const Operands& operand, int16_t* out) {
    const __m128i r =
        Narrow4<Shift>(Dot<T>(operand, 0), Dot<T>(operand, 1), Dot<T>(operand, 2), Dot<T>(operand, 3));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), r);
  }

  template <int T, int Shift, class Operands>
  static void PolyphaseTail(const Operands& operand, int rest, int16_t* out) {
    alignas(16) int16_t room[4];
    PolyphaseGroup<T, Shift>(operand, room);
    for (int t = 0; t < rest; ++t) out[t] = room[t];
  }

  template <bool Wide, int Shift>
  static void SymmetricGroup(const int16_t* const* x, const int16_t* coefs, int16_t* out) {
    const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefs));
    const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefs + 8));
    const Lanes a0 = PairDot(x[0], c0, c1), a1 = PairDot(x[1], c0, c1), a2 = PairDot(x[2], c0, c1),
                a3 = PairDot(x[3], c0, c1);
    __m128i r;
    if constexpr (!Wide) {
      r = Narrow4<Shift>(_mm_add_epi32(a0.low, a0.high), _mm_add_epi32(a1.low, a1.high),
                         _mm_add_epi32(a2.low, a2.high), _mm_add_epi32(a3.low, a3.high));
    } else {
      // As in the 256-bit kernels: the low 32 bits of the logical shift are the quotient.
      const __m128i q01 = _mm_srli_epi64(Wide2(a0, a1), Shift);
      const __m128i q23 = _mm_srli_epi64(Wide2(a2, a3), Shift);
      const __m128i q =
          _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(q01), _mm_castsi128_ps(q23), _MM_SHUFFLE(2, 0, 2, 0)));
      r = _mm_packs_epi32(q, q);
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), r);
  }

  static __m128i ReverseWords() {
    return _mm_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
  }

  template <int T, class Operands>
  static __m128i Dot(const Operands& operand, int t) {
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
  static __m128i Narrow4(__m128i a0, __m128i a1, __m128i a2, __m128i a3) {
    const __m128i s = _mm_srai_epi32(_mm_hadd_epi32(_mm_hadd_epi32(a0, a1), _mm_hadd_epi32(a2, a3)), Shift);
    return _mm_packs_epi32(s, s);
  }

  // Two sets of four exact 32-bit lanes: pairs 0-7 and pairs 8-15.
  struct Lanes {
    __m128i low, high;
  };

  static Lanes PairDot(const int16_t* x, __m128i c0, __m128i c1) {
    const __m128i n0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
    const __m128i n1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 8));
    const __m128i o0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 24)), ReverseWords());
    const __m128i o1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 16)), ReverseWords());
    return {_mm_madd_epi16(_mm_add_epi16(n0, o0), c0), _mm_madd_epi16(_mm_add_epi16(n1, o1), c1)};
  }

  // Two 64-bit totals: of output a in the low half, of output b in the high.
  static __m128i Wide2(Lanes a, Lanes b) {
    const __m128i wa = _mm_add_epi64(Widen(a.low), Widen(a.high));
    const __m128i wb = _mm_add_epi64(Widen(b.low), Widen(b.high));
    return _mm_add_epi64(_mm_unpacklo_epi64(wa, wb), _mm_unpackhi_epi64(wa, wb));
  }

  static __m128i Widen(__m128i a) {
    return _mm_add_epi64(_mm_cvtepi32_epi64(a), _mm_cvtepi32_epi64(_mm_srli_si128(a, 8)));
  }
};


// The lane steps of this row.
void Halve(const int16_t* source, int16_t* end, unsigned n) { Kernels::HalveReversed(source, end, n); }

int32_t Dot32(const int16_t* x, const int16_t* taps) {
  alignas(16) uint32_t lane[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lane), Kernels::Dot<32>(
                                                        [&](int, const int16_t*& px, const int16_t*& pt) {
                                                          px = x;
                                                          pt = taps;
                                                        },
                                                        0));
  return static_cast<int32_t>(lane[0] + lane[1] + lane[2] + lane[3]);
}

template <int Shift>
void Narrow(const int32_t* acc, int16_t* out) {
  for (int i = 0; i < 8; i += 4) {
    const __m128i r = Kernels::Narrow4<Shift>(_mm_cvtsi32_si128(acc[i]), _mm_cvtsi32_si128(acc[i + 1]),
                                              _mm_cvtsi32_si128(acc[i + 2]), _mm_cvtsi32_si128(acc[i + 3]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), r);
  }
}

int16_t Symmetric(const int16_t* x, const int16_t* coefs) {
  const int16_t* const group[Kernels::kGroup] = {x, x, x, x};
  int16_t out[Kernels::kGroup];
  Kernels::SymmetricGroup<true, 15>(group, coefs, out);
  return out[0];
}

constexpr ConverterLanes kLanes = {&Halve, &Dot32, &Narrow<14>, &Narrow<15>, &Symmetric};

}  // namespace sse41
VCTOOL_END_TARGET

// The AVX2 row: groups of eight outputs on 256-bit registers.
VCTOOL_BEGIN_TARGET(VCTOOL_AVX2_TARGET)
namespace avx2 {

struct Kernels {
  static constexpr int kGroup = 8;

  template <int U, int D, int T, int Shift>
  [[gnu::flatten]] static uint16_t Polyphase(ConverterState& s, const int16_t* rows, const int16_t* source, int16_t* destination,
                            uint16_t count) {
    return PolyphaseFrame<Kernels, U, D, T, Shift>(s, rows, source, destination, count);
  }

  template <unsigned D, unsigned Due, bool Wide>
  [[gnu::flatten]] static uint16_t Symmetric(ConverterState& s, const int16_t* coefs, const int16_t* source, int16_t* destination,
                            uint16_t count) {
    return SymmetricFrame<Kernels, D, Due, Wide>(s, coefs, source, destination, count);
  }

  static void HalveReversed(const int16_t* src, int16_t* end, unsigned n) {
    if (n < 16) {
      for (unsigned i = 0; i < n; ++i) end[-1 - static_cast<int>(i)] = static_cast<int16_t>(src[i] >> 1);
      return;
    }
    // The last step overlaps the one before it and rewrites the same words.
    for (unsigned i = 0;; i += 16) {
      if (i > n - 16) i = n - 16;
      __m256i v = _mm256_srai_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), 1);
      v = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, ReverseWords()), 0x4E);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - i - 16), v);
      if (i == n - 16) break;
    }
  }

  template <int T, int Shift, class Operands>
  static void PolyphaseGroup(const Operands& operand, int16_t* out) {
    const __m128i r = Narrow8<Shift>(Dot<T>(operand, 0), Dot<T>(operand, 1), Dot<T>(operand, 2),
                                     Dot<T>(operand, 3), Dot<T>(operand, 4), Dot<T>(operand, 5),
                                     Dot<T>(operand, 6), Dot<T>(operand, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), r);
  }

  template <int T, int Shift, class Operands>
  static void PolyphaseTail(const Operands& operand, int rest, int16_t* out) {
    alignas(16) int16_t room[8];
    if (rest <= 4) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(room),
                       Narrow4<Shift>(Dot<T>(operand, 0), Dot<T>(operand, 1), Dot<T>(operand, 2), Dot<T>(operand, 3)));
    } else {
      PolyphaseGroup<T, Shift>(operand, room);
    }
    for (int t = 0; t < rest; ++t) out[t] = room[t];
  }

  // The pair of samples that shares a coefficient is added first (it fits
  // 16 bits), then multiplied. Wide sums in 64 bits.
  template <bool Wide, int Shift>
  static void SymmetricGroup(const int16_t* const* x, const int16_t* coefs, int16_t* out) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coefs));
    const __m256i a0 = PairDot(x[0], c), a1 = PairDot(x[1], c), a2 = PairDot(x[2], c), a3 = PairDot(x[3], c),
                  a4 = PairDot(x[4], c), a5 = PairDot(x[5], c), a6 = PairDot(x[6], c), a7 = PairDot(x[7], c);
    __m128i r;
    if constexpr (!Wide) {
      r = Narrow8<Shift>(a0, a1, a2, a3, a4, a5, a6, a7);
    } else {
      // A logical shift leaves the same low 32 bits as an arithmetic one, and
      // the quotient of a sum this filter reaches fits them; the pack clamps.
      const __m256i low = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
      const __m256i q0123 = _mm256_permutevar8x32_epi32(_mm256_srli_epi64(Wide4(a0, a1, a2, a3), Shift), low);
      const __m256i q4567 = _mm256_permutevar8x32_epi32(_mm256_srli_epi64(Wide4(a4, a5, a6, a7), Shift), low);
      r = _mm_packs_epi32(_mm256_castsi256_si128(q0123), _mm256_castsi256_si128(q4567));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), r);
  }

  static __m256i ReverseWords() {
    return _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1, 14, 15, 12, 13, 10, 11, 8, 9, 6, 7,
                            4, 5, 2, 3, 0, 1);
  }

  // Eight 32-bit lanes whose total is the sum of T products.
  template <int T, class Operands>
  static __m256i Dot(const Operands& operand, int t) {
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
  static __m128i Narrow8(__m256i a0, __m256i a1, __m256i a2, __m256i a3, __m256i a4, __m256i a5,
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
  static __m128i Narrow4(__m256i a0, __m256i a1, __m256i a2, __m256i a3) {
    const __m256i h = _mm256_hadd_epi32(_mm256_hadd_epi32(a0, a1), _mm256_hadd_epi32(a2, a3));
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(h), _mm256_extracti128_si256(h, 1));
    s = _mm_srai_epi32(s, Shift);
    return _mm_packs_epi32(s, s);
  }

  // Eight 32-bit lanes, each exact: the pair sums x[m] + x[31 - m] against
  // the 16 shared coefficients.
  static __m256i PairDot(const int16_t* x, __m256i c) {
    const __m256i newer = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
    __m256i older = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + 16));
    older = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(older, ReverseWords()), 0x4E);
    return _mm256_madd_epi16(_mm256_add_epi16(newer, older), c);
  }

  // Four 64-bit totals of the lanes of four outputs.
  static __m256i Wide4(__m256i a0, __m256i a1, __m256i a2, __m256i a3) {
    const __m256i w0 = Widen(a0), w1 = Widen(a1), w2 = Widen(a2), w3 = Widen(a3);
    const __m256i t01 = _mm256_add_epi64(_mm256_unpacklo_epi64(w0, w1), _mm256_unpackhi_epi64(w0, w1));
    const __m256i t23 = _mm256_add_epi64(_mm256_unpacklo_epi64(w2, w3), _mm256_unpackhi_epi64(w2, w3));
    return _mm256_add_epi64(_mm256_permute2x128_si256(t01, t23, 0x20), _mm256_permute2x128_si256(t01, t23, 0x31));
  }

  static __m256i Widen(__m256i a) {
    return _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(a)),
                            _mm256_cvtepi32_epi64(_mm256_extracti128_si256(a, 1)));
  }
};


// The lane steps of this row.
void Halve(const int16_t* source, int16_t* end, unsigned n) { Kernels::HalveReversed(source, end, n); }

int32_t Dot32(const int16_t* x, const int16_t* taps) {
  alignas(32) uint32_t lane[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lane), Kernels::Dot<32>(
                                                           [&](int, const int16_t*& px, const int16_t*& pt) {
                                                             px = x;
                                                             pt = taps;
                                                           },
                                                           0));
  uint32_t sum = 0;
  for (uint32_t v : lane) sum += v;
  return static_cast<int32_t>(sum);
}

template <int Shift>
void Narrow(const int32_t* acc, int16_t* out) {
  __m256i a[8];
  for (int i = 0; i < 8; ++i) a[i] = _mm256_setr_epi32(acc[i], 0, 0, 0, 0, 0, 0, 0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   Kernels::Narrow8<Shift>(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]));
}

int16_t Symmetric(const int16_t* x, const int16_t* coefs) {
  const int16_t* const group[Kernels::kGroup] = {x, x, x, x, x, x, x, x};
  int16_t out[Kernels::kGroup];
  Kernels::SymmetricGroup<true, 15>(group, coefs, out);
  return out[0];
}

constexpr ConverterLanes kLanes = {&Halve, &Dot32, &Narrow<14>, &Narrow<15>, &Symmetric};

}  // namespace avx2
VCTOOL_END_TARGET

}  // namespace resample_detail

namespace resample_detail {
template <class K, FilterVariant V>
constexpr ConverterKernels RowOn(const char* name, const ConverterLanes& lanes) {
  return MakeConverterRow<OnKernels<K>, V>(name, lanes);
}
}  // namespace resample_detail

constinit const ConverterKernels kSse41ConverterKernelsOf[kFilterVariants] = {
    resample_detail::RowOn<resample_detail::sse41::Kernels, FilterVariant::kLong>("SSE4.1, 128-bit",
                                                                                  resample_detail::sse41::kLanes),
    resample_detail::RowOn<resample_detail::sse41::Kernels, FilterVariant::kShort>("SSE4.1, 128-bit",
                                                                                   resample_detail::sse41::kLanes),
};
constinit const ConverterKernels kAvx2ConverterKernelsOf[kFilterVariants] = {
    resample_detail::RowOn<resample_detail::avx2::Kernels, FilterVariant::kLong>("AVX2, 256-bit",
                                                                                 resample_detail::avx2::kLanes),
    resample_detail::RowOn<resample_detail::avx2::Kernels, FilterVariant::kShort>("AVX2, 256-bit",
                                                                                  resample_detail::avx2::kLanes),
};

#endif
