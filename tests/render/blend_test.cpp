// Every operation of the blit family against a reference written here from
// the per-pixel definitions, on small layers of both row orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/string.h"
#include "render/dib.h"
#include "tests/render/layer_fixtures.h"

namespace {

// floor(a * b / 255), computed directly.
int M(int a, int b) {
    // Integer division floors for the non-negative products used here, so M(128, 128) = 16384 /
    // 255 = 64 and M(1, 254) = 0; the multiply-table test expects the same values from the layer's
    // table.
    return a * b / 255;
}

// d <- M(a, f) + M(255 - a, d) for the three colour bytes.
void MixRef(Px& d, const Px& s, int a, const std::function<int(int, int)>& f) {
    // Zero weight leaves the pixel as it was. The alpha byte is never written here, so every
    // reference built on this mix keeps the destination's alpha.
    if (a == 0) return;
    // Each byte is the sum of two floored parts, for example a = 128, f = 200, d = 100 gives
    // M(128, 200) + M(127, 100) = 100 + 49 = 149.
    d.b = static_cast<uint8_t>(M(a, f(s.b, d.b)) + M(255 - a, d.b));
    d.g = static_cast<uint8_t>(M(a, f(s.g, d.g)) + M(255 - a, d.g));
    d.r = static_cast<uint8_t>(M(a, f(s.r, d.r)) + M(255 - a, d.r));
}
// Passes the source byte through and ignores the destination, turning MixRef into a plain alpha
// mix of source over destination.
int Src(int s, int) {
    return s;
}

// Colour bytes only: d.a stays as it was, which is how the references express operations that keep
// the destination's alpha.
void CopyRgb(Px& d, const Px& s) {
    d.b = s.b;
    d.g = s.g;
    d.r = s.r;
}

// Reference for a partly transparent source over a partly transparent destination. Callers reach
// it only when d.a is neither 0 nor 255, so r is at least 1 and the divisions are defined.
void OverRef(Px& d, const Px& s, int a, int weight, bool weighted) {
    int da = d.a;
    // Resulting alpha: the destination's alpha plus the source's share of what is left, for
    // example da = 128, a = 128 gives 128 + M(128, 127) = 128 + 63 = 191.
    int r = da + M(a, 255 - da);
    // Source weight in the colour mix. Unweighted, da = 128 and a = 128 give k = 128 * 255 / 191 =
    // 170; weighted, the given weight replaces 255 in the numerator.
    int k = weighted ? weight * a / r : a * 255 / r;
    // Destination weight. Unweighted it is 255 - k (85 in the example above); weighted it is
    // weight - k kept to its low byte by the mask.
    int k2 = weighted ? ((weight - k) & 0xFF) : 255 - k;
    d.b = static_cast<uint8_t>(M(k, s.b) + M(k2, d.b));
    d.g = static_cast<uint8_t>(M(k, s.g) + M(k2, d.g));
    d.r = static_cast<uint8_t>(M(k, s.r) + M(k2, d.r));
    d.a = static_cast<uint8_t>(r);
}

// Compares only the three colour bytes with the low 24 bits of the key, so neither the pixel's
// alpha nor the key's top byte takes part.
bool KeyMatch(const Px& s, uint32_t key) {
    return s.b == (key & 0xFF) && s.g == ((key >> 8) & 0xFF) && s.r == ((key >> 16) & 0xFF);
}

// The top byte is not zero, so an operation that compared alpha against it would miss keyed
// pixels. Its colour bytes equal the first colour in the FillInteresting pool, so keyed pixels do
// occur in the sources.
constexpr uint32_t kKey = 0x12FF7F00;  // alpha bits must not matter
// Fill value with a partial alpha, used by the BltKeyMask and FillRect references through MakePx.
constexpr uint32_t kFill = 0x80C0407F;

using RunFn = std::function<void(ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy,
                                 ILayer& base, int o)>;
using RefFn = std::function<void(Px& d, const Px& s, const Px& b, int o)>;

// One tested operation: a name for the failure trace, a runner with one shared signature whose
// unused arguments are ignored, and a per-pixel reference. The reference updates the destination
// pixel in place from the source pixel at the matching offset, the base pixel at the same position
// and the opacity.
struct Op {
    std::string name;
    RunFn run;
    RefFn ref;
    // Whether the operation marks the destination modified for opacity o.
    std::function<bool(int)> marks;
};

// The modified flag is expected to be set for every opacity, -1 and 0 included.
auto Always = [](int) { return true; };
// The alpha-channel operations are expected to leave the flag clear.
auto Never = [](int) { return false; };
// Opacities of 0 and below are expected to leave the flag clear.
auto Positive = [](int o) { return o > 0; };

using F2 = std::function<int(int, int)>;

// The blend modes share a = M(o, sa).
Op Mode(const std::string& name,
        void (ILayer::*fn)(int32_t, int32_t, int32_t, int32_t, ILayer*, int32_t, int32_t, int32_t),
        F2 f) {
    // Builds a blend-mode entry from a member pointer and a per-byte function f(s, d); the runner
    // forwards the opacity unchanged.
    return Op{name,
              [fn](ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy, ILayer&,
                   int o) { (d.*fn)(dx, dy, w, h, &s, sx, sy, o); },
              [f](Px& d, const Px& s, const Px&, int o) {
                  // Opacities of 0 and below leave the pixel untouched.
                  if (o <= 0) return;
                  // The opacity is capped at 255 before it scales the source alpha, so o = 300
                  // with sa = 255 gives a = 255, the same as o = 255.
                  MixRef(d, s, M(std::min(o, 255), s.a), f);
              },
              Positive};
}

// Builds a fresh list on every call. Operations that read a source are named with a leading "Blt"
// and the others are not, because the clipping test relies on that prefix to decide whether the
// source rectangle is cut too. The per-pixel runs test finds BltAlphaOver by its name.
std::vector<Op> AllOps() {
    std::vector<Op> ops;
    // The last argument 1 copies whole pixels, alpha included.
    ops.push_back({"BltCopy1",
                   [](ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy, ILayer&,
                      int) { d.BltCopy(dx, dy, w, h, &s, sx, sy, 1); },
                   [](Px& d, const Px& s, const Px&, int) { d = s; }, Always});
    // With 0, only the colour is copied and the destination keeps its alpha.
    ops.push_back({"BltCopy0",
                   [](ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy, ILayer&,
                      int) { d.BltCopy(dx, dy, w, h, &s, sx, sy, 0); },
                   [](Px& d, const Px& s, const Px&, int) { CopyRgb(d, s); }, Always});
    // Opaque source pixels replace the colour, other pixels are mixed by their own alpha, and a
    // transparent source pixel leaves the destination as it was. The destination alpha never
    // changes.
    ops.push_back({"BltAlpha",
                   [](ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy, ILayer&,
                      int) { d.BltAlpha(dx, dy, w, h, &s, sx, sy); },
                   [](Px& d, const Px& s, const Px&, int) {
                       if (s.a == 255)
                           CopyRgb(d, s);
                       else
                           MixRef(d, s, s.a, Src);
                   },
                   Always});
    // Any nonzero source alpha, even 1, replaces the whole destination pixel.
    ops.push_back({"BltNonTransparent",
                   [](ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy, ILayer&,
                      int) { d.BltNonTransparent(dx, dy, w, h, &s, sx, sy); },
                   [](Px& d, const Px& s, const Px&, int) {
                       if (s.a != 0) d = s;
                   },
                   Always});
    // Only the alpha byte is taken from the source.
    ops.push_back({"BltAlphaCopy",
                   [](ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy, ILayer&,
                      int) { d.BltAlphaCopy(dx, dy, w, h, &s, sx, sy); },
                   [](Px& d, const Px& s, const Px&, int) { d.a = s.a; }, Always});
    // withAlpha decides whether the destination alpha is mixed along with the colour.
    for (int withAlpha : {0, 1}) {
        ops.push_back(
            {"BltOpacity" + std::to_string(withAlpha),
             [withAlpha](ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy,
                         ILayer&, int o) { d.BltOpacity(dx, dy, w, h, &s, sx, sy, o, withAlpha); },
             [withAlpha](Px& d, const Px& s, const Px&, int o) {
                 if (o <= 0) return;
                 // At full opacity both variants copy the whole pixel, alpha included, which the
                 // named-values test also checks.
                 if (o >= 255) {
                     d = s;
                     return;
                 }
                 // The colour mixes by the opacity alone; the source's own alpha does not weigh
                 // in.
                 MixRef(d, s, o, Src);
                 // The alpha mixes with the same weights, for example o = 128, sa = 255, da = 0
                 // gives M(128, 255) + M(127, 0) = 128.
                 if (withAlpha) d.a = static_cast<uint8_t>(M(o, s.a) + M(255 - o, d.a));
             },
             Positive});
    }
    // Mixes the source with the base layer's pixel at the destination position and writes the
    // result to the destination, so the destination's old value matters only where the source is
    // transparent.
    ops.push_back({"BltCrossFade",
                   [](ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy,
                      ILayer& base, int o) { d.BltCrossFade(dx, dy, w, h, &s, sx, sy, o, &base); },
                   [](Px& d, const Px& s, const Px& b, int o) {
                       if (o <= 0) return;
                       if (o >= 255) {
                           d = s;
                           return;
                       }
                       // Mixes all four bytes of source and base by the opacity.
                       auto all4 = [&] {
                           d.b = static_cast<uint8_t>(M(o, s.b) + M(255 - o, b.b));
                           d.g = static_cast<uint8_t>(M(o, s.g) + M(255 - o, b.g));
                           d.r = static_cast<uint8_t>(M(o, s.r) + M(255 - o, b.r));
                           d.a = static_cast<uint8_t>(M(o, s.a) + M(255 - o, b.a));
                       };
                       // Branches on which of the two inputs is transparent: both transparent or
                       // both not mix all four bytes; a transparent base takes the source colour
                       // with M(o, sa) as alpha, so o = 128 and sa = 200 give 100; a transparent
                       // source keeps the destination colour and sets alpha to M(255 - o, ba).
                       if (b.a == 0 && s.a == 0)
                           all4();
                       else if (b.a == 0) {
                           CopyRgb(d, s);
                           d.a = static_cast<uint8_t>(M(o, s.a));
                       } else if (s.a == 0) {
                           d.a = static_cast<uint8_t>(M(255 - o, b.a));
                       } else {
                           all4();
                       }
                   },
                   Positive});
    // The effective alpha is the source alpha at full opacity and M(o, sa) below it. Only an
    // effective alpha of 255 copies, so o = 254 with sa = 255 gives 254 and mixes. The destination
    // alpha is kept.
    ops.push_back({"BltAlphaOpacity",
                   [](ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy, ILayer&,
                      int o) { d.BltAlphaOpacity(dx, dy, w, h, &s, sx, sy, o); },
                   [](Px& d, const Px& s, const Px&, int o) {
                       if (o <= 0) return;
                       int a = o >= 255 ? s.a : M(o, s.a);
                       if (a == 255)
                           CopyRgb(d, s);
                       else
                           MixRef(d, s, a, Src);
                   },
                   Positive});
    ops.push_back({"BltAlphaOver",
                   [](ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy, ILayer&,
                      int o) { d.BltAlphaOver(dx, dy, w, h, &s, sx, sy, o); },
                   [](Px& d, const Px& s, const Px&, int o) {
                       if (o <= 0) return;
                       // Opacity is capped at 255. A weight of zero, from a transparent source or
                       // a low opacity, leaves the pixel untouched.
                       int a = M(std::min(o, 255), s.a);
                       if (a == 0) return;
                       // A transparent destination takes the source colour and the weight as its
                       // alpha, for example o = 128 and sa = 200 give 128 * 200 / 255 = 100.
                       if (d.a == 0) {
                           CopyRgb(d, s);
                           d.a = static_cast<uint8_t>(a);
                       } else if (d.a == 255) {
                           MixRef(d, s, a, Src);
                       } else {
                           OverRef(d, s, a, 0, false);
                       }
                   },
                   Positive});
    ops.push_back(
        Mode("BltMultiply", &ILayer::BltMultiply, [](int s, int d) { return s * d / 255; }));
    // Clamped at zero, so a brighter source drives the byte to 0.
    ops.push_back(Mode("BltSubtract", &ILayer::BltSubtract,
                       [](int s, int d) { return d - s > 0 ? d - s : 0; }));
    // Inverts both bytes, multiplies them and inverts back, so the result is never darker than
    // either input.
    ops.push_back(Mode("BltScreen", &ILayer::BltScreen,
                       [](int s, int d) { return 255 - (255 - s) * (255 - d) / 255; }));
    // Chooses the branch on the destination byte, for example s = 255, d = 127 gives 2 * 255 * 127
    // / 255 = 254, and s = 0, d = 128 gives 2 * 128 - 255 = 1.
    ops.push_back(Mode("BltOverlay", &ILayer::BltOverlay, [](int s, int d) {
        return d < 128 ? 2 * s * d / 255 : 2 * (s + d - s * d / 255) - 255;
    }));
    ops.push_back(Mode("BltColorDodge", &ILayer::BltColorDodge, [](int s, int d) {
        // A source of 255 returns 255 before the division, so the divisor 255 - s is never zero.
        if (s == 255) return 255;
        int v = d * 255 / (255 - s);
        return v > 255 ? 255 : v;
    }));
    ops.push_back(Mode("BltColorBurn", &ILayer::BltColorBurn, [](int s, int d) {
        // A source of 0 returns 0 before the division. Otherwise, for example, d = 255 gives 0 +
        // 255 = 255.
        if (s == 0) return 0;
        int v = (d - 255) * 255 / s + 255;
        return v < 0 ? 0 : v;
    }));
    ops.push_back(
        Mode("BltDarken", &ILayer::BltDarken, [](int s, int d) { return s < d ? s : d; }));
    ops.push_back(
        Mode("BltLighten", &ILayer::BltLighten, [](int s, int d) { return s > d ? s : d; }));
    // The exponent comes from the source byte: 128 / s from 128 up and (255 - s) / 128 below, so s
    // = 128 gives exponent 1 and leaves d unchanged. The result is truncated toward zero.
    ops.push_back(Mode("BltSoftLight", &ILayer::BltSoftLight, [](int s, int d) {
        double e = s >= 128 ? 128.0 / s : (255.0 - s) / 128.0;
        return static_cast<int>(255.0 * std::pow(d / 255.0, e));
    }));
    // The same formula as overlay, but the branch is chosen by the source byte and the upper
    // branch is capped at 255.
    ops.push_back(Mode("BltHardLight", &ILayer::BltHardLight, [](int s, int d) {
        int v = s < 128 ? 2 * s * d / 255 : 2 * (s + d - s * d / 255) - 255;
        return v > 255 ? 255 : v;
    }));
    // Sum minus twice the floored product, so equal extreme bytes such as 255 and 255 give 255 +
    // 255 - 510 = 0.
    ops.push_back(Mode("BltExclusion", &ILayer::BltExclusion,
                       [](int s, int d) { return s + d - 2 * s * d / 255; }));
    // The runner passes the opacity as a float factor o / 255. Below 1 the alpha is truncated, for
    // example sa = 200 at o = 127 gives 99. At 1 or above the source alpha is copied, and a
    // negative factor leaves the pixel alone.
    ops.push_back({"BltAlphaChannelScaled",
                   [](ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy, ILayer&,
                      int o) { d.BltAlphaChannelScaled(dx, dy, w, h, &s, sx, sy, o / 255.0f); },
                   [](Px& d, const Px& s, const Px&, int o) {
                       float factor = o / 255.0f;
                       if (factor < 0) return;
                       d.a = factor < 1.0f ? static_cast<uint8_t>(static_cast<int>(s.a * factor))
                                           : s.a;
                   },
                   Never});
    ops.push_back({"BltAlphaChannel",
                   [](ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy, ILayer&,
                      int o) { d.BltAlphaChannel(dx, dy, w, h, &s, sx, sy, o); },
                   [](Px& d, const Px& s, const Px&, int o) {
                       // Only negative opacity leaves the alpha alone; o = 0 still writes M(0, sa)
                       // = 0.
                       if (o < 0) return;
                       // Below 255 the source alpha is scaled, for example o = 128 and sa = 255
                       // give 128; from 255 up it is copied.
                       d.a = static_cast<uint8_t>(o < 255 ? M(o, s.a) : s.a);
                   },
                   Never});
    ops.push_back({"BltAddAlpha",
                   [](ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy, ILayer&,
                      int) { d.BltAddAlpha(dx, dy, w, h, &s, sx, sy); },
                   [](Px& d, const Px& s, const Px&, int) {
                       // Saturating add, so 200 plus 100 gives 255.
                       d.a = static_cast<uint8_t>(std::min(d.a + s.a, 255));
                   },
                   Never});
    ops.push_back({"BltMultiplyAlpha",
                   [](ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy, ILayer&,
                      int) { d.BltMultiplyAlpha(dx, dy, w, h, &s, sx, sy); },
                   [](Px& d, const Px& s, const Px&, int) {
                       // Scales the destination alpha by the source alpha, for example 128 and 128
                       // give 64.
                       if (d.a != 0) d.a = static_cast<uint8_t>(M(d.a, s.a));
                   },
                   Never});
    ops.push_back({"BltAddAlphaOpacity",
                   [](ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy, ILayer&,
                      int o) { d.BltAddAlphaOpacity(dx, dy, w, h, &s, sx, sy, o); },
                   [](Px& d, const Px& s, const Px&, int o) {
                       // Negative opacity adds nothing. Otherwise the source alpha, scaled below
                       // 255, is added and capped at 255.
                       if (o < 0) return;
                       int add = o < 255 ? M(o, s.a) : s.a;
                       d.a = static_cast<uint8_t>(std::min(d.a + add, 255));
                   },
                   Never});
    ops.push_back({"BltColorKey",
                   [](ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy, ILayer&,
                      int) { d.BltColorKey(dx, dy, w, h, &s, sx, sy, kKey); },
                   [](Px& d, const Px& s, const Px&, int) {
                       // Keyed pixels are passed over whatever their alpha; the rest copy their
                       // colour and keep the destination alpha.
                       if (!KeyMatch(s, kKey)) CopyRgb(d, s);
                   },
                   Always});
    ops.push_back({"BltColorKeyAlpha",
                   [](ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy, ILayer&,
                      int) { d.BltColorKeyAlpha(dx, dy, w, h, &s, sx, sy, kKey); },
                   [](Px& d, const Px& s, const Px&, int) {
                       // Keyed and transparent pixels leave the destination alone; the rest copy
                       // their colour if opaque and otherwise mix by their alpha.
                       if (KeyMatch(s, kKey) || s.a == 0) return;
                       if (s.a == 255)
                           CopyRgb(d, s);
                       else
                           MixRef(d, s, s.a, Src);
                   },
                   Always});
    // Writes every pixel in the rectangle: keyed source pixels become the fill value, all others
    // the zero pixel, so nothing of the destination survives.
    ops.push_back(
        {"BltKeyMask",
         [](ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy, ILayer&, int) {
             d.BltKeyMask(dx, dy, w, h, &s, sx, sy, kKey, kFill);
         },
         [](Px& d, const Px& s, const Px&, int) { d = KeyMatch(s, kKey) ? MakePx(kFill) : Px{}; },
         Always});
    ops.push_back({"BltComposite",
                   [](ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy, ILayer&,
                      int) { d.BltComposite(dx, dy, w, h, &s, sx, sy); },
                   [](Px& d, const Px& s, const Px&, int) {
                       // The same cases as BltAlphaOver at full opacity: opaque sources and
                       // transparent destinations take the whole pixel, opaque destinations mix
                       // and stay opaque, and partly transparent pairs use the over reference.
                       if (s.a == 0) return;
                       if (s.a == 255 || d.a == 0)
                           d = s;
                       else if (d.a == 255)
                           MixRef(d, s, s.a, Src);
                       else
                           OverRef(d, s, s.a, 0, false);
                   },
                   Always});
    ops.push_back(
        {"BltCompositeWeighted",
         [](ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy, ILayer&, int o) {
             // The opacity is clamped to 0..255 before the call, so -1 and 300 reach the layer as
             // 0 and 255.
             d.BltCompositeWeighted(dx, dy, w, h, &s, sx, sy, std::clamp(o, 0, 255));
         },
         [](Px& d, const Px& s, const Px&, int o) {
             // Only the case where both pixels are partly transparent uses the weight; the others
             // match BltComposite.
             if (s.a == 0) return;
             if (s.a == 255 || d.a == 0)
                 d = s;
             else if (d.a == 255)
                 MixRef(d, s, s.a, Src);
             else
                 OverRef(d, s, s.a, std::clamp(o, 0, 255), true);
         },
         Always});
    ops.push_back({"BltGray",
                   [](ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy, ILayer&,
                      int) { d.BltGray(dx, dy, w, h, &s, sx, sy); },
                   [](Px& d, const Px& s, const Px&, int) {
                       // The output depends on the source alpha alone: each colour byte is set to
                       // it and the pixel becomes opaque.
                       d = Px{s.a, s.a, s.a, 255};
                   },
                   Always});
    ops.push_back({"BltInvert",
                   [](ILayer& d, int dx, int dy, int w, int h, ILayer& s, int sx, int sy, ILayer&,
                      int) { d.BltInvert(dx, dy, w, h, &s, sx, sy); },
                   [](Px& d, const Px& s, const Px&, int) {
                       // Writes the inverted source colour; the destination alpha is kept.
                       d.b = static_cast<uint8_t>(255 - s.b);
                       d.g = static_cast<uint8_t>(255 - s.g);
                       d.r = static_cast<uint8_t>(255 - s.r);
                   },
                   Always});

    // Operations without a source: the destination rectangle alone.
    auto fill = [&ops](const std::string& name,
                       std::function<void(ILayer&, int, int, int, int, int)> run,
                       std::function<void(Px&, int)> ref) {
        // Wraps an operation that reads only the destination rectangle: the source, its offset and
        // the base are ignored, and the flag is expected to be set for every opacity.
        ops.push_back({name,
                       [run](ILayer& d, int dx, int dy, int w, int h, ILayer&, int, int, ILayer&,
                             int o) { run(d, dx, dy, w, h, o); },
                       [ref](Px& d, const Px&, const Px&, int o) { ref(d, o); }, Always});
    };
    fill(
        "BlendHalfColor",
        [](ILayer& d, int x, int y, int w, int h, int) {
            d.BlendHalfColor(x, y, w, h, 0x0040FF01);
        },
        [](Px& d, int) {
            // Averages each byte with the matching byte of 0x0040FF01, rounding down, for example
            // d.b = 200 gives (200 + 1) / 2 = 100.
            d.b = static_cast<uint8_t>((d.b + 0x01) / 2);
            d.g = static_cast<uint8_t>((d.g + 0xFF) / 2);
            d.r = static_cast<uint8_t>((d.r + 0x40) / 2);
        });
    fill(
        "BlendHalfColor0",
        [](ILayer& d, int x, int y, int w, int h, int) { d.BlendHalfColor(x, y, w, h, 0); },
        [](Px& d, int) {
            // With colour 0 the average halves each byte, the same result DarkenShift is held to.
            d.b >>= 1;
            d.g >>= 1;
            d.r >>= 1;
        });
    fill(
        "DarkenShift",
        [](ILayer& d, int x, int y, int w, int h, int) { d.DarkenShift(x, y, w, h); },
        [](Px& d, int) {
            d.b >>= 1;
            d.g >>= 1;
            d.r >>= 1;
        });
    fill(
        "InvertRect", [](ILayer& d, int x, int y, int w, int h, int) { d.InvertRect(x, y, w, h); },
        [](Px& d, int) {
            // In-place inversion of the colour; alpha is kept.
            d.b = static_cast<uint8_t>(255 - d.b);
            d.g = static_cast<uint8_t>(255 - d.g);
            d.r = static_cast<uint8_t>(255 - d.r);
        });
    // Weights 306 + 600 + 117 = 1023 shifted down by 10, so white gives 255 * 1023 >> 10 = 254, as
    // the named-values test expects.
    auto gray = [](const Px& d) { return (306 * d.r + 600 * d.g + 117 * d.b) >> 10; };
    fill(
        "GrayscaleRect",
        [](ILayer& d, int x, int y, int w, int h, int) { d.GrayscaleRect(x, y, w, h); },
        [gray](Px& d, int) { d.b = d.g = d.r = static_cast<uint8_t>(gray(d)); });
    fill(
        "SepiaRect", [](ILayer& d, int x, int y, int w, int h, int) { d.SepiaRect(x, y, w, h); },
        [gray](Px& d, int) {
            // White gives a grey of 254, then M(145, 254) = 144, M(200, 254) = 199 and M(240, 254)
            // = 239 for blue, green and red, matching the named-values test.
            int g = gray(d);
            d.b = static_cast<uint8_t>(M(145, g));
            d.g = static_cast<uint8_t>(M(200, g));
            d.r = static_cast<uint8_t>(M(240, g));
        });
    fill(
        "ClearRect", [](ILayer& d, int x, int y, int w, int h, int) { d.ClearRect(x, y, w, h); },
        [](Px& d, int) { d = Px{}; });
    fill(
        "FillRect0",
        [](ILayer& d, int x, int y, int w, int h, int) { d.FillRect(x, y, w, h, kFill, 0); },
        [](Px& d, int) {
            // Mode 0 writes the fill colour and keeps the destination alpha.
            Px c = MakePx(kFill);
            c.a = d.a;
            d = c;
        });
    fill(
        "FillRect1",
        [](ILayer& d, int x, int y, int w, int h, int) { d.FillRect(x, y, w, h, kFill, 1); },
        [](Px& d, int) { d = MakePx(kFill); });
    // A zero colour with mode 7 is expected to clear the whole pixel, alpha included.
    fill(
        "FillRectZero",
        [](ILayer& d, int x, int y, int w, int h, int) { d.FillRect(x, y, w, h, 0, 7); },
        [](Px& d, int) { d = Px{}; });
    // Runs once with black and once with a non-black colour, so a mix that ignored the colour
    // would be caught.
    for (uint32_t rgb : {0x0u, 0x3080F0u}) {
        ops.push_back(
            {"FillRectAlpha" + std::to_string(rgb),
             [rgb](ILayer& d, int x, int y, int w, int h, ILayer&, int, int, ILayer&, int o) {
                 // The opacity is clamped and put in the top byte as the fill's alpha.
                 d.FillRectAlpha(x, y, w, h, (uint32_t(std::clamp(o, 0, 255)) << 24) | rgb);
             },
             [rgb](Px& d, const Px&, const Px&, int o) {
                 int a = std::clamp(o, 0, 255);
                 // A zero alpha leaves the pixel untouched, and the marks predicate expects the
                 // flag clear in that case only.
                 if (a == 0) return;
                 Px c = MakePx(rgb);
                 // A full alpha replaces the colour but keeps the destination alpha.
                 if (a == 255) {
                     c.a = d.a;
                     d = c;
                     return;
                 }
                 // Below full alpha only the colour mixes toward the fill colour; the alpha byte
                 // is unchanged.
                 d.b = static_cast<uint8_t>(M(255 - a, d.b) + M(a, c.b));
                 d.g = static_cast<uint8_t>(M(255 - a, d.g) + M(a, c.g));
                 d.r = static_cast<uint8_t>(M(255 - a, d.r) + M(a, c.r));
             },
             [](int o) { return std::clamp(o, 0, 255) != 0; }});
    }
    // Only the low byte of the argument, 0x34, is expected to become the alpha.
    fill(
        "SetAlphaRect",
        [](ILayer& d, int x, int y, int w, int h, int) { d.SetAlphaRect(x, y, w, h, 0x1234); },
        [](Px& d, int) { d.a = 0x34; });
    // Halves the alpha, rounding down; colour is kept.
    fill(
        "HalveAlphaRect",
        [](ILayer& d, int x, int y, int w, int h, int) { d.HalveAlphaRect(x, y, w, h); },
        [](Px& d, int) { d.a >>= 1; });
    return ops;
}

// Every layer in these tests is 24 by 21, so there are 504 pixels in each.
constexpr int kW = 24, kH = 21;

// Pixels that reach every branch: alphas and colours at the edges of their
// ranges, the colour key, and random ones.
void FillInteresting(ILayer& l, uint32_t seed, bool asSource) {
    // Fixed seeds make each layer the same on every run, so destination, source and base differ
    // only by seed and role.
    std::mt19937 rng(seed);
    const int alphas[] = {0, 1, 127, 128, 254, 255};
    const uint32_t rgbs[] = {0x00FF7F00, 0x00FF807F, 0x000180FE, 0x00FFFFFF, 0x00000000};
    std::vector<uint32_t> pool;
    // Six alphas by five colours give a pool of 30 values, including the key colour, a near-key
    // colour, white and black at each edge alpha.
    for (int a : alphas)
        for (uint32_t rgb : rgbs) pool.push_back((uint32_t(a) << 24) | rgb);
    int n = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x, ++n) {
            uint32_t v;
            // Sources walk the pool fast and destinations slowly, so that
            // every pair meets somewhere.
            size_t k = asSource ? n % pool.size() : (n / pool.size()) % pool.size();
            // Pixel indexes below 30 * 30 = 900 take pool values; any later pixel would take a
            // random value.
            if (n < static_cast<int>(pool.size() * pool.size()))
                v = pool[k];
            else
                v = rng();
            SetPx(l, x, y, MakePx(v));
        }
}

