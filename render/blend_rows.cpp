/*
 * Blends rows of 4-byte pixels for five operations. Each operation has a plain version and, on x86
 * builds, SSE2 and AVX2 versions that must give the same bytes. The public row functions at the
 * end forward through Active() to one Kernels table of function pointers. That table is picked by
 * SetSimdLevel or, on first use, by the best level the processor supports. The SIMD versions work
 * on whole groups of four or eight pixels and pass the leftover pixels to the next narrower
 * version, ending in the plain one. The destination alpha is left as it was except in CompositeRow
 * and in OpacityRow with withAlpha.
 */
#include "render/blend_rows.h"

#include <atomic>
#include <cstring>

#include "render/layer.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Set only for x86 targets. Every SIMD version and the kSse2 and kAvx2 tables exist only under it,
// so other targets use the plain versions alone.
#define TAV_X86 1
#endif

namespace blend {
namespace {

// ---- plain versions: the reference every other version must equal ----

void CopyColorRowPlain(uint8_t* d, const uint8_t* s, int n) {
    // Only blue, green and red are written; byte 3, the destination alpha, never is. An n of zero
    // or less writes nothing.
    for (int i = 0; i < n; ++i, d += 4, s += 4) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
    }
}

// Source alpha 0 leaves the pixel, 255 copies the colour, and anything between goes through MixBy;
// the destination alpha is kept in all three cases.
void AlphaRowPlain(uint8_t* d, const uint8_t* s, int n) {
    for (int i = 0; i < n; ++i, d += 4, s += 4) {
        int a = s[3];
        if (a == 0) continue;
        if (a == 255) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        } else {
            MixBy(d, s, a);
        }
    }
}

// Four cases. A transparent source leaves d. An opaque source or a transparent destination copies
// all four bytes, alpha included. An opaque destination mixes the colour and keeps alpha 255. Only
// a partial source over a partial destination reaches SourceOver, and the SIMD composites fall
// back here for exactly that case.
inline void CompositePixel(uint8_t* d, const uint8_t* s) {
    const int sa = s[3];
    if (sa == 0) return;
    if (sa == 255 || d[3] == 0) {
        std::memcpy(d, s, 4);
    } else if (d[3] == 255) {
        MixBy(d, s, sa);
    } else {
        SourceOver(d, s, sa);
    }
}

void CompositeRowPlain(uint8_t* d, const uint8_t* s, int n) {
    for (int i = 0; i < n; ++i, d += 4, s += 4) CompositePixel(d, s);
}

void AlphaOpacityRowPlain(uint8_t* d, const uint8_t* s, int n, int o) {
    // The source alpha is first weighed by the opacity through row o, e.g. o 128 and alpha 255
    // give floor(128 * 255 / 255) = 128; the pixel then follows AlphaRowPlain's three cases with
    // that weight.
    const uint8_t* to = MultiplyTable255[o];
    for (int i = 0; i < n; ++i, d += 4, s += 4) {
        int a = to[s[3]];
        if (a == 0) continue;
        if (a == 255) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        } else {
            MixBy(d, s, a);
        }
    }
}

void OpacityRowPlain(uint8_t* d, const uint8_t* s, int n, int o, bool withAlpha) {
    const uint8_t* ta = MultiplyTable255[o];
    const uint8_t* tb = MultiplyTable255[255 - o];
    int bytes = withAlpha ? 4 : 3;
    for (int i = 0; i < n; ++i, d += 4, s += 4) {
        // The two floors add up to at most 255, so the uint8_t cast cannot wrap; with bytes at 3
        // the destination alpha is not touched.
        for (int c = 0; c < bytes; ++c) d[c] = static_cast<uint8_t>(ta[s[c]] + tb[d[c]]);
    }
}

#ifdef TAV_X86

// ---- SSE2: four pixels at a time ----

