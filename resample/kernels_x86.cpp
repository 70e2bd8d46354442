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
#include <cstring>

#include "resample/blockproc.h"
#include "resample/converter.h"
#include "resample/routines.h"
#include "resample/vectorframes.h"

namespace resample_detail {

// Each routine is flattened: the routines of both filter variants share this
// file, and the compiler's budget for growing it would otherwise leave some
// of the small steps below as calls on every group of outputs.
//
// One kernel source (kernels_x86.inc) is compiled once per level, on the
// width of that level's registers; what differs between the widths (the
// reductions of a group of outputs, the symmetric filter's pair sums, the
// word reversal) is the level's struct Width below. The kernels provide what
// the frames of vectorframes.h ask for:
// - kGroup, the number of outputs that share one reduction;
// - HalveReversed(src, end, n): src[i] >> 1 to end[-1 - i], so the line runs
//   from the newest sample up to the oldest;
// - PolyphaseGroup: the outputs floor(row . line / 2^Shift), clamped, of a
//   group, asking operand(t, x, taps) for the line and row of output t just
//   before it needs them;
// - PolyphaseTail: the first rest < kGroup outputs of a group, computing no
//   more of the others than it must;
// - PolyphaseGroupOf<N>: N <= 2 kGroup outputs with operands the caller
//   knows at compile time, the groups of a whole cycle of a ratio;
// - CycleBatch<B>: B whole cycles of a ratio with the cycles in the lanes,
//   where the width has them (kBatchCycles, 0 for none);
// - Pairs and InterleavedBlock: the x2 and x3 routines with inputs in the
//   lanes, a block of kInterleavedBlock<U> inputs at a time;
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

// The byte shuffles that interleave the phases of four inputs. After the
// saturating packs one register holds phase 0 of inputs 0-3 in words 0-3
// and phase 1 in words 4-7, and for x3 another phase 2 in words 0-3. A
// mask word of -1 clears its word (a shuffle byte with its top bit set).
struct WordShuffle {
  alignas(16) int8_t bytes[16];
};
constexpr WordShuffle Words(const int (&w)[8]) {
  WordShuffle m{};
  for (int i = 0; i < 8; ++i) {
    m.bytes[2 * i] = static_cast<int8_t>(w[i] < 0 ? -128 : 2 * w[i]);
    m.bytes[2 * i + 1] = static_cast<int8_t>(w[i] < 0 ? -128 : 2 * w[i] + 1);
  }
  return m;
}
// x2: p0 p1 of inputs 0, 1, 2, 3.
inline constexpr WordShuffle kInterleave2 = Words({0, 4, 1, 5, 2, 6, 3, 7});
// x3: outputs 0-7 from the first register and the second, then 8-11.
inline constexpr WordShuffle kInterleave3[4] = {
    Words({0, 4, -1, 1, 5, -1, 2, 6}), Words({-1, -1, 0, -1, -1, 1, -1, -1}),
    Words({-1, 3, 7, -1, -1, -1, -1, -1}), Words({2, -1, -1, 3, -1, -1, -1, -1})};

// The SSE4.1 row: groups of four outputs on 128-bit registers.
VCTOOL_BEGIN_TARGET(VCTOOL_SSE41_TARGET)
namespace sse41 {

struct Width {
  using Reg = __m128i;
  static constexpr int kWords = 8;
  static constexpr int kGroup = 4;
  static constexpr int kBatchCycles = 0;  // no cycles in the lanes: four lanes gain nothing on the groups

