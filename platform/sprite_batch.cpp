#include "platform/sprite_batch.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

// round(x / 255) for 0 ≤ x ≤ 255 × 255.
inline uint32_t Div255(uint32_t x) {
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
    return kBlend == BlendMode::Normal ? BlendNormal(s, d) : BlendAdditive(s, d);
}

#if defined(__SSE2__)
// Four pixels at a time: channels widened to 16 bits, two pixels per register.
inline __m128i Div255x8(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

inline __m128i BroadcastAlpha(__m128i v) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
}

template <BlendMode kBlend>
inline __m128i BlendHalf(__m128i s, __m128i d, __m128i tint, bool tinted) {
    if (tinted) s = Div255x8(_mm_mullo_epi16(s, tint));
    __m128i a = BroadcastAlpha(s);
    __m128i out;
    if (kBlend == BlendMode::Normal) {
        __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
        out = Div255x8(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, ia)));
    } else {
        out = _mm_add_epi16(d, Div255x8(_mm_mullo_epi16(s, a)));  // packing saturates at 255
    }
    // The alpha lanes take the source alpha.
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    return _mm_or_si128(_mm_andnot_si128(alphaLanes, out), _mm_and_si128(alphaLanes, a));
}
#endif

// One row of an unrotated, unscaled sprite at a whole-pixel place.
template <BlendMode kBlend>
void BlendRow(uint32_t* d, const uint32_t* s, int n, uint32_t tint) {
    int i = 0;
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
    for (; i < n; ++i) d[i] = Blend<kBlend>(Tint(s[i], tint), d[i]);
}

// Texel index folded into 0..size-1 by the address mode.
inline int Address(int64_t i, int size, SamplerState::Address mode) {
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

// floor(v × 256): the coordinate in whole 1/256 steps.
inline int64_t FixedFloor8(double v) {
    return static_cast<int64_t>(std::floor(v * 256.0));
}

// Bilinear mix of four texels with weights of 1/256 (wx, wy in 0..255).
inline uint32_t Bilinear(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t wx,
                         uint32_t wy) {
    const uint32_t w00 = (256 - wx) * (256 - wy), w10 = wx * (256 - wy);
    const uint32_t w01 = (256 - wx) * wy, w11 = wx * wy;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t c = Channel(t00, shift) * w00 + Channel(t10, shift) * w10 +
                     Channel(t01, shift) * w01 + Channel(t11, shift) * w11;
        out |= ((c + 32768) >> 16) << shift;
    }
    return out;
}

inline uint32_t Sample(const Texture& tex, double u, double v, const SamplerState& sampler) {
    const int w = tex.Width(), h = tex.Height();
    if (sampler.filter == SamplerState::Filter::Point) {
        int x = Address(FixedFloor8(u) >> 8, w, sampler.address);
        int y = Address(FixedFloor8(v) >> 8, h, sampler.address);
        return tex.Row(y)[x];
    }
    const int64_t fu = FixedFloor8(u - 0.5), fv = FixedFloor8(v - 0.5);
    const int64_t x0 = fu >> 8, y0 = fv >> 8;
    const uint32_t wx = static_cast<uint32_t>(fu & 255), wy = static_cast<uint32_t>(fv & 255);
    const int xa = Address(x0, w, sampler.address), xb = Address(x0 + 1, w, sampler.address);
    const uint32_t* r0 = tex.Row(Address(y0, h, sampler.address));
    if (wx == 0 && wy == 0) return r0[xa];
    const uint32_t* r1 = tex.Row(Address(y0 + 1, h, sampler.address));
    return Bilinear(r0[xa], r0[xb], r1[xa], r1[xb], wx, wy);
}

template <BlendMode kBlend>
void DrawTransformed(Texture& target, const Texture& tex, const PixelRect& src, Vec2 position,
                     uint32_t tint, float rotation, Vec2 origin, Vec2 scale,
                     const SamplerState& sampler) {
    const double c = std::cos(static_cast<double>(rotation));
    const double s = std::sin(static_cast<double>(rotation));
    const double sx = scale.x, sy = scale.y;
    const double sw = src.Width(), sh = src.Height();
    const double ox = origin.x, oy = origin.y, px = position.x, py = position.y;

    // Bounding box of the four corners on the target.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (int corner = 0; corner < 4; ++corner) {
        double lx = ((corner & 1) ? sw : 0.0) - ox, ly = ((corner & 2) ? sh : 0.0) - oy;
        lx *= sx;
        ly *= sy;
        double x = px + c * lx - s * ly, y = py + s * lx + c * ly;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    const double w = target.Width(), h = target.Height();
    const int x0 = static_cast<int>(std::clamp(std::floor(minX), 0.0, w));
    const int y0 = static_cast<int>(std::clamp(std::floor(minY), 0.0, h));
    const int x1 = static_cast<int>(std::clamp(std::ceil(maxX), 0.0, w));
    const int y1 = static_cast<int>(std::clamp(std::ceil(maxY), 0.0, h));
    if (x0 >= x1 || y0 >= y1) return;

    // Inverse map of a pixel centre: p = R(−rotation)(centre − position) / scale + origin.
    const double dxu = c / sx, dxv = -s / sy;  // change of p per pixel to the right
    for (int y = y0; y < y1; ++y) {
        const double qy = y + 0.5 - py;
        const double qx0 = x0 + 0.5 - px;
        const double u0 = (c * qx0 + s * qy) / sx + ox;
        const double v0 = (-s * qx0 + c * qy) / sy + oy;
        uint32_t* row = target.Row(y);
        for (int x = x0; x < x1; ++x) {
            const double k = x - x0;
            const double u = u0 + k * dxu, v = v0 + k * dxv;
            if (!(u >= 0.0 && u < sw && v >= 0.0 && v < sh)) continue;
            uint32_t texel = Sample(tex, src.left + u, src.top + v, sampler);
            row[x] = Blend<kBlend>(Tint(texel, tint), row[x]);
        }
    }
}

