// The per-row kernels of the hot blends, with SIMD versions (SSE2, AVX2)
// chosen at run time. Every version gives exactly the bytes of the plain
// one, which reads MultiplyTable255; the SIMD versions compute the same
// floor(a * b / 255) as ((x + 1) * 257) >> 16 with x = a * b.
//
// Rows are n pixels of 4 bytes (blue, green, red, alpha); no alignment is
// assumed.
#pragma once
#include <cstdint>

#include "render/layer.h"

namespace blend {

// One pixel's colour mixed by a: T[a][s] + T[255 - a][d], alpha untouched.
inline void MixBy(uint8_t* d, const uint8_t* s, int a) {
    const uint8_t* ta = MultiplyTable255[a];
    const uint8_t* tb = MultiplyTable255[255 - a];
    d[0] = static_cast<uint8_t>(ta[s[0]] + tb[d[0]]);
    d[1] = static_cast<uint8_t>(ta[s[1]] + tb[d[1]]);
    d[2] = static_cast<uint8_t>(ta[s[2]] + tb[d[2]]);
}

// Source-over with weight a onto a partly transparent destination (alpha
// strictly between 0 and 255): the alphas add up, the colours are mixed by
// the share the source has of the sum.
inline void SourceOver(uint8_t* d, const uint8_t* s, int a) {
    const int da = d[3];
    const int r = da + MultiplyTable255[a][255 - da];
    const int k = a * 255 / r;
    const uint8_t* tk = MultiplyTable255[k];
    const uint8_t* ti = MultiplyTable255[255 - k];
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(tk[s[c]] + ti[d[c]]);
    d[3] = static_cast<uint8_t>(r);
}

// One row of a cross-fade with opacity o (1 to 254): each pixel moves from
// the base toward the source; where only the source is seen (base alpha 0)
// it takes the source's colour, where only the base is seen only its alpha
// is weighed (the colour stays d's). d may be b: the row is faded in place.
inline void CrossFadeRow(uint8_t* d, const uint8_t* s, const uint8_t* b, int n, int o) {
    const uint8_t* to = MultiplyTable255[o];
    const uint8_t* ti = MultiplyTable255[255 - o];
    for (int i = 0; i < n; ++i, d += 4, s += 4, b += 4) {
        const int ba = b[3], sa = s[3];
        if (ba == 0 && sa != 0) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = to[sa];
        } else if (ba != 0 && sa == 0) {
            d[3] = ti[ba];
        } else {
            for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>(to[s[c]] + ti[b[c]]);
        }
    }
}

enum class SimdLevel { kPlain = 0, kSse2 = 1, kAvx2 = 2 };

// The best level the processor offers, and the one in use.
SimdLevel SupportedSimdLevel();
SimdLevel ActiveSimdLevel();
// Chooses the level (limited to what the processor offers); returns the one
// now in use. For tests and measurements.
SimdLevel SetSimdLevel(SimdLevel level);

// Colour copied, destination alpha kept.
void CopyColorRow(uint8_t* d, const uint8_t* s, int n);
// BltAlpha: mixed by the source alpha, destination alpha kept.
void AlphaRow(uint8_t* d, const uint8_t* s, int n);
// BltComposite: a transparent source pixel leaves the destination, an
// opaque one or one over a transparent destination is copied whole, one
// over an opaque destination mixes the colour, any other is laid over the
// destination (SourceOver).
void CompositeRow(uint8_t* d, const uint8_t* s, int n);
// BltAlphaOpacity for 0 < opacity < 255: mixed by T[opacity][sa].
void AlphaOpacityRow(uint8_t* d, const uint8_t* s, int n, int opacity);
// BltOpacity for 0 < opacity < 255: every colour byte (and the alpha when
// withAlpha) becomes T[o][s] + T[255 - o][d].
void OpacityRow(uint8_t* d, const uint8_t* s, int n, int opacity, bool withAlpha);

}  // namespace blend
