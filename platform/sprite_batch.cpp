/*
 * Software sprite renderer. SpriteBatch records draws between Begin and End, may sort them by
 * depth, then rasterises each onto a target texture inside a clip rectangle. An unrotated,
 * unscaled sprite at a whole-pixel place goes straight to BlendRow, one source row per target row.
 * Any other sprite goes through DrawTransformed, which maps each target pixel centre back into the
 * source, samples it with point or bilinear filtering into a scratch row, and hands that row to
 * BlendRow. BlendRow applies the tint and a Normal or Additive blend with AVX2, SSE2 and scalar
 * code that round alike. Pixels are 32-bit, alpha in the top byte.
 */
#include "platform/sprite_batch.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define TAV_AVX2_ROWS 1
#endif

namespace plat {

namespace {

// A white tint leaves texels unchanged, and the row code tests for it to skip the multiply.
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// round(x / 255) for 0 ≤ x ≤ 255 × 255.
inline uint32_t Div255(uint32_t x) {
    // For x = 255 × 255 = 65025: 65153 >> 8 = 254, then (65153 + 254) >> 8 = 255.
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline uint32_t Channel(uint32_t c, int shift) {
    return (c >> shift) & 0xFFu;
}

inline uint32_t Tint(uint32_t t, uint32_t c) {
    if (c == kWhite) return t;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= Div255(Channel(t, shift) * Channel(c, shift)) << shift;
    return out;
}

inline uint32_t BlendNormal(uint32_t s, uint32_t d) {
    uint32_t a = s >> 24, ia = 255 - a;
    // The result keeps the source alpha rather than combining it with the destination's; only the
    // colour channels are mixed.
    uint32_t out = a << 24;
    for (int shift = 0; shift < 24; shift += 8)
        out |= Div255(Channel(s, shift) * a + Channel(d, shift) * ia) << shift;
    return out;
}

inline uint32_t BlendAdditive(uint32_t s, uint32_t d) {
    uint32_t a = s >> 24;
    uint32_t out = a << 24;
    for (int shift = 0; shift < 24; shift += 8)
        out |= std::min<uint32_t>(255, Channel(d, shift) + Div255(Channel(s, shift) * a)) << shift;
    return out;
}

template <BlendMode kBlend>
inline uint32_t Blend(uint32_t s, uint32_t d) {
    // kBlend is a template constant, so this choice costs nothing per pixel.
    return kBlend == BlendMode::Normal ? BlendNormal(s, d) : BlendAdditive(s, d);
}

#if defined(__SSE2__)
// Four pixels at a time: channels widened to 16 bits, two pixels per register.
// round(x / 255) as ((x + 128) * 257) >> 16, which equals the scalar
// Div255 for every x up to 255 × 255.
inline __m128i Div255x8(__m128i x) {
    // x + 128 is at most 65153 and fits an unsigned 16-bit lane, and mulhi_epu16 keeps the top
    // half of its product with 257.
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

inline __m128i BroadcastAlpha(__m128i v) {
    // 0xFF copies lane 3 to lanes 0-3 and lane 7 to lanes 4-7: each pixel's alpha fills its four
    // lanes.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
}

template <BlendMode kBlend>
inline __m128i BlendHalf(__m128i s, __m128i d, __m128i tint, bool tinted) {
    // The tint goes first, so the alpha used for blending is the tinted one, as in the scalar Tint
    // then Blend.
    if (tinted) s = Div255x8(_mm_mullo_epi16(s, tint));
    __m128i a = BroadcastAlpha(s);
    __m128i out;
    if (kBlend == BlendMode::Normal) {
        __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
        // s × a + d × (255 − a) is at most 255 × 255, so mullo's low 16 bits hold the exact
        // products and their sum.
        out = Div255x8(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, ia)));
    } else {
        out = _mm_add_epi16(d, Div255x8(_mm_mullo_epi16(s, a)));  // packing saturates at 255
    }
    // The alpha lanes take the source alpha.
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    // _mm_set_epi16 lists the highest lane first, so lanes 3 and 7, the alpha lanes, are the
    // selected ones.
    return _mm_or_si128(_mm_andnot_si128(alphaLanes, out), _mm_and_si128(alphaLanes, a));
}
#endif

#if defined(TAV_AVX2_ROWS)
// The same arithmetic on eight pixels at a time where the processor has AVX2.
#define TAV_AVX2 __attribute__((target("avx2"), always_inline)) inline
TAV_AVX2 __m256i Div255x16(__m256i x) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

template <BlendMode kBlend>
TAV_AVX2 __m256i BlendHalf16(__m256i s, __m256i d, __m256i tint, bool tinted) {
    if (tinted) s = Div255x16(_mm256_mullo_epi16(s, tint));
    // The shuffles work within each 128-bit half, so each group of four lanes gets its own pixel's
    // alpha.
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
    __m256i out;
    if (kBlend == BlendMode::Normal) {
        const __m256i ia = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
        out = Div255x16(_mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(d, ia)));
    } else {
        out = _mm256_add_epi16(d, Div255x16(_mm256_mullo_epi16(s, a)));
    }
    const __m256i alphaLanes = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
    return _mm256_or_si256(_mm256_andnot_si256(alphaLanes, out), _mm256_and_si256(alphaLanes, a));
}

// Blends the leading multiple of eight pixels; returns how many.
template <BlendMode kBlend>
__attribute__((target("avx2"))) int BlendRowAvx2(uint32_t* d, const uint32_t* s, int n,
                                                 uint32_t tint) {
    const bool tinted = tint != kWhite;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    // The tint's four channels widened to 16 bits, repeated for each pixel of a half register.
    const __m256i tint16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(tint)), zero);
    // A white tint with an opacity (a fade, a picture shown half through):
    // an opaque texel's tinted alpha is the opacity itself and its colour
    // stays, so opaque groups mix by one weight for all pixels.
    const bool opacityOnly =
        kBlend == BlendMode::Normal && tinted && (tint & 0x00FFFFFFu) == 0x00FFFFFFu;
    const uint32_t opacity = tint >> 24;
    const __m256i weight = _mm256_set1_epi16(static_cast<int16_t>(opacity));
    const __m256i inverse = _mm256_set1_epi16(static_cast<int16_t>(255 - opacity));
    const __m256i opacityAlpha = _mm256_set1_epi32(static_cast<int>(opacity << 24));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i sa = _mm256_and_si256(sv, alphaMask);
        // A movemask of -1 sets all 32 bits: every one of the eight alphas equals 255.
        const bool opaque = _mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, alphaMask)) == -1;
        // An opaque, untinted Normal blend yields the source itself, so the group is copied.
        if (kBlend == BlendMode::Normal && !tinted && opaque) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), sv);
            continue;
        }
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        if (opacityOnly && opaque) {
            const __m256i lo = Div255x16(
                _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(sv, zero), weight),
                                 _mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), inverse)));
            const __m256i hi = Div255x16(
                _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(sv, zero), weight),
                                 _mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), inverse)));
            // Packing narrows back to bytes, and the alpha byte is replaced by the opacity.
            const __m256i colour = _mm256_andnot_si256(alphaMask, _mm256_packus_epi16(lo, hi));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                                _mm256_or_si256(colour, opacityAlpha));
            continue;
        }
        // With all eight alphas 0 every mode and tint leaves the colour and zeroes the alpha, so
        // the blend is skipped.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, zero)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                                _mm256_andnot_si256(alphaMask, dv));
            continue;
        }
        // Unpacking and packus both work per 128-bit half, so each pixel returns to its own slot.
        const __m256i lo = BlendHalf16<kBlend>(_mm256_unpacklo_epi8(sv, zero),
                                               _mm256_unpacklo_epi8(dv, zero), tint16, tinted);
        const __m256i hi = BlendHalf16<kBlend>(_mm256_unpackhi_epi8(sv, zero),
                                               _mm256_unpackhi_epi8(dv, zero), tint16, tinted);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