// floor(x / 255) for x up to 255 × 255, as ((x + 1) * 257) >> 16 (the same
// as (x + 1 + (x >> 8)) >> 8).
inline __m128i Div255(__m128i x) {
    // _mm_mulhi_epu16 keeps the top 16 bits of the 32-bit product, which is the >> 16, and x + 1
    // (at most 65026) fits an unsigned word. Worked: x = 255 gives 256 * 257 = 65792, >> 16 is 1;
    // x = 254 gives 65535, >> 16 is 0; x = 65025 gives 255.
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_set1_epi16(257));
}
// T[a][s] + T[255 - a][d] on 16-bit lanes.
inline __m128i Mix(__m128i s, __m128i d, __m128i a) {
    // For words 0 to 255, XOR with 255 equals 255 - a. Each product fits a word, and the two
    // quotients add up to at most 255, so the later saturating pack never clips.
    __m128i ia = _mm_xor_si128(a, _mm_set1_epi16(255));
    return _mm_add_epi16(Div255(_mm_mullo_epi16(s, a)), Div255(_mm_mullo_epi16(d, ia)));
}
// Each pixel's alpha word copied into its four lanes.
inline __m128i SpreadAlpha(__m128i px16) {
    // After widening, each 64-bit half holds one pixel as blue, green, red, alpha; selector 0xFF
    // picks word 3 for all four places. The alpha lane gets it too, but KeepAlpha discards that
    // lane's result.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, 0xFF), 0xFF);
}
inline __m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
inline bool AllEqual32(__m128i a, __m128i b) {
    // True only when all four 32-bit lanes match; each lane's compare sets four mask bits, sixteen
    // in all.
    return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xFFFF;
}
// Colour from c, alpha from d.
inline __m128i KeepAlpha(__m128i c, __m128i d, __m128i amask) {
    // With an all-zero mask this returns c unchanged, which is how OpacityRowSse2 writes the alpha
    // as well.
    return _mm_or_si128(_mm_andnot_si128(amask, c), _mm_and_si128(d, amask));
}

void CopyColorRowSse2(uint8_t* d, const uint8_t* s, int n) {
    const __m128i amask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    // Each 16-byte store takes colour from s and writes d's own alpha back.
    for (; i + 4 <= n; i += 4) Store(d + 4 * i, KeepAlpha(Load(s + 4 * i), Load(d + 4 * i), amask));
    // The leftover zero to three pixels go to the plain version.
    CopyColorRowPlain(d + 4 * i, s + 4 * i, n - i);
}

void AlphaRowSse2(uint8_t* d, const uint8_t* s, int n) {
    const __m128i amask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i sv = Load(s + 4 * i);
        __m128i sa = _mm_and_si128(sv, amask);
        // All four alphas zero: the group is left as it is.
        if (AllEqual32(sa, zero)) continue;
        __m128i dv = Load(d + 4 * i);
        __m128i c = sv;
        // Any group that is not all opaque is mixed as a whole. Mix with alpha 0 returns d and
        // with 255 returns s, so such pixels inside a mixed group still match the plain version.
        if (!AllEqual32(sa, amask)) {
            // Widening against zero puts pixels 0 and 1 in the low half and 2 and 3 in the high
            // half; the pack restores that order.
            __m128i slo = _mm_unpacklo_epi8(sv, zero), shi = _mm_unpackhi_epi8(sv, zero);
            __m128i dlo = _mm_unpacklo_epi8(dv, zero), dhi = _mm_unpackhi_epi8(dv, zero);
            c = _mm_packus_epi16(Mix(slo, dlo, SpreadAlpha(slo)), Mix(shi, dhi, SpreadAlpha(shi)));
        }
        Store(d + 4 * i, KeepAlpha(c, dv, amask));
    }
    AlphaRowPlain(d + 4 * i, s + 4 * i, n - i);
}

// Four pixels of the composite. Over an
// opaque destination the composite is the alpha blend (a transparent source
// mixes to the destination, an opaque one to itself, the alpha stays 255);
// a source pixel over a transparent destination, or an opaque one, is
// copied. False, with nothing written, when a pixel lays a partly
// transparent source over a partly transparent destination.
inline bool Composite4(uint8_t* d, __m128i sv) {
    const __m128i amask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    const __m128i sa = _mm_and_si128(sv, amask);
    const __m128i sa0 = _mm_cmpeq_epi32(sa, zero);
    if (_mm_movemask_epi8(sa0) == 0xFFFF) return true;  // nothing to lay
    const __m128i dv = Load(d);
    const __m128i da = _mm_and_si128(dv, amask);
    const __m128i sa255 = _mm_cmpeq_epi32(sa, amask);
    const __m128i da0 = _mm_cmpeq_epi32(da, zero), da255 = _mm_cmpeq_epi32(da, amask);
    const __m128i plain = _mm_or_si128(_mm_or_si128(sa0, sa255), _mm_or_si128(da0, da255));
    // One pixel that fits none of the plain cases sends the whole group back to the caller;
    // nothing has been stored yet, so d is untouched.
    if (_mm_movemask_epi8(plain) != 0xFFFF) return false;
    const __m128i slo = _mm_unpacklo_epi8(sv, zero), shi = _mm_unpackhi_epi8(sv, zero);
    const __m128i dlo = _mm_unpacklo_epi8(dv, zero), dhi = _mm_unpackhi_epi8(dv, zero);
    const __m128i mixed = KeepAlpha(
        _mm_packus_epi16(Mix(slo, dlo, SpreadAlpha(slo)), Mix(shi, dhi, SpreadAlpha(shi))), dv,
        amask);
    // copy picks whole source pixels where the source is not transparent and is either opaque or
    // over a transparent destination. Source alpha 0 over destination alpha 0 stays in mixed,
    // which gives back d, as CompositePixel's early return does.
    const __m128i copy = _mm_andnot_si128(sa0, _mm_or_si128(da0, sa255));
    Store(d, _mm_or_si128(_mm_and_si128(copy, sv), _mm_andnot_si128(copy, mixed)));
    return true;
}

