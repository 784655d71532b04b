// The per-row kernels of the hot blends, with SIMD versions (SSE2, AVX2)
// chosen at run time. Every version gives exactly the bytes of the plain
// one, which reads MultiplyTable255; the SIMD versions compute the same
// floor(a * b / 255) as (x + 1 + (x >> 8)) >> 8 with x = a * b.
//
// Rows are n pixels of 4 bytes (blue, green, red, alpha); no alignment is
// assumed.
#pragma once
#include <cstdint>

namespace blend {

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
// BltAlphaOpacity for 0 < opacity < 255: mixed by T[opacity][sa].
void AlphaOpacityRow(uint8_t* d, const uint8_t* s, int n, int opacity);
// BltOpacity for 0 < opacity < 255: every colour byte (and the alpha when
// withAlpha) becomes T[o][s] + T[255 - o][d].
void OpacityRow(uint8_t* d, const uint8_t* s, int n, int opacity, bool withAlpha);

}  // namespace blend