  static Reg Load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(int16_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static void StoreLanes(uint32_t* p, Reg v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
  static Reg Zero() { return _mm_setzero_si128(); }
  static Reg Single(int32_t v) { return _mm_cvtsi32_si128(v); }
  static Reg Madd(Reg a, Reg b) { return _mm_madd_epi16(a, b); }
  static Reg Add32(Reg a, Reg b) { return _mm_add_epi32(a, b); }
  static Reg HalveWords(Reg v) { return _mm_srai_epi16(v, 1); }
  static Reg ReverseWords(Reg v) { return _mm_shuffle_epi8(v, Reverse()); }
  static void StoreGroup(int16_t* out, __m128i r) { _mm_storel_epi64(reinterpret_cast<__m128i*>(out), r); }

  static Reg Set32(int32_t v) { return _mm_set1_epi32(v); }
  static __m128i Interleave2() { return _mm_load_si128(reinterpret_cast<const __m128i*>(kInterleave2.bytes)); }
  static __m128i Interleave3(int j) { return _mm_load_si128(reinterpret_cast<const __m128i*>(kInterleave3[j].bytes)); }
  static void Pairs(const int16_t* v, int32_t* p) {
    const Reg a = Load(v), b = Load(v - 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_unpacklo_epi16(a, b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), _mm_unpackhi_epi16(a, b));
  }
  // The sums of U phases for four inputs, narrowed as NarrowGroup does and
  // written input after input, phase after phase: 4 U outputs.
  template <int U, int Shift>
  static void StorePhases(const Reg (&a)[U], int16_t* out) {
    static_assert(U == 2 || U == 3, "the x2 and x3 routines");
    const __m128i p01 = _mm_packs_epi32(_mm_srai_epi32(a[0], Shift), _mm_srai_epi32(a[1], Shift));
    if constexpr (U == 2) {
      Store(out, _mm_shuffle_epi8(p01, Interleave2()));
    } else {
      const __m128i q2 = _mm_srai_epi32(a[2], Shift);
      const __m128i p22 = _mm_packs_epi32(q2, q2);
      Store(out, _mm_or_si128(_mm_shuffle_epi8(p01, Interleave3(0)), _mm_shuffle_epi8(p22, Interleave3(1))));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8),
                       _mm_or_si128(_mm_shuffle_epi8(p01, Interleave3(2)), _mm_shuffle_epi8(p22, Interleave3(3))));
    }
  }

  // The four totals in the low four words, floor-divided by 2^Shift (an
  // arithmetic shift) and clamped (a saturating pack).
  template <int Shift>
  static __m128i NarrowGroup(const Reg (&a)[4]) {
    const __m128i s = _mm_srai_epi32(_mm_hadd_epi32(_mm_hadd_epi32(a[0], a[1]), _mm_hadd_epi32(a[2], a[3])), Shift);
    return _mm_packs_epi32(s, s);
  }

  // The symmetric 32-tap filter for four outputs: the pair of samples that
  // shares a coefficient is added first (it fits 16 bits), then multiplied;
  // each output's pairs 0-7 and 8-15 in two sets of four exact lanes. Wide
  // sums in 64 bits: the low 32 bits of the logical shift are the quotient.
  template <bool Wide, int Shift>
  static __m128i SymmetricGroup(const int16_t* const* x, const int16_t* coefs) {
    const __m128i c0 = Load(coefs);
    const __m128i c1 = Load(coefs + 8);
    Lanes a[4];
    for (int t = 0; t < 4; ++t) a[t] = PairDot(x[t], c0, c1);
    if constexpr (!Wide) {
      const Reg sums[4] = {_mm_add_epi32(a[0].low, a[0].high), _mm_add_epi32(a[1].low, a[1].high),
                           _mm_add_epi32(a[2].low, a[2].high), _mm_add_epi32(a[3].low, a[3].high)};
      return NarrowGroup<Shift>(sums);
    } else {
      const __m128i q01 = _mm_srli_epi64(Wide2(a[0], a[1]), Shift);
      const __m128i q23 = _mm_srli_epi64(Wide2(a[2], a[3]), Shift);
      const __m128i q =
          _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(q01), _mm_castsi128_ps(q23), _MM_SHUFFLE(2, 0, 2, 0)));
      return _mm_packs_epi32(q, q);
    }
  }

  static __m128i Reverse() { return _mm_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1); }

  struct Lanes {
    __m128i low, high;
  };

  static Lanes PairDot(const int16_t* x, __m128i c0, __m128i c1) {
    const __m128i o0 = ReverseWords(Load(x + 24));
    const __m128i o1 = ReverseWords(Load(x + 16));
    return {_mm_madd_epi16(_mm_add_epi16(Load(x), o0), c0), _mm_madd_epi16(_mm_add_epi16(Load(x + 8), o1), c1)};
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
using W = Width;

#include "resample/kernels_x86.inc"

}  // namespace sse41
VCTOOL_END_TARGET