void CompositeRowSse2(uint8_t* d, const uint8_t* s, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        // A refused group is redone pixel by pixel, where SourceOver is available.
        if (!Composite4(d + 4 * i, Load(s + 4 * i))) CompositeRowPlain(d + 4 * i, s + 4 * i, 4);
    }
    if (i == n) return;
    // The last one to three pixels through a four-pixel copy: the source's
    // missing pixels are transparent and leave the copy's as they are.
    uint8_t sTail[16] = {}, dTail[16] = {};
    const size_t bytes = static_cast<size_t>(n - i) * 4;
    std::memcpy(sTail, s + 4 * i, bytes);
    std::memcpy(dTail, d + 4 * i, bytes);
    if (!Composite4(dTail, Load(sTail))) CompositeRowPlain(dTail, sTail, n - i);
    // Only the real n - i pixels are copied back, so nothing past the row end is written.
    std::memcpy(d + 4 * i, dTail, bytes);
}

void AlphaOpacityRowSse2(uint8_t* d, const uint8_t* s, int n, int o) {
    const __m128i amask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    const __m128i ov = _mm_set1_epi16(static_cast<int16_t>(o));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i sv = Load(s + 4 * i);
        if (AllEqual32(_mm_and_si128(sv, amask), zero)) continue;
        __m128i dv = Load(d + 4 * i);
        __m128i slo = _mm_unpacklo_epi8(sv, zero), shi = _mm_unpackhi_epi8(sv, zero);
        __m128i dlo = _mm_unpacklo_epi8(dv, zero), dhi = _mm_unpackhi_epi8(dv, zero);
        // Div255(alpha * o) equals the plain version's T[o][sa]. Worked: alpha 200, o 100 gives
        // floor(20000 / 255) = 78.
        __m128i alo = Div255(_mm_mullo_epi16(SpreadAlpha(slo), ov));
        __m128i ahi = Div255(_mm_mullo_epi16(SpreadAlpha(shi), ov));
        __m128i c = _mm_packus_epi16(Mix(slo, dlo, alo), Mix(shi, dhi, ahi));
        Store(d + 4 * i, KeepAlpha(c, dv, amask));
    }
    AlphaOpacityRowPlain(d + 4 * i, s + 4 * i, n - i, o);
}

void OpacityRowSse2(uint8_t* d, const uint8_t* s, int n, int o, bool withAlpha) {
    // With withAlpha the mask is zero, so KeepAlpha takes nothing from d and all four mixed bytes
    // are stored. Otherwise the alpha byte comes back from d.
    const __m128i amask = _mm_set1_epi32(withAlpha ? 0 : static_cast<int>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    const __m128i ov = _mm_set1_epi16(static_cast<int16_t>(o));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i sv = Load(s + 4 * i), dv = Load(d + 4 * i);
        __m128i lo = Mix(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero), ov);
        __m128i hi = Mix(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero), ov);
        Store(d + 4 * i, KeepAlpha(_mm_packus_epi16(lo, hi), dv, amask));
    }
    OpacityRowPlain(d + 4 * i, s + 4 * i, n - i, o, withAlpha);
}

// ---- AVX2: eight pixels at a time, the same steps on 256-bit registers ----

#define TAV_AVX2 __attribute__((target("avx2")))