// Bottom-up layers are CDIB, whose row 0 is last in memory; top-down ones are TopDownLayer.
enum class Order { kBottomUp, kTopDown };

// Each call gives a new layer created at kW by kH.
std::unique_ptr<ILayer> MakeLayer(Order order) {
    std::unique_ptr<ILayer> l;
    if (order == Order::kBottomUp)
        l = std::make_unique<CDIB>();
    else
        l = std::make_unique<TopDownLayer>();
    l->Create(kW, kH);
    return l;
}

// The row orders used for the destination and the source in one run of the table.
struct OrderPair {
    Order dst, src;
};

class BlendTable : public ::testing::TestWithParam<OrderPair> {};

TEST_P(BlendTable, EveryOperationMatchesTheReference) {
    // The opacities include -1 and 300 so that clamping below 0 and above 255 is checked against
    // the references.
    const int opacities[] = {-1, 0, 1, 127, 128, 254, 255, 300};
    // The rectangle starts inside both layers and leaves a border untouched.
    const int dx = 2, dy = 1, w = kW - 4, h = kH - 3, sx = 1, sy = 2;
    for (const Op& op : AllOps()) {
        for (int o : opacities) {
            SCOPED_TRACE(op.name + " o=" + std::to_string(o));
            // Fresh layers for each operation and opacity, so no case sees another's output; the
            // base is always bottom-up.
            auto dst = MakeLayer(GetParam().dst);
            auto src = MakeLayer(GetParam().src);
            auto base = MakeLayer(Order::kBottomUp);
            FillInteresting(*dst, 1, false);
            FillInteresting(*src, 2, true);
            FillInteresting(*base, 3, true);
            // The untouched pixels are the expected values outside the rectangle and the starting
            // values inside it.
            std::vector<Px> before;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) before.push_back(GetPx(*dst, x, y));
            // Clearing the flag first makes the check after the call see only what the operation
            // itself set.
            dst->SetModified(0);
            op.run(*dst, dx, dy, w, h, *src, sx, sy, *base, o);
            EXPECT_EQ(dst->IsModified(), op.marks(o) ? 1 : 0);
            int bad = 0;
            // At most three mismatches are reported per case, so one wrong operation does not
            // flood the log.
            for (int y = 0; y < kH && bad < 3; ++y)
                for (int x = 0; x < kW && bad < 3; ++x) {
                    Px want = before[y * kW + x];
                    // Inside the rectangle the reference reads the source shifted by (sx - dx, sy
                    // - dy), so destination (2, 1) reads source (1, 2), and the base at the
                    // destination's own position.
                    if (x >= dx && x < dx + w && y >= dy && y < dy + h)
                        op.ref(want, GetPx(*src, x - dx + sx, y - dy + sy), GetPx(*base, x, y), o);
                    Px got = GetPx(*dst, x, y);
                    if (!(got == want)) {
                        ++bad;
                        ADD_FAILURE()
                            << "at " << x << "," << y << " got " << int(got.b) << "," << int(got.g)
                            << "," << int(got.r) << "," << int(got.a) << " want " << int(want.b)
                            << "," << int(want.g) << "," << int(want.r) << "," << int(want.a);
                    }
                }
            // Only top-down destinations carry guards, which show whether anything was written
            // outside the pixel buffer.
            if (auto* td = dynamic_cast<TopDownLayer*>(dst.get())) {
                EXPECT_TRUE(td->GuardsIntact());
            }
        }
    }
}