bool HasAvx2() {
    // The CPU check runs once, on the first call; later calls read the cached result.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// One row of an unrotated, unscaled sprite at a whole-pixel place.
template <BlendMode kBlend>
void BlendRow(uint32_t* d, const uint32_t* s, int n, uint32_t tint) {
    int i = 0;
#if defined(TAV_AVX2_ROWS)
    // AVX2 takes the multiples of eight, SSE2 the next multiples of four, and the scalar loop the
    // rest: n = 15 splits into 8, 4 and 3.
    if (HasAvx2()) i = BlendRowAvx2<kBlend>(d, s, n, tint);
#endif
#if defined(__SSE2__)
    const bool tinted = tint != kWhite;
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i tint16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(tint)), zero);
    for (; i + 4 <= n; i += 4) {
        __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i sa = _mm_and_si128(sv, alphaMask);
        if (kBlend == BlendMode::Normal && !tinted &&
            _mm_movemask_epi8(_mm_cmpeq_epi32(sa, alphaMask)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);  // opaque: a copy
            continue;
        }
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, zero)) == 0xFFFF) {
            // Transparent: the colour stays, the alpha becomes 0.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_andnot_si128(alphaMask, dv));
            continue;
        }
        __m128i lo = BlendHalf<kBlend>(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero),
                                       tint16, tinted);
        __m128i hi = BlendHalf<kBlend>(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero),
                                       tint16, tinted);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