// The AVX2 row: groups of eight outputs on 256-bit registers.
VCTOOL_BEGIN_TARGET(VCTOOL_AVX2_TARGET)
namespace avx2 {

struct Width {
  using Reg = __m256i;
  static constexpr int kWords = 16;
  static constexpr int kGroup = 8;
  static constexpr int kBatchCycles = 32;

  static Reg Load(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(int16_t* p, Reg v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static void StoreLanes(uint32_t* p, Reg v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
  static Reg Zero() { return _mm256_setzero_si256(); }
  static Reg Single(int32_t v) { return _mm256_setr_epi32(v, 0, 0, 0, 0, 0, 0, 0); }
  static Reg Madd(Reg a, Reg b) { return _mm256_madd_epi16(a, b); }
  static Reg Add32(Reg a, Reg b) { return _mm256_add_epi32(a, b); }
  static Reg HalveWords(Reg v) { return _mm256_srai_epi16(v, 1); }
  // Within each half, then the halves swapped.
  static Reg ReverseWords(Reg v) { return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, Reverse()), 0x4E); }
  static void StoreGroup(int16_t* out, __m128i r) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), r); }

  static Reg Set32(int32_t v) { return _mm256_set1_epi32(v); }
  static __m128i Interleave2() { return _mm_load_si128(reinterpret_cast<const __m128i*>(kInterleave2.bytes)); }
  static __m128i Interleave3(int j) { return _mm_load_si128(reinterpret_cast<const __m128i*>(kInterleave3[j].bytes)); }
  // The unpacks work within each half: the halves of their results are
  // put in order.
  static void Pairs(const int16_t* v, int32_t* p) {
    const Reg a = Load(v), b = Load(v - 1);
    const Reg lo = _mm256_unpacklo_epi16(a, b), hi = _mm256_unpackhi_epi16(a, b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  // The sums of U phases for eight inputs, narrowed as NarrowGroup does and
  // written input after input, phase after phase: 8 U outputs. Each half
  // holds four inputs, and the shuffles work within halves.
  template <int U, int Shift>
  static void StorePhases(const Reg (&a)[U], int16_t* out) {
    static_assert(U == 2 || U == 3, "the x2 and x3 routines");
    const __m256i p01 = _mm256_packs_epi32(_mm256_srai_epi32(a[0], Shift), _mm256_srai_epi32(a[1], Shift));
    if constexpr (U == 2) {
      Store(out, _mm256_shuffle_epi8(p01, Twice(Interleave2())));
    } else {
      const __m256i q2 = _mm256_srai_epi32(a[2], Shift);
      const __m256i p22 = _mm256_packs_epi32(q2, q2);
      const __m256i first = _mm256_or_si256(_mm256_shuffle_epi8(p01, Twice(Interleave3(0))),
                                            _mm256_shuffle_epi8(p22, Twice(Interleave3(1))));
      const __m256i last = _mm256_or_si256(_mm256_shuffle_epi8(p01, Twice(Interleave3(2))),
                                           _mm256_shuffle_epi8(p22, Twice(Interleave3(3))));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(first));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8), _mm256_castsi256_si128(last));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(first, 1));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 20), _mm256_extracti128_si256(last, 1));
    }
  }
  static __m256i Twice(__m128i m) { return _mm256_broadcastsi128_si256(m); }

  // The cycles-in-lanes steps of Kernels::CycleBatch.
  static Reg LoadAligned(const int32_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
  // Eight registers of eight 32-bit lanes transposed: lane e of register l
  // becomes lane l of register e.
  static void TransposeLanes(Reg (&r)[8]) {
    Reg t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
      t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
      t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
      u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
      u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
      u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
      u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
    }
    for (int i = 0; i < 4; ++i) {
      r[i] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
      r[i + 4] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
    }
  }
  // Eight sums narrowed as NarrowGroup does, lane order kept, to out[0..7].
  template <int Shift>
  static void NarrowLanes(Reg a, int16_t* out) {
    const __m256i s = _mm256_srai_epi32(a, Shift);
    const __m256i w = _mm256_permute4x64_epi64(_mm256_packs_epi32(s, s), 0x08);
    _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(w));
  }
  // Eight outputs of eight cycles from rows of a tile (tile[8 i + l]: output
  // i of cycle l) to out[U l + i], by a transpose of 16-bit words.
  template <int U>
  static void StoreTile(const int16_t* tile, int16_t* out) {
    __m128i r[8], a[8], b[8];
    for (int i = 0; i < 8; ++i) r[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(tile + 8 * i));
    for (int i = 0; i < 8; i += 2) {
      a[i] = _mm_unpacklo_epi16(r[i], r[i + 1]);
      a[i + 1] = _mm_unpackhi_epi16(r[i], r[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
      b[i] = _mm_unpacklo_epi32(a[i], a[i + 2]);
      b[i + 1] = _mm_unpackhi_epi32(a[i], a[i + 2]);
      b[i + 2] = _mm_unpacklo_epi32(a[i + 1], a[i + 3]);
      b[i + 3] = _mm_unpackhi_epi32(a[i + 1], a[i + 3]);
    }
    for (int j = 0; j < 4; ++j) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + U * (2 * j)), _mm_unpacklo_epi64(b[j], b[j + 4]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + U * (2 * j + 1)), _mm_unpackhi_epi64(b[j], b[j + 4]));
    }
  }

  // Totals of eight lane sets in one vector, then floor division by 2^Shift
  // (an arithmetic shift) and the clamp (saturating pack). After two
  // horizontal adds each 128-bit half holds one partial total per output:
  // outputs 0-3 from the first four vectors, 4-7 from the rest. (Folding the
  // lanes with blends, one shuffle and one add per step instead measured no
  // faster on the development machine, and slower in the short build.)
  template <int Shift>
  static __m128i NarrowGroup(const Reg (&a)[8]) {
    const __m256i h0123 = _mm256_hadd_epi32(_mm256_hadd_epi32(a[0], a[1]), _mm256_hadd_epi32(a[2], a[3]));
    const __m256i h4567 = _mm256_hadd_epi32(_mm256_hadd_epi32(a[4], a[5]), _mm256_hadd_epi32(a[6], a[7]));
    __m256i s = _mm256_add_epi32(_mm256_permute2x128_si256(h0123, h4567, 0x20),
                                 _mm256_permute2x128_si256(h0123, h4567, 0x31));
    s = _mm256_srai_epi32(s, Shift);
    return _mm_packs_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
  }

  // The symmetric 32-tap filter for eight outputs: the pair of samples that
  // shares a coefficient is added first (it fits 16 bits), then multiplied,
  // eight exact lanes per output. Wide sums in 64 bits: a logical shift
  // leaves the same low 32 bits as an arithmetic one, and the quotient of a
  // sum this filter reaches fits them; the pack clamps.
  template <bool Wide, int Shift>
  static __m128i SymmetricGroup(const int16_t* const* x, const int16_t* coefs) {
    const __m256i c = Load(coefs);
    Reg a[8];
    for (int t = 0; t < 8; ++t) a[t] = PairDot(x[t], c);
    if constexpr (!Wide) {
      return NarrowGroup<Shift>(a);
    } else {
      const __m256i low = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
      const __m256i q0123 = _mm256_permutevar8x32_epi32(_mm256_srli_epi64(Wide4(a[0], a[1], a[2], a[3]), Shift), low);
      const __m256i q4567 = _mm256_permutevar8x32_epi32(_mm256_srli_epi64(Wide4(a[4], a[5], a[6], a[7]), Shift), low);
      return _mm_packs_epi32(_mm256_castsi256_si128(q0123), _mm256_castsi256_si128(q4567));
    }
  }

  static __m256i Reverse() {
    return _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1, 14, 15, 12, 13, 10, 11, 8, 9, 6, 7,
                            4, 5, 2, 3, 0, 1);
  }

  // Eight 32-bit lanes, each exact: the pair sums x[m] + x[31 - m] against
  // the 16 shared coefficients.
  static __m256i PairDot(const int16_t* x, __m256i c) {
    return _mm256_madd_epi16(_mm256_add_epi16(Load(x), ReverseWords(Load(x + 16))), c);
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
using W = Width;

#include "resample/kernels_x86.inc"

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