// Three row-order pairs: both bottom-up, and each of the two mixed orders.
INSTANTIATE_TEST_SUITE_P(RowOrders, BlendTable,
                         ::testing::Values(OrderPair{Order::kBottomUp, Order::kBottomUp},
                                           OrderPair{Order::kBottomUp, Order::kTopDown},
                                           OrderPair{Order::kTopDown, Order::kBottomUp}));

// A source kept as one colour (a CDIB filled whole) is read as rows of its
// colour: every operation gives what it gives from a source with that colour
// written into each pixel, marks the destination as it would, and leaves the
// source kept as one colour.
TEST(BlendOneColourSource, EveryOperationReadsItAsItsPixels) {
    // Colours at full, half, nearly zero and zero alpha, with different colour bytes.
    const uint32_t colours[] = {0xFF3080F0u, 0x80E06020u, 0x01FFFFFFu, 0x00123456u};
    const int dx = 2, dy = 1, w = kW - 4, h = kH - 3, sx = 1, sy = 2;
    for (const Op& op : AllOps()) {
        for (uint32_t colour : colours) {
            for (int o : {128, 255}) {
                SCOPED_TRACE(op.name + " colour " + std::to_string(colour) +
                             " o=" + std::to_string(o));
                // Both sources hold the same colour at every pixel; only the first is filled in
                // one call and so kept as one colour.
                CDIB kept, written;
                kept.Create(kW, kH);
                kept.FillRect(0, 0, kW, kH, colour, 1);
                // The test means nothing unless the filled layer really is kept as one colour.
                ASSERT_TRUE(kept.IsOneColour(nullptr));
                written.Create(kW, kH);
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x) SetPx(written, x, y, MakePx(colour));
                auto base = MakeLayer(Order::kBottomUp);
                FillInteresting(*base, 3, true);
                // Both destinations start from the same seed, so any difference after the calls
                // comes from how the source is read.
                auto fromKept = MakeLayer(Order::kTopDown);
                auto fromWritten = MakeLayer(Order::kTopDown);
                FillInteresting(*fromKept, 1, false);
                FillInteresting(*fromWritten, 1, false);
                fromKept->SetModified(0);
                fromWritten->SetModified(0);
                op.run(*fromKept, dx, dy, w, h, kept, sx, sy, *base, o);
                op.run(*fromWritten, dx, dy, w, h, written, sx, sy, *base, o);
                // Reading the source must not turn it into a per-pixel layer.
                EXPECT_TRUE(kept.IsOneColour(nullptr));
                EXPECT_EQ(fromKept->IsModified(), fromWritten->IsModified());
                int bad = 0;
                for (int y = 0; y < kH && bad < 3; ++y)
                    for (int x = 0; x < kW && bad < 3; ++x)
                        if (!(GetPx(*fromKept, x, y) == GetPx(*fromWritten, x, y)))
                            ++bad, ADD_FAILURE() << "differs at " << x << "," << y;
            }
        }
    }
}