#endif
    // The scalar tail applies the same tint and blend as the vector paths, one pixel at a time.
    for (; i < n; ++i) d[i] = Blend<kBlend>(Tint(s[i], tint), d[i]);
}

// Texel index folded into 0..size-1 by the address mode.
inline int Address(int64_t i, int size, SamplerState::Address mode) {
    // With size 4 and i = −1, Clamp gives 0, Wrap gives 3 and Mirror gives 0. With i = 4, Mirror
    // gives 3, so the edge texel repeats at each turn.
    if (i >= 0 && i < size) return static_cast<int>(i);
    switch (mode) {
        case SamplerState::Address::Clamp:
            return i < 0 ? 0 : size - 1;
        case SamplerState::Address::Wrap: {
            int64_t m = i % size;
            return static_cast<int>(m < 0 ? m + size : m);
        }
        case SamplerState::Address::Mirror:
        default: {
            int64_t period = 2 * int64_t{size};
            int64_t m = i % period;
            if (m < 0) m += period;
            return static_cast<int>(m < size ? m : period - 1 - m);
        }
    }
}

// Texture coordinates in 32.32 fixed point while walking a row.
constexpr int kFracBits = 32;
// kOne is one texel: the upper 32 bits are the texel index, the lower 32 its fraction.
constexpr int64_t kOne = int64_t{1} << kFracBits;

// Linear interpolation of two texels, weight w of b in 1/256 (0..256).
[[maybe_unused]] inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t iw = 256 - w;
    // The channels at bytes 0 and 2 each sit in their own 16-bit half, and each sum is at most 255
    // × 256 + 128, so no carry crosses halves. ag is masked rather than shifted, which keeps
    // exactly its result shifted back into place. For a = 0, b = 255 and w = 128 a channel gives
    // (255 × 128 + 128) >> 8 = 128.
    const uint32_t rb = (((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w + 0x00800080u) >> 8);
    const uint32_t ag =
        (((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w + 0x00800080u);
    return (rb & 0x00FF00FFu) | (ag & 0xFF00FF00u);
}

// Four texels mixed along the rows by wx, then between the rows by wy.
inline uint32_t Bilinear(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t wx,
                         uint32_t wy) {
#if defined(__SSE2__)
    // The same arithmetic as Lerp, four channels and two texels per register.
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    const auto weights = [](uint32_t w) {
        const short a = static_cast<short>(256 - w), b = static_cast<short>(w);
        // _mm_set_epi16 lists the highest lane first, so lanes 0-3 get 256 − w and lanes 4-7 get
        // w.
        return _mm_set_epi16(b, b, b, b, a, a, a, a);
    };
    const auto mix = [&](__m128i pair, __m128i w) {  // lanes 0-3 × w0 + lanes 4-7 × w1
        __m128i p = _mm_mullo_epi16(pair, w);
        // Shifting by eight bytes adds the second texel's lanes onto the first's; the sum is at
        // most 255 × 256 + 128, inside an unsigned 16-bit lane, and the lane shift is logical.
        p = _mm_add_epi16(p, _mm_srli_si128(p, 8));
        return _mm_srli_epi16(_mm_add_epi16(p, half), 8);
    };
    const __m128i wxv = weights(wx);
    const __m128i top = mix(
        _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(t10), static_cast<int>(t00)), zero),
        wxv);
    const __m128i bottom = mix(
        _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(t11), static_cast<int>(t01)), zero),
        wxv);
    // The top row's result sits in lanes 0-3 and the bottom row's in lanes 4-7, mixed by wy the
    // same way.
    const __m128i out = mix(_mm_unpacklo_epi64(top, bottom), weights(wy));
    // Packing puts lanes 0-3 into the low four bytes, which hold the result pixel.
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(out, zero)));
#else
    return Lerp(Lerp(t00, t10, wx), Lerp(t01, t11, wx), wy);