// The target attribute lets these functions use AVX2 while the rest of the file is built without
// it. They run only through kAvx2, which SetSimdLevel installs only when SupportedSimdLevel
// reports AVX2.
TAV_AVX2 inline __m256i Div255x(__m256i x) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_set1_epi16(257));
}
TAV_AVX2 inline __m256i Mixx(__m256i s, __m256i d, __m256i a) {
    __m256i ia = _mm256_xor_si256(a, _mm256_set1_epi16(255));
    return _mm256_add_epi16(Div255x(_mm256_mullo_epi16(s, a)), Div255x(_mm256_mullo_epi16(d, ia)));
}
TAV_AVX2 inline __m256i SpreadAlphax(__m256i px16) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px16, 0xFF), 0xFF);
}
TAV_AVX2 inline __m256i Loadx(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
TAV_AVX2 inline void Storex(uint8_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
TAV_AVX2 inline bool AllEqual32x(__m256i a, __m256i b) {
    // The 32-bit movemask is read as a signed int, so all bits set is -1.
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, b)) == -1;
}
TAV_AVX2 inline __m256i KeepAlphax(__m256i c, __m256i d, __m256i amask) {
    return _mm256_or_si256(_mm256_andnot_si256(amask, c), _mm256_and_si256(d, amask));
}

TAV_AVX2 void CopyColorRowAvx2(uint8_t* d, const uint8_t* s, int n) {
    const __m256i amask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8)
        Storex(d + 4 * i, KeepAlphax(Loadx(s + 4 * i), Loadx(d + 4 * i), amask));
    // The leftover zero to seven pixels go to the SSE2 version, which does four more if it can and
    // passes the rest to the plain one.
    CopyColorRowSse2(d + 4 * i, s + 4 * i, n - i);
}

// A mask of the first `count` of eight pixels.
TAV_AVX2 inline __m256i DoneLanes(int count) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // A lane is set when count exceeds its index, so count 3 sets lanes 0 to 2. The callers pass 1
    // to 7.
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), lane);
}

// Eight pixels mixed by their own alpha; colour only.
TAV_AVX2 inline __m256i MixByAlphax(__m256i sv, __m256i dv) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i slo = _mm256_unpacklo_epi8(sv, zero), shi = _mm256_unpackhi_epi8(sv, zero);
    __m256i dlo = _mm256_unpacklo_epi8(dv, zero), dhi = _mm256_unpackhi_epi8(dv, zero);
    // Unpack and pack work inside each 128-bit half: pixels 0, 1, 4 and 5 go to slo, 2, 3, 6 and 7
    // to shi, and the pack restores their order.
    return _mm256_packus_epi16(Mixx(slo, dlo, SpreadAlphax(slo)),
                               Mixx(shi, dhi, SpreadAlphax(shi)));
}

TAV_AVX2 void AlphaRowAvx2(uint8_t* d, const uint8_t* s, int n) {
    const __m256i amask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    // Sixteen pixels a step; runs of transparent or opaque pixels take the
    // short ways.
    for (; i + 16 <= n; i += 16) {
        __m256i s0 = Loadx(s + 4 * i), s1 = Loadx(s + 4 * i + 32);
        // Zero when no alpha bit of the sixteen pixels is set, i.e. all are transparent.
        if (_mm256_testz_si256(_mm256_or_si256(s0, s1), amask)) continue;
        __m256i d0 = Loadx(d + 4 * i), d1 = Loadx(d + 4 * i + 32);
        // testc is true when every alpha bit is set in s0 & s1, i.e. all sixteen alphas are 255;
        // then only the colour is copied.
        if (_mm256_testc_si256(_mm256_and_si256(s0, s1), amask)) {
            Storex(d + 4 * i, KeepAlphax(s0, d0, amask));
            Storex(d + 4 * i + 32, KeepAlphax(s1, d1, amask));
            continue;
        }
        Storex(d + 4 * i, KeepAlphax(MixByAlphax(s0, d0), d0, amask));
        Storex(d + 4 * i + 32, KeepAlphax(MixByAlphax(s1, d1), d1, amask));
    }
    // The last one to fifteen pixels: eight at a time, then a window of the
    // row's last eight pixels (there are at least eight) whose leading
    // pixels, done already, get a transparent source, which leaves them.
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = Loadx(s + 4 * i);
        if (_mm256_testz_si256(sv, amask)) continue;
        const __m256i dv = Loadx(d + 4 * i);
        Storex(d + 4 * i, KeepAlphax(MixByAlphax(sv, dv), dv, amask));
    }
    if (i == n) return;
    // Below eight pixels no window fits in the row, and i is still 0, so SSE2 takes the whole row.
    if (n < 8) return AlphaRowSse2(d + 4 * i, s + 4 * i, n - i);
    const int w = n - 8;
    // Worked: n = 21 leaves i = 16, so w = 13. DoneLanes(3) zeroes source pixels 13 to 15, and
    // only pixels 16 to 20 change.
    const __m256i sv = _mm256_andnot_si256(DoneLanes(i - w), Loadx(s + 4 * w));
    if (_mm256_testz_si256(sv, amask)) return;
    const __m256i dv = Loadx(d + 4 * w);
    Storex(d + 4 * w, KeepAlphax(MixByAlphax(sv, dv), dv, amask));
}