// BltAlphaOver walks a row in runs: pixels that weigh nothing are passed over
// and, at full opacity, opaque ones are copied together. Rows that mix every
// kind, with runs that start and end at the row's ends, over transparent,
// opaque and partly transparent destinations, give what the per-pixel
// reference gives at each pixel.
TEST(BlendAlphaOver, RunsGiveThePixelByPixelResult) {
    // '.' alpha 0, '1' alpha 1, 'h' 128, 'e' 254, '#' 255; colours vary by
    // position.
    auto alphaOf = [](char c) {
        // Characters not listed, including '.', map to alpha 0.
        switch (c) {
            case '1':
                return 1;
            case 'h':
                return 128;
            case 'e':
                return 254;
            case '#':
                return 255;
            default:
                return 0;
        }
    };
    struct Case {
        const char* src;
        const char* dst;
        int opacity;
    };
    // Opacities of 255 exercise the copied opaque runs; 1, 2, 128, 254 and 300 exercise scaled and
    // clamped weights.
    const Case cases[] = {
        {"####....####", "############", 255}, {"####....####", "............", 255},
        {"####....####", "hhhhhhhhhhhh", 255}, {"#h#.e#1##..#", "#.h#.h#.h#.h", 255},
        {"....hh####e.", "h#.h#.h#.h#.", 255}, {"############", "#...hhhh####", 255},
        {"............", "#...hhhh####", 255}, {"e#e#e#e#e#e#", "..##hh..##hh", 255},
        {"#.#.#.#.#.#.", "hhhhhhhh####", 255}, {"11111111####", "h.#h.#h.#h.#", 2},
        {"1h1h1h####..", "h.#h.#h.#h.#", 128}, {"##..##ee11hh", ".#h.#h.#h.#h", 254},
        {"##..##ee11hh", ".#h.#h.#h.#h", 300}, {"#h#.e#1##..#", "#.h#.h#.h#.h", 1},
    };
    // Takes the reference from the shared list by name, so both tests hold the operation to the
    // same definition; the assertion stops the test if the name is not found.
    const RefFn ref = [] {
        for (const Op& op : AllOps())
            if (op.name == "BltAlphaOver") return op.ref;
        return RefFn{};
    }();
    ASSERT_TRUE(ref);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.src) + " over " + c.dst + " o=" + std::to_string(c.opacity));
        const int w = static_cast<int>(std::strlen(c.src));
        for (Order order : {Order::kBottomUp, Order::kTopDown}) {
            // Source and destination always have opposite row orders, and both pairings are run.
            auto src = order == Order::kBottomUp ? std::unique_ptr<ILayer>(new CDIB)
                                                 : std::unique_ptr<ILayer>(new TopDownLayer);
            auto dst = order == Order::kBottomUp ? std::unique_ptr<ILayer>(new TopDownLayer)
                                                 : std::unique_ptr<ILayer>(new CDIB);
            src->Create(w, 2);
            dst->Create(w, 2);
            std::vector<Px> want;
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < w; ++x) {
                    // Colours change with x, and blue also with y, so the two rows differ, for
                    // example x = 3, y = 1 gives blue 31, green 179 and red 93.
                    const Px s{static_cast<uint8_t>(10 * x + y), static_cast<uint8_t>(200 - 7 * x),
                               static_cast<uint8_t>(31 * x),
                               static_cast<uint8_t>(alphaOf(c.src[x]))};
                    Px d{static_cast<uint8_t>(250 - 9 * x), static_cast<uint8_t>(3 * x + y),
                         static_cast<uint8_t>(77 + x), static_cast<uint8_t>(alphaOf(c.dst[x]))};
                    SetPx(*src, x, y, s);
                    SetPx(*dst, x, y, d);
                    // The expected pixel is computed from the same source and destination values
                    // before the blit.
                    ref(d, s, Px{}, c.opacity);
                    want.push_back(d);
                }
            dst->BltAlphaOver(0, 0, w, 2, src.get(), 0, 0, c.opacity);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < w; ++x) {
                    const Px got = GetPx(*dst, x, y), exp = want[static_cast<size_t>(y * w + x)];
                    EXPECT_EQ(got, exp)
                        << "at " << x << "," << y << " got " << int(got.b) << "," << int(got.g)
                        << "," << int(got.r) << "," << int(got.a) << " want " << int(exp.b) << ","
                        << int(exp.g) << "," << int(exp.r) << "," << int(exp.a);
                }
        }
    }
}