#endif
}

// A texture as the sampler reads it.
struct TexelSource {
    const uint32_t* pixels;
    int width, height;
    SamplerState sampler;
    const uint32_t* Row(int y) const { return pixels + static_cast<size_t>(y) * width; }
};

// Reads the texture at (u, v), texel units in 32.32 fixed point.
__attribute__((always_inline)) inline uint32_t Sample(const TexelSource& tex, int64_t u,
                                                      int64_t v) {
    const int w = tex.width, h = tex.height;
    const SamplerState::Address mode = tex.sampler.address;
    // Point filtering reads the texel that holds the coordinate, its integer part folded by the
    // address mode.
    if (tex.sampler.filter == SamplerState::Filter::Point)
        return tex.Row(Address(v >> kFracBits, h, mode))[Address(u >> kFracBits, w, mode)];
    // Texel centres lie at half-integers; weights in 1/256.
    const int64_t fu = u - kOne / 2, fv = v - kOne / 2;
    const int64_t x0 = fu >> kFracBits, y0 = fv >> kFracBits;
    const uint32_t wx = static_cast<uint32_t>((fu >> (kFracBits - 8)) & 255);
    const uint32_t wy = static_cast<uint32_t>((fv >> (kFracBits - 8)) & 255);
    int xa, xb, ya, yb;
    // Inside the texture the neighbours need no folding.
    if (x0 >= 0 && x0 + 1 < w && y0 >= 0 && y0 + 1 < h) {
        xa = static_cast<int>(x0), xb = xa + 1, ya = static_cast<int>(y0), yb = ya + 1;
    } else {
        xa = Address(x0, w, mode), xb = Address(x0 + 1, w, mode);
        ya = Address(y0, h, mode), yb = Address(y0 + 1, h, mode);
    }
    const uint32_t* r0 = tex.Row(ya);
    // Exactly on a texel centre the result is that texel, and the second row is not read.
    if (wx == 0 && wy == 0) return r0[xa];
    const uint32_t* r1 = tex.Row(yb);
    return Bilinear(r0[xa], r0[xb], r1[xa], r1[xb], wx, wy);
}

// The steps k ≥ 0 for which lo ≤ a + k·b ≤ hi, narrowed into [k0, k1).
inline void NarrowSpan(double a, double b, double lo, double hi, double& k0, double& k1) {
    // With no step, a value outside the bounds empties the span by setting k1 to k0.
    if (b == 0.0) {
        if (a < lo || a > hi) k1 = k0;
        return;
    }
    // For a = −3, b = 0.5, lo = −1 and hi = 5: e0 = 4 and e1 = 16, so k lies in [4, 17), and k =
    // 16 gives exactly 5.
    double e0 = (lo - a) / b, e1 = (hi - a) / b;
    if (e0 > e1) std::swap(e0, e1);
    k0 = std::max(k0, std::ceil(e0));
    // The + 1 makes k1 exclusive.
    k1 = std::min(k1, std::floor(e1) + 1.0);
}