// The same test as Composite4 on eight pixels, but d is passed in and the result goes to out; on
// false, out is not written.
TAV_AVX2 inline bool Composite8(__m256i sv, __m256i dv, __m256i* out) {
    const __m256i amask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sa = _mm256_and_si256(sv, amask), da = _mm256_and_si256(dv, amask);
    const __m256i sa0 = _mm256_cmpeq_epi32(sa, zero), sa255 = _mm256_cmpeq_epi32(sa, amask);
    const __m256i da0 = _mm256_cmpeq_epi32(da, zero), da255 = _mm256_cmpeq_epi32(da, amask);
    const __m256i plain = _mm256_or_si256(_mm256_or_si256(sa0, sa255), _mm256_or_si256(da0, da255));
    if (_mm256_movemask_epi8(plain) != -1) return false;
    const __m256i mixed = KeepAlphax(MixByAlphax(sv, dv), dv, amask);
    // blendv takes the whole source pixel where copy is set and mixed elsewhere.
    const __m256i copy = _mm256_andnot_si256(sa0, _mm256_or_si256(da0, sa255));
    *out = _mm256_blendv_epi8(mixed, sv, copy);
    return true;
}

TAV_AVX2 void CompositeRowAvx2(uint8_t* d, const uint8_t* s, int n) {
    const __m256i amask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    __m256i out;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = Loadx(s + 4 * i);
        if (_mm256_testz_si256(sv, amask)) continue;  // nothing to lay
        if (Composite8(sv, Loadx(d + 4 * i), &out)) {
            Storex(d + 4 * i, out);
        } else {
            // A group with a partial source over a partial destination is redone by the plain
            // kernel.
            CompositeRowPlain(d + 4 * i, s + 4 * i, 8);
        }
    }
    if (i == n) return;
    if (n < 8) return CompositeRowSse2(d + 4 * i, s + 4 * i, n - i);
    // The row's last eight pixels, the leading ones (done) with a
    // transparent source.
    const int w = n - 8;
    const __m256i sv = _mm256_andnot_si256(DoneLanes(i - w), Loadx(s + 4 * w));
    if (_mm256_testz_si256(sv, amask)) return;
    if (Composite8(sv, Loadx(d + 4 * w), &out)) {
        Storex(d + 4 * w, out);
    } else {
        // On refusal only pixels i to n - 1 are redone, so the window's earlier pixels are not
        // composited twice.
        CompositeRowPlain(d + 4 * i, s + 4 * i, n - i);
    }
}

TAV_AVX2 void AlphaOpacityRowAvx2(uint8_t* d, const uint8_t* s, int n, int o) {
    const __m256i amask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ov = _mm256_set1_epi16(static_cast<int16_t>(o));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i sv = Loadx(s + 4 * i);
        if (AllEqual32x(_mm256_and_si256(sv, amask), zero)) continue;
        __m256i dv = Loadx(d + 4 * i);
        __m256i slo = _mm256_unpacklo_epi8(sv, zero), shi = _mm256_unpackhi_epi8(sv, zero);
        __m256i dlo = _mm256_unpacklo_epi8(dv, zero), dhi = _mm256_unpackhi_epi8(dv, zero);
        __m256i alo = Div255x(_mm256_mullo_epi16(SpreadAlphax(slo), ov));
        __m256i ahi = Div255x(_mm256_mullo_epi16(SpreadAlphax(shi), ov));
        __m256i c = _mm256_packus_epi16(Mixx(slo, dlo, alo), Mixx(shi, dhi, ahi));
        Storex(d + 4 * i, KeepAlphax(c, dv, amask));
    }
    // Leftover zero to seven pixels continue in the SSE2 version.
    AlphaOpacityRowSse2(d + 4 * i, s + 4 * i, n - i, o);
}