// A layer laid over itself one pixel to the right reads, at each pixel, what
// the pixel before it has just become: an opaque run carries its first
// pixel along the row, as pixel-by-pixel blending does.
TEST(BlendAlphaOver, OverItselfEachPixelReadsTheOneJustWritten) {
    // A single opaque row with a distinct colour at each pixel.
    CDIB l;
    l.Create(6, 1);
    for (int x = 0; x < 6; ++x)
        SetPx(l, x, 0, Px{static_cast<uint8_t>(x), static_cast<uint8_t>(10 * x), 7, 255});
    // Each pixel from x = 1 on is drawn from the pixel to its left, which has already been
    // written.
    l.BltAlphaOver(1, 0, 5, 1, &l, 0, 0, 255);
    // Pixel 0 lies outside the rectangle, and every later pixel copies its left neighbour in turn,
    // so the whole row ends up as pixel 0.
    for (int x = 0; x < 6; ++x) EXPECT_EQ(GetPx(l, x, 0), (Px{0, 0, 7, 255})) << "at " << x;
}

// Rectangles that reach past any edge draw exactly the part inside, as the
// same operation with the rectangle cut by hand, and touch nothing outside.
TEST(BlendClip, OutsideRectanglesDrawOnlyTheInsidePart) {
    struct R {
        int dx, dy, w, h, sx, sy;
    };
    // Rectangles that start before the layer, end past it, read the source from a negative or far
    // offset, lie wholly outside, or are wider than the layer.
    const R rects[] = {
        {-3, -2, 10, 8, 0, 0},        {kW - 4, kH - 3, 10, 10, 1, 1}, {2, 3, 6, 5, -4, -1},
        {1, 1, 9, 9, kW - 5, kH - 2}, {-100, -100, 5, 5, 0, 0},       {kW, 0, 4, 4, 0, 0},
        {0, 0, 4, 4, kW, kH},         {-5, 4, kW + 10, 3, -2, 0},
    };
    for (const Op& op : AllOps()) {
        for (const R& r : rects) {
            SCOPED_TRACE(op.name + " at " + std::to_string(r.dx) + "," + std::to_string(r.dy));
            // Cut the rectangle by hand: destination and source move together.
            int64_t dx = r.dx, dy = r.dy, w = r.w, h = r.h, sx = r.sx, sy = r.sy;
            // Operations named with a leading "Blt" read a source, so the source bounds limit the
            // cut as well.
            bool hasSource = op.name.find("Blt") == 0;
            // Moves the start forward until both the destination and, where used, the source start
            // at 0 or more, shifting them together and shortening the length to match; then caps
            // the length by the room left. For example d = -3, s = 0, n = 10 gives lo = 3, then d
            // = 0, s = 3, n = 7.
            auto cut = [](int64_t& d, int64_t& s, int64_t& n, int64_t lim, bool src) {
                int64_t lo = std::max<int64_t>({0, -d, src ? -s : 0});
                d += lo;
                s += lo;
                n -= lo;
                n = std::min<int64_t>(n, lim - d);
                if (src) n = std::min<int64_t>(n, lim - s);
            };
            cut(dx, sx, w, kW, hasSource);
            cut(dy, sy, h, kH, hasSource);

            // The clipped result goes into a guarded top-down layer, so writes outside it are
            // caught; the expected one is bottom-up.
            auto clipped = MakeLayer(Order::kTopDown);
            auto expected = MakeLayer(Order::kBottomUp);
            auto src = MakeLayer(Order::kBottomUp);
            auto base = MakeLayer(Order::kBottomUp);
            FillInteresting(*clipped, 1, false);
            FillInteresting(*expected, 1, false);
            FillInteresting(*src, 2, true);
            FillInteresting(*base, 3, true);
            op.run(*clipped, r.dx, r.dy, r.w, r.h, *src, r.sx, r.sy, *base, 128);
            // When the cut leaves nothing, the expected layer keeps its starting pixels.
            if (w > 0 && h > 0)
                op.run(*expected, int(dx), int(dy), int(w), int(h), *src, int(sx), int(sy), *base,
                       128);
            EXPECT_TRUE(static_cast<TopDownLayer*>(clipped.get())->GuardsIntact());
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    ASSERT_EQ(GetPx(*clipped, x, y), GetPx(*expected, x, y)) << x << "," << y;
        }
    }
}