template <BlendMode kBlend>
void DrawTransformed(Texture& target, const PixelRect& clip, const Texture& tex,
                     const PixelRect& src, Vec2 position, uint32_t tint, float rotation,
                     Vec2 origin, Vec2 scale, const SamplerState& sampler,
                     std::vector<uint32_t>& scratch) {
    const double c = std::cos(static_cast<double>(rotation));
    const double s = std::sin(static_cast<double>(rotation));
    const double sx = scale.x, sy = scale.y;
    const int64_t sw = src.Width(), sh = src.Height();
    const double ox = origin.x, oy = origin.y, px = position.x, py = position.y;

    // Bounding box of the four corners on the target.
    double minY = 1e300, maxY = -1e300;
    for (int corner = 0; corner < 4; ++corner) {
        // Bit 0 of corner picks the left or right edge and bit 1 the top or bottom, relative to
        // origin and scaled.
        const double lx = (((corner & 1) ? sw : 0) - ox) * sx;
        const double ly = (((corner & 2) ? sh : 0) - oy) * sy;
        // Only the vertical extent is needed here; each row finds its own columns with NarrowSpan.
        const double y = py + s * lx + c * ly;
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    // Rows are clamped to the clip, and y1 is exclusive.
    const int y0 = static_cast<int>(std::clamp(std::floor(minY), static_cast<double>(clip.top),
                                               static_cast<double>(clip.bottom)));
    const int y1 = static_cast<int>(std::clamp(std::ceil(maxY), static_cast<double>(clip.top),
                                               static_cast<double>(clip.bottom)));

    // Inverse map of a pixel centre: p = R(−rotation)(centre − position) / scale + origin,
    // linear along a row with the steps du, dv per pixel.
    const double du = c / sx, dv = -s / sy;
    // A step beyond 2^30 texels leaves at most one pixel per row to draw; the
    // bound keeps the fixed-point walk inside 64 bits.
    const double kMaxStep = 1073741824.0;
    // 2^30 texels × 2^32 = 2^62, which still fits in int64_t.
    const int64_t duFixed = std::llround(std::clamp(du, -kMaxStep, kMaxStep) * kOne);
    const int64_t dvFixed = std::llround(std::clamp(dv, -kMaxStep, kMaxStep) * kOne);
    // u and v are relative to the source rectangle; its corner is added only when a texel is read.
    const int64_t left = int64_t{src.left} * kOne, top = int64_t{src.top} * kOne;
    const TexelSource source{tex.Pixels(), tex.Width(), tex.Height(), sampler};
    // The scratch row is as wide as the target, so any run fits.
    scratch.resize(static_cast<size_t>(target.Width()));
    for (int y = y0; y < y1; ++y) {
        const double qy = y + 0.5 - py;
        const double qx0 = 0.5 - px;  // the centre of pixel 0
        // The inverse map at x = 0; pixel k lies k steps of du, dv further on.
        const double u0 = (c * qx0 + s * qy) / sx + ox;
        const double v0 = (-s * qx0 + c * qy) / sy + oy;
        // Pixels whose centres fall near the source rectangle (a pixel of slack;
        // the exact test is below) and on the target.
        double k0 = 0.0, k1 = target.Width();
        NarrowSpan(u0, du, -1.0, static_cast<double>(sw) + 1.0, k0, k1);
        NarrowSpan(v0, dv, -1.0, static_cast<double>(sh) + 1.0, k0, k1);
        if (!(k0 < k1)) continue;
        // The walk starts where it would without a scissor, so that every
        // pixel's coordinates come out the same.
        const int xs = static_cast<int>(k0);
        const int xe = std::min(static_cast<int>(k1), clip.right);
        // Doubles give the row's start once, then fixed-point steps carry it across the row.
        int64_t u = std::llround((u0 + xs * du) * kOne);
        int64_t v = std::llround((v0 + xs * dv) * kOne);
        // Along a row the covered pixels form one run: skip to its start,
        // sample it into the scratch row and blend that like a plain row.
        auto covered = [&] { return u >= 0 && v >= 0 && u < sw * kOne && v < sh * kOne; };
        int x = xs;
        for (; x < xe && !covered(); ++x) u += duFixed, v += dvFixed;
        if (x < clip.left) {
            // One multiplied step equals skip single steps, so the coordinates match a
            // pixel-by-pixel walk.
            const int64_t skip = clip.left - x;
            u += duFixed * skip, v += dvFixed * skip;
            x = clip.left;
        }
        const int runStart = x;
        uint32_t* out = scratch.data();
        // A zero dv keeps v constant along the row, so the rows and wy are worked out once.
        if (dvFixed == 0 && sampler.filter == SamplerState::Filter::Linear) {
            // Unturned: the two texture rows and their weight hold for the run.
            const int64_t fv = top + v - kOne / 2;
            const uint32_t wy = static_cast<uint32_t>((fv >> (kFracBits - 8)) & 255);
            const uint32_t* r0 =
                source.Row(Address(fv >> kFracBits, source.height, sampler.address));
            const uint32_t* r1 =
                source.Row(Address((fv >> kFracBits) + 1, source.height, sampler.address));
            // v needs no test here: the run starts only at a covered pixel, and v does not change
            // along the row.
            for (; x < xe && u >= 0 && u < sw * kOne; ++x, u += duFixed) {
                const int64_t fu = left + u - kOne / 2;
                const int64_t x0 = fu >> kFracBits;
                const uint32_t wx = static_cast<uint32_t>((fu >> (kFracBits - 8)) & 255);
                int xa, xb;
                if (x0 >= 0 && x0 + 1 < source.width) {
                    xa = static_cast<int>(x0), xb = xa + 1;
                } else {
                    xa = Address(x0, source.width, sampler.address);
                    xb = Address(x0 + 1, source.width, sampler.address);
                }
                *out++ =
                    wx == 0 && wy == 0 ? r0[xa] : Bilinear(r0[xa], r0[xb], r1[xa], r1[xb], wx, wy);
            }
        }
        // After the unturned loop this adds nothing: that loop stopped at xe or where u left the
        // source.
        for (; x < xe && covered(); ++x, u += duFixed, v += dvFixed)
            *out++ = Sample(source, left + u, top + v);
        // The sampled texels are untinted; BlendRow applies the tint and the blend to the whole
        // run.
        if (x > runStart)
            BlendRow<kBlend>(target.Row(y) + runStart, scratch.data(), x - runStart, tint);
    }
}

template <BlendMode kBlend>
void DrawItemWith(Texture& target, const PixelRect& clip, const Texture& tex, const TexelRows* rows,
                  const PixelRect& src, Vec2 position, uint32_t tint, float rotation, Vec2 origin,
                  Vec2 scale, const SamplerState& sampler, std::vector<uint32_t>& scratch) {
    // The common case: no rotation, no scale, whole-pixel place, source inside
    // the texture. The texels are then sampled exactly at their centres.
    const double left = static_cast<double>(position.x) - origin.x;
    const double top = static_cast<double>(position.y) - origin.y;
    // Below 1e9 the place converts to int64_t exactly, and the sums with the clip and the source
    // sizes cannot overflow.
    const bool straight = rotation == 0.0f && scale.x == 1.0f && scale.y == 1.0f &&
                          left == std::floor(left) && top == std::floor(top) &&
                          std::fabs(left) < 1e9 && std::fabs(top) < 1e9 && src.left >= 0 &&
                          src.top >= 0 && src.right <= tex.Width() && src.bottom <= tex.Height();
    if (!straight) {
        if (rows == nullptr) {
            DrawTransformed<kBlend>(target, clip, tex, src, position, tint, rotation, origin, scale,
                                    sampler, scratch);
            return;
        }
        // Sampled between texels and rows: the made texels whole first.
        Texture made(tex.Width(), tex.Height(), TextureUsage::Dynamic);
        // The whole texture is filled on every such draw, not only the source rectangle.
        for (int y = 0; y < made.Height(); ++y) rows->Fill(y, 0, made.Width(), made.Row(y));
        DrawTransformed<kBlend>(target, clip, made, src, position, tint, rotation, origin, scale,
                                sampler, scratch);
        return;
    }
    const int64_t dx = static_cast<int64_t>(left), dy = static_cast<int64_t>(top);
    // The sprite's rectangle on the target, cut down to the clip; an empty result draws nothing.
    const int64_t cx0 = std::max<int64_t>(dx, clip.left), cy0 = std::max<int64_t>(dy, clip.top);
    const int64_t cx1 = std::min<int64_t>(dx + src.Width(), clip.right);
    const int64_t cy1 = std::min<int64_t>(dy + src.Height(), clip.bottom);
    if (cx0 >= cx1 || cy0 >= cy1) return;
    const int n = static_cast<int>(cx1 - cx0);
    // The first texel drawn: a sprite at dx = −3 with clip.left = 0 starts three texels into the
    // source.
    const int sx = static_cast<int>(src.left + (cx0 - dx));
    if (rows != nullptr) scratch.resize(static_cast<size_t>(n));
    for (int64_t y = cy0; y < cy1; ++y) {
        const int sy = static_cast<int>(src.top + (y - dy));
        const uint32_t* texels = tex.Row(sy) + sx;
        if (rows != nullptr) {
            // rows->Fill writes n texels of row sy, from column sx, into scratch, and these
            // replace the texture's own row.
            rows->Fill(sy, sx, n, scratch.data());
            texels = scratch.data();
        }
        BlendRow<kBlend>(target.Row(static_cast<int>(y)) + cx0, texels, n, tint);
    }
}

}  // namespace