template <BlendMode kBlend>
void DrawItemWith(Texture& target, const Texture& tex, const PixelRect& src, Vec2 position,
                  uint32_t tint, float rotation, Vec2 origin, Vec2 scale,
                  const SamplerState& sampler) {
    // The common case: no rotation, no scale, whole-pixel place, source inside
    // the texture. The texels are then sampled exactly at their centres.
    const double left = static_cast<double>(position.x) - origin.x;
    const double top = static_cast<double>(position.y) - origin.y;
    const bool straight = rotation == 0.0f && scale.x == 1.0f && scale.y == 1.0f &&
                          left == std::floor(left) && top == std::floor(top) &&
                          std::fabs(left) < 1e9 && std::fabs(top) < 1e9 && src.left >= 0 &&
                          src.top >= 0 && src.right <= tex.Width() && src.bottom <= tex.Height();
    if (!straight) {
        DrawTransformed<kBlend>(target, tex, src, position, tint, rotation, origin, scale, sampler);
        return;
    }
    const int64_t dx = static_cast<int64_t>(left), dy = static_cast<int64_t>(top);
    const int64_t cx0 = std::max<int64_t>(dx, 0), cy0 = std::max<int64_t>(dy, 0);
    const int64_t cx1 = std::min<int64_t>(dx + src.Width(), target.Width());
    const int64_t cy1 = std::min<int64_t>(dy + src.Height(), target.Height());
    if (cx0 >= cx1 || cy0 >= cy1) return;
    const int n = static_cast<int>(cx1 - cx0);
    const int sx = static_cast<int>(src.left + (cx0 - dx));
    for (int64_t y = cy0; y < cy1; ++y) {
        const int sy = static_cast<int>(src.top + (y - dy));
        BlendRow<kBlend>(target.Row(static_cast<int>(y)) + cx0, tex.Row(sy) + sx, n, tint);
    }
}

}  // namespace

void SpriteBatch::Begin(Texture* target, SpriteSortMode sortMode, BlendMode blend,
                        const SamplerState& sampler) {
    target_ = target;
    sortMode_ = sortMode;
    blend_ = blend;
    sampler_ = sampler;
    items_.clear();
}

void SpriteBatch::Draw(const Texture* texture, Vec2 position, const PixelRect* source,
                       uint32_t tintArgb, float rotation, Vec2 origin, Vec2 scale,
                       float layerDepth) {
    if (!texture) return;
    PixelRect src = source ? *source : PixelRect{0, 0, texture->Width(), texture->Height()};
    items_.push_back({texture, position, src, tintArgb, rotation, origin, scale, layerDepth});
}

void SpriteBatch::End() {
    if (sortMode_ == SpriteSortMode::FrontToBack)
        std::stable_sort(items_.begin(), items_.end(),
                         [](const Item& a, const Item& b) { return a.depth < b.depth; });
    if (target_)
        for (const Item& item : items_) DrawItem(item);
    items_.clear();
    target_ = nullptr;
}

void SpriteBatch::DrawItem(const Item& item) const {
    if (item.source.Width() <= 0 || item.source.Height() <= 0) return;
    if (!(item.scale.x != 0.0f && item.scale.y != 0.0f)) return;  // also rejects NaN
    if (!std::isfinite(item.position.x) || !std::isfinite(item.position.y) ||
        !std::isfinite(item.rotation) || !std::isfinite(item.scale.x) ||
        !std::isfinite(item.scale.y) || !std::isfinite(item.origin.x) ||
        !std::isfinite(item.origin.y))
        return;
    if (blend_ == BlendMode::Normal)
        DrawItemWith<BlendMode::Normal>(*target_, *item.texture, item.source, item.position,
                                        item.tint, item.rotation, item.origin, item.scale,
                                        sampler_);
    else
        DrawItemWith<BlendMode::Additive>(*target_, *item.texture, item.source, item.position,
                                          item.tint, item.rotation, item.origin, item.scale,
                                          sampler_);
}

}  // namespace plat