TEST(BlendClip, ExtremeCoordinatesAreHarmless) {
    CDIB d, s;
    d.Create(5, 4);
    s.Create(3, 3);
    const int32_t big = INT32_MAX, small = INT32_MIN;
    // The test passes if none of these calls with extreme coordinates, a null source or a
    // never-created layer crashes or throws.
    d.BltCopy(small, small, big, big, &s, 0, 0, 1);
    d.BltAlpha(big, big, big, big, &s, small, small);
    d.BltCopy(-2, -2, big, big, &s, -2, -2, 1);
    d.FillRect(small, 0, big, big, 0xFFFFFFFF, 1);
    d.ClearRect(1, 1, small, 3);
    d.BltCopy(0, 0, 5, 4, nullptr, 0, 0, 1);
    CDIB empty;  // never created: no pixels at all
    d.BltCopy(0, 0, 5, 4, &empty, 0, 0, 1);
    empty.BltCopy(0, 0, 5, 4, &d, 0, 0, 1);
    empty.ClearAll();
    SUCCEED();
}

TEST(MultiplyTable, HoldsTheFlooredProducts) {
    CDIB layer;
    MultiplyTable t = layer.GetMultiplyTable();
    EXPECT_EQ(t, MultiplyTable255);
    // Every entry of the 256 by 256 table must equal the floored product, for example t[128][255]
    // = 128.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) ASSERT_EQ(t[a][b], a * b / 255);
    EXPECT_EQ(t[1][254], 0);
    EXPECT_EQ(t[128][128], 64);
    EXPECT_EQ(t[128][255], 128);
    EXPECT_EQ(t[254][1], 0);
}