void SpriteBatch::Begin(Texture* target, SpriteSortMode sortMode, BlendMode blend,
                        const SamplerState& sampler) {
    // A null target gives an empty clip, so End draws nothing.
    Begin(target, sortMode, blend, sampler,
          target ? PixelRect{0, 0, target->Width(), target->Height()} : PixelRect{});
}

void SpriteBatch::Begin(Texture* target, SpriteSortMode sortMode, BlendMode blend,
                        const SamplerState& sampler, const PixelRect& scissor) {
    target_ = target;
    // The scissor is cut to the target's bounds, so no write falls outside it.
    clip_ =
        target ? IntersectRect(scissor, {0, 0, target->Width(), target->Height()}) : PixelRect{};
    sortMode_ = sortMode;
    blend_ = blend;
    sampler_ = sampler;
    // Items left from a Begin without an End are dropped.
    items_.clear();
}

void SpriteBatch::Draw(const Texture* texture, Vec2 position, const PixelRect* source,
                       uint32_t tintArgb, float rotation, Vec2 origin, Vec2 scale,
                       float layerDepth) {
    Draw(texture, position, source, tintArgb, rotation, origin, scale, layerDepth, nullptr);
}

void SpriteBatch::Draw(const Texture* texture, Vec2 position, const PixelRect* source,
                       uint32_t tintArgb, float rotation, Vec2 origin, Vec2 scale, float layerDepth,
                       const TexelRows* rows) {
    if (!texture) return;
    PixelRect src = source ? *source : PixelRect{0, 0, texture->Width(), texture->Height()};
    // Only pointers to the texture and rows are stored, and End dereferences them, so both must
    // stay valid until End.
    items_.push_back({texture, position, src, tintArgb, rotation, origin, scale, layerDepth, rows});
}