TAV_AVX2 void OpacityRowAvx2(uint8_t* d, const uint8_t* s, int n, int o, bool withAlpha) {
    const __m256i amask = _mm256_set1_epi32(withAlpha ? 0 : static_cast<int>(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ov = _mm256_set1_epi16(static_cast<int16_t>(o));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i sv = Loadx(s + 4 * i), dv = Loadx(d + 4 * i);
        __m256i lo = Mixx(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero), ov);
        __m256i hi = Mixx(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero), ov);
        Storex(d + 4 * i, KeepAlphax(_mm256_packus_epi16(lo, hi), dv, amask));
    }
    OpacityRowSse2(d + 4 * i, s + 4 * i, n - i, o, withAlpha);
}

#endif  // TAV_X86

// One entry per public row operation. Active hands out a whole table, so all five operations
// change level together.
struct Kernels {
    void (*copyColor)(uint8_t*, const uint8_t*, int);
    void (*alpha)(uint8_t*, const uint8_t*, int);
    void (*composite)(uint8_t*, const uint8_t*, int);
    void (*alphaOpacity)(uint8_t*, const uint8_t*, int, int);
    void (*opacity)(uint8_t*, const uint8_t*, int, int, bool);
};

const Kernels kPlain = {CopyColorRowPlain, AlphaRowPlain, CompositeRowPlain, AlphaOpacityRowPlain,
                        OpacityRowPlain};
#ifdef TAV_X86
const Kernels kSse2 = {CopyColorRowSse2, AlphaRowSse2, CompositeRowSse2, AlphaOpacityRowSse2,
                       OpacityRowSse2};
const Kernels kAvx2 = {CopyColorRowAvx2, AlphaRowAvx2, CompositeRowAvx2, AlphaOpacityRowAvx2,
                       OpacityRowAvx2};
#endif

// The plain table serves kPlain and, on non-x86 builds, every level; the void cast marks level as
// used there.
const Kernels& KernelsFor(SimdLevel level) {
#ifdef TAV_X86
    if (level == SimdLevel::kAvx2) return kAvx2;
    if (level == SimdLevel::kSse2) return kSse2;
#endif
    (void)level;
    return kPlain;
}

// Null until the first row call or SetSimdLevel. g_level holds the matching enum value as an int.
std::atomic<const Kernels*> g_active{nullptr};
std::atomic<int> g_level{0};

const Kernels& Active() {
    // The first caller finding no table installs the supported level and loads again. SetSimdLevel
    // stores g_level before its release store of g_active, so whoever acquires the pointer also
    // sees the level.
    const Kernels* k = g_active.load(std::memory_order_acquire);
    if (!k) {
        SetSimdLevel(SupportedSimdLevel());
        k = g_active.load(std::memory_order_acquire);
    }
    return *k;
}

}  // namespace

SimdLevel SupportedSimdLevel() {
#ifdef TAV_X86
    // __builtin_cpu_init prepares the data __builtin_cpu_supports reads. On x86 builds the answer
    // is kAvx2 when the processor reports it and kSse2 otherwise.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return SimdLevel::kAvx2;
    return SimdLevel::kSse2;
#else
    return SimdLevel::kPlain;
#endif
}

SimdLevel ActiveSimdLevel() {
    // Active() runs first so that, before any row call, the level is installed instead of reading
    // the initial 0.
    Active();
    return static_cast<SimdLevel>(g_level.load());
}

SimdLevel SetSimdLevel(SimdLevel level) {
    // The enum values order the levels, so a request above the supported one is lowered to it:
    // kAvx2 without AVX2 becomes kSse2, while kPlain is kept as asked.
    if (static_cast<int>(level) > static_cast<int>(SupportedSimdLevel()))
        level = SupportedSimdLevel();
    g_level.store(static_cast<int>(level));
    g_active.store(&KernelsFor(level), std::memory_order_release);
    return level;
}

void CopyColorRow(uint8_t* d, const uint8_t* s, int n) {
    // Each public call looks up the active table and forwards its arguments unchanged.
    Active().copyColor(d, s, n);
}
void AlphaRow(uint8_t* d, const uint8_t* s, int n) {
    Active().alpha(d, s, n);
}
void CompositeRow(uint8_t* d, const uint8_t* s, int n) {
    Active().composite(d, s, n);
}
void AlphaOpacityRow(uint8_t* d, const uint8_t* s, int n, int opacity) {
    Active().alphaOpacity(d, s, n, opacity);
}
void OpacityRow(uint8_t* d, const uint8_t* s, int n, int opacity, bool withAlpha) {
    Active().opacity(d, s, n, opacity, withAlpha);
}

}  // namespace blend