// The values the definitions single out, read straight off the layers.
TEST(BlendEdges, NamedValues) {
    CDIB d, s;
    d.Create(1, 1);
    s.Create(1, 1);
    // Sets both 1x1 pixels to grey, opaque, runs the mode at full opacity and returns the blue
    // byte.
    auto mode = [&](void (ILayer::*fn)(int32_t, int32_t, int32_t, int32_t, ILayer*, int32_t,
                                       int32_t, int32_t),
                    int sv, int dv) {
        SetPx(s, 0, 0, Px{uint8_t(sv), uint8_t(sv), uint8_t(sv), 255});
        SetPx(d, 0, 0, Px{uint8_t(dv), uint8_t(dv), uint8_t(dv), 255});
        (d.*fn)(0, 0, 1, 1, &s, 0, 0, 255);
        return int(GetPx(d, 0, 0).b);
    };
    // Destination 127 takes the lower branch: 2 * 255 * 127 / 255 = 254.
    EXPECT_EQ(mode(&ILayer::BltOverlay, 255, 127), 254);
    // Destination 128 takes the upper branch: 2 * (0 + 128 - 0) - 255 = 1.
    EXPECT_EQ(mode(&ILayer::BltOverlay, 0, 128), 1);
    EXPECT_EQ(mode(&ILayer::BltColorDodge, 255, 0), 255);
    EXPECT_EQ(mode(&ILayer::BltColorBurn, 0, 255), 0);

    SetPx(d, 0, 0, Px{255, 255, 255, 9});
    d.GrayscaleRect(0, 0, 1, 1);
    // The grey weights give 254 for white, and the alpha of 9 is kept.
    EXPECT_EQ(GetPx(d, 0, 0), (Px{254, 254, 254, 9}));
    SetPx(d, 0, 0, Px{255, 255, 255, 9});
    d.SepiaRect(0, 0, 1, 1);
    EXPECT_EQ(GetPx(d, 0, 0), (Px{144, 199, 239, 9}));

    // BltOpacity at full opacity copies the alpha even without withAlpha.
    SetPx(s, 0, 0, Px{1, 2, 3, 4});
    SetPx(d, 0, 0, Px{9, 9, 9, 200});
    // The last argument 0 turns off alpha mixing, yet full opacity still copies all four bytes.
    d.BltOpacity(0, 0, 1, 1, &s, 0, 0, 255, 0);
    EXPECT_EQ(GetPx(d, 0, 0), (Px{1, 2, 3, 4}));
    // BltAlphaOver onto a transparent destination takes T[o][sa] as alpha.
    SetPx(s, 0, 0, Px{10, 20, 30, 200});
    SetPx(d, 0, 0, Px{99, 99, 99, 0});
    d.BltAlphaOver(0, 0, 1, 1, &s, 0, 0, 128);
    // 128 * 200 / 255 = 100, written as the alpha together with the source colour.
    EXPECT_EQ(GetPx(d, 0, 0), (Px{10, 20, 30, uint8_t(128 * 200 / 255)}));
}