void SpriteBatch::End() {
    // Ascending depth with a stable sort: smaller depths are drawn first, and equal depths keep
    // their Draw order. Other modes draw in call order.
    if (sortMode_ == SpriteSortMode::FrontToBack)
        std::stable_sort(items_.begin(), items_.end(),
                         [](const Item& a, const Item& b) { return a.depth < b.depth; });
    if (target_ && !clip_.IsEmpty())
        for (const Item& item : items_) DrawItem(item);
    items_.clear();
    // Until the next Begin, End draws nothing: Draw still records items, but target_ is null.
    target_ = nullptr;
}

void SpriteBatch::DrawItem(const Item& item) const {
    if (item.source.Width() <= 0 || item.source.Height() <= 0) return;
    // A zero scale would divide by zero in the inverse steps c / scale and −s / scale.
    if (!(item.scale.x != 0.0f && item.scale.y != 0.0f)) return;  // also rejects NaN
    // Non-finite values are rejected before they reach the trigonometry and the integer casts.
    if (!std::isfinite(item.position.x) || !std::isfinite(item.position.y) ||
        !std::isfinite(item.rotation) || !std::isfinite(item.scale.x) ||
        !std::isfinite(item.scale.y) || !std::isfinite(item.origin.x) ||
        !std::isfinite(item.origin.y))
        return;
    // The blend mode is chosen once per item, and each template instance then blends with no
    // per-pixel branch.
    if (blend_ == BlendMode::Normal)
        DrawItemWith<BlendMode::Normal>(*target_, clip_, *item.texture, item.rows, item.source,
                                        item.position, item.tint, item.rotation, item.origin,
                                        item.scale, sampler_, scratch_);
    else
        DrawItemWith<BlendMode::Additive>(*target_, clip_, *item.texture, item.rows, item.source,
                                          item.position, item.tint, item.rotation, item.origin,
                                          item.scale, sampler_, scratch_);
}

}  // namespace plat