TEST(Layers, CreateResizeAndHeader) {
    CDIB a;
    // A layer that was never created already reports itself modified.
    EXPECT_EQ(a.IsModified(), 1);
    EXPECT_EQ(a.GetSize(), std::make_pair(0, 0));
    a.Create(3, 2);
    EXPECT_EQ(a.GetKind(), 0);
    EXPECT_EQ(a.GetDC(), nullptr);
    // Three pixels of four bytes give a stride of 12. The negative pitch means moving down one row
    // steps back through memory.
    EXPECT_EQ(a.GetStride(), 12);
    EXPECT_EQ(a.GetPitch(), -12);
    EXPECT_EQ(a.GetPixelOffset(1, 0), 12 + 4);  // row 0 is the last row in memory
    // Row 1 is the last row of a two-row layer and sits at the start of the bits.
    EXPECT_EQ(a.GetPixelPtr(0, 1), a.GetBits());
    const BITMAPINFOHEADER* h = a.GetBitmapInfo();
    // A positive height in the standard Windows bitmap header marks the image as bottom-up; the
    // 24-byte image size is 12 bytes times 2 rows.
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biWidth, 3);
    EXPECT_EQ(h->biHeight, 2);
    EXPECT_EQ(h->biBitCount, 32);
    EXPECT_EQ(h->biSizeImage, 24u);
    EXPECT_EQ(a.GetSize(), std::make_pair(0, 0));  // only Resize records the size
    a.FillRect(0, 0, 3, 2, 0xFFFFFFFF, 1);
    // Resize records the size and leaves every pixel zero, even though the layer was filled white
    // just before.
    a.Resize(4, 5);
    EXPECT_EQ(a.GetSize(), std::make_pair(4, 5));
    EXPECT_EQ(a.GetWidth(), 4);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(GetPx(a, x, y), Px{});

    // The DC-backed layer reports kind 1 and a non-null device context, where a plain CDIB reports
    // 0 and none.
    CDIBDC dc;
    dc.Create(2, 2);
    EXPECT_EQ(dc.GetKind(), 1);
    EXPECT_NE(dc.GetDC(), nullptr);

    CDIB zero;
    zero.Create(0, 0);
    // With no pixels, ClearAll changes nothing and the flag stays clear.
    zero.SetModified(0);
    zero.ClearAll();
    EXPECT_EQ(zero.IsModified(), 0);
}

TEST(Layers, ImpossibleSizesThrowAndLeaveNothing) {
    // Negative sides, a side one past the limit, and a size too large to allocate.
    for (auto [w, h] : {std::pair{-1, 4}, std::pair{4, -1}, std::pair{CDIB::kMaxLayerSide + 1, 1},
                        std::pair{65535, 65535}}) {
        CDIB a;
        a.Create(2, 2);
        try {
            // A failed Create must throw the string type and also free the layer's earlier 2 by 2
            // buffer, leaving null bits and width 0.
            a.Create(w, h);
            ADD_FAILURE() << "no exception for " << w << "x" << h;
        } catch (const CStringUTF8& e) {
            EXPECT_EQ(e.Str(), "CDIB::Create: Failed to allocate buffer.");
        }
        EXPECT_EQ(a.GetBits(), nullptr);
        EXPECT_EQ(a.GetWidth(), 0);
    }
}

}  // namespace
