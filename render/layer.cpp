/*
 * Implements ILayer's pixel operations on four-byte pixels whose byte 3 is alpha, with rows
 * addressed bottom-up through GetPixelOffset and a negative GetPitch. Every source operation first
 * clips its rectangle against both layers in ClipFrame. RunRows then locks the layers, fetches
 * their bits and hands each destination and source row to a per-row lambda. Fill operations take
 * the same path without a source, and the blend modes add a per-channel mixing step in
 * RunBlendMode. MultiplyTable255 is filled once by the first ILayer constructed, and the
 * soft-light table is filled on the first soft-light blend.
 */
#include "render/layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "render/blend_rows.h"

// T[a][b] = floor(a * b / 255), e.g. [200][100] = 78 and [128][255] = 128; row a scales any byte
// by a / 255.
uint8_t MultiplyTable255[256][256];

namespace {

std::once_flag g_tableOnce;

void FillMultiplyTable() {
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) MultiplyTable255[a][b] = static_cast<uint8_t>(a * b / 255);
}

// The soft-light function of every (s, d) pair, computed once in floating
// point exactly as the per-pixel definition says.
using ByteTable = uint8_t[256][256];
// Row s = 128 has e = 1 and leaves d unchanged; s = 0 has e ≈ 1.99, so d = 128 becomes 64; s = 255
// has e ≈ 0.5, so d = 64 becomes 127. Values are truncated, and call_once fills the table only
// once even if two threads reach it together.
const ByteTable& SoftLightTable() {
    static ByteTable table;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int s = 0; s < 256; ++s) {
            double e = s >= 128 ? 128.0 / s : (255.0 - s) / 128.0;
            for (int d = 0; d < 256; ++d)
                table[s][d] =
                    static_cast<uint8_t>(static_cast<int>(255.0 * std::pow(d / 255.0, e)));
        }
    });
    return table;
}

// Stands for an unbounded source side; a quarter of the maximum keeps sLimit - s in ClipAxis from
// overflowing for any 32-bit start.
constexpr int64_t kNoLimit = INT64_MAX / 4;

// Clips one axis so that d .. d + len lies in [0, dLimit) and s .. s + len in
// [0, sLimit), moving both starts together. False when nothing is left.
bool ClipAxis(int64_t& d, int64_t& s, int64_t& len, int64_t dLimit, int64_t sLimit) {
    // Example: d = -3, s = 5, len = 10, dLimit = 100, sLimit = 10 becomes d = 0, s = 8, len = 7,
    // and then len = min(7, 100, 2) = 2.
    if (d < 0) {
        s -= d;
        len += d;
        d = 0;
    }
    if (s < 0) {
        d -= s;
        len += s;
        s = 0;
    }
    // A start at or beyond its limit makes len zero or negative, which reports an empty clip.
    len = std::min({len, dLimit - d, sLimit - s});
    return len > 0;
}

// The returned row maps x to a * x / 255, so one lookup replaces a multiply and a divide per
// channel.
inline const uint8_t* Row(int a) {
    return MultiplyTable255[a];
}

using blend::MixBy;
using blend::SourceOver;

// Byte 0 is compared with the key's lowest byte, so a key 0x00RRGGBB matches memory bytes BB, GG,
// RR; alpha is ignored.
inline bool SameRgb(const uint8_t* p, uint32_t key) {
    return p[0] == (key & 0xFF) && p[1] == ((key >> 8) & 0xFF) && p[2] == ((key >> 16) & 0xFF);
}

// Writes all four bytes, so the colour's top byte becomes the pixel's alpha, and a colour with top
// byte 0 leaves the pixel transparent.
inline void PutColor(uint8_t* d, uint32_t color) {
    d[0] = static_cast<uint8_t>(color);
    d[1] = static_cast<uint8_t>(color >> 8);
    d[2] = static_cast<uint8_t>(color >> 16);
    d[3] = static_cast<uint8_t>(color >> 24);
}

}  // namespace

// The rectangle of one operation after clipping.
struct ILayer::Frame {
    // Destination corner, clipped size and source corner, all inside both layers once ClipFrame
    // returns true.
    int32_t dx, dy, w, h, sx, sy;
};

ILayer::ILayer() {
    // Every operation runs on an existing ILayer, so the shared table is filled before any of them
    // reads it.
    std::call_once(g_tableOnce, FillMultiplyTable);
}

ILayer::~ILayer() = default;

void ILayer::SetHeader(int32_t width, int32_t height) {
    // The header is zeroed first, so only width, height and image size are set; the size is w * h
    // * 4 in 32-bit unsigned arithmetic.
    header_ = BITMAPINFOHEADER{};
    header_.biWidth = width;
    header_.biHeight = height;
    header_.biSizeImage = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4u;
}

ptrdiff_t ILayer::GetPixelOffset(int32_t x, int32_t y) {
    // Rows are stored bottom-up: with height 10 and stride 40, pixel (2, 0) is at 9 * 40 + 8 =
    // 368.
    return (static_cast<ptrdiff_t>(GetHeight()) - 1 - y) * GetStride() +
           4 * static_cast<ptrdiff_t>(x);
}

ptrdiff_t ILayer::GetPitch() {
    // Moving one row down the image moves one stride back in memory, hence the negative pitch.
    return -static_cast<ptrdiff_t>(GetStride());
}

uint8_t* ILayer::GetPixelPtr(int32_t x, int32_t y) {
    return GetBits() + GetPixelOffset(x, y);
}

void ILayer::Resize(int32_t width, int32_t height) {
    RecordSize(width, height);
}

// ---- the shared frame ----

bool ILayer::ClipFrame(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                       int32_t sy, Frame& f) {
    // Without a source, the source start mirrors the destination and kNoLimit leaves the source
    // side unbounded, so only the destination bounds clip; the resulting sx and sy are then
    // unused.
    if (w < 1 || h < 1) return false;
    int64_t x = dx, y = dy, cw = w, ch = h;
    int64_t u = src ? sx : dx, v = src ? sy : dy;
    if (!ClipAxis(x, u, cw, GetWidth(), src ? src->GetWidth() : kNoLimit)) return false;
    if (!ClipAxis(y, v, ch, GetHeight(), src ? src->GetHeight() : kNoLimit)) return false;
    f = Frame{static_cast<int32_t>(x),  static_cast<int32_t>(y), static_cast<int32_t>(cw),
              static_cast<int32_t>(ch), static_cast<int32_t>(u), static_cast<int32_t>(v)};
    return true;
}

// Walks the frame's rows: op(destination row, source row or null, pixels).
template <class RowOp>
void ILayer::RunRows(const Frame& f, ILayer* src, bool markModified, RowOp&& op) {
    // The destination is locked before the source and unlocked after it; a layer used as its own
    // source is locked once.
    Lock();
    if (src && src != this) src->Lock();
    uint8_t* dBits = GetBits();
    // A source kept as one colour (IsOneColour) is read as one row of its
    // colour standing for every row: its own pixels, which GetBits would
    // write first, stay unwritten.
    uint32_t colour = 0;
    std::vector<uint32_t> colourRow;
    const bool oneColour = src && src != this && src->IsOneColour(&colour);
    if (oneColour) colourRow.assign(static_cast<size_t>(f.w), colour);
    const uint8_t* sBits = oneColour ? reinterpret_cast<const uint8_t*>(colourRow.data())
                           : src     ? src->GetBits()
                                     : nullptr;
    // When either layer yields no bits, no row is visited and the modified flag is left as it was.
    if (dBits && (sBits || !src)) {
        uint8_t* d = dBits + GetPixelOffset(f.dx, f.dy);
        const uint8_t* s = !src        ? nullptr
                           : oneColour ? sBits
                                       : sBits + src->GetPixelOffset(f.sx, f.sy);
        // A one-colour source reads the same colour row for every row (pitch 0), and fill
        // operations carry a null source with pitch 0.
        ptrdiff_t dPitch = GetPitch(), sPitch = src && !oneColour ? src->GetPitch() : 0;
        if (markModified) SetModified(1);
        if (dPitch < 0) {
            // Rows stored bottom-up: walk them in memory order, last row
            // first, which streams through memory the way the hardware
            // prefetches best. Rows are independent, so the order is free.
            d += dPitch * (f.h - 1);
            // Source and destination are moved to the last row and reversed together, so
            // destination row k still meets source row k even when the source is stored top-down;
            // a null source stays null.
            s += sPitch * (f.h - 1);
            dPitch = -dPitch;
            sPitch = -sPitch;
        }
        for (int32_t row = 0; row < f.h; ++row, d += dPitch, s += sPitch) op(d, s, f.w);
    }
    if (src && src != this) src->Unlock();
    Unlock();
}

template <class RowOp>
void ILayer::RunSourceOp(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                         int32_t sy, bool markModified, RowOp&& op) {
    Frame f;
    // A null source makes every source operation a no-op.
    if (!src || !ClipFrame(dx, dy, w, h, src, sx, sy, f)) return;
    RunRows(f, src, markModified, op);
}

template <class RowOp>
void ILayer::RunFillOp(int32_t dx, int32_t dy, int32_t w, int32_t h, RowOp&& op) {
    Frame f;
    if (!ClipFrame(dx, dy, w, h, nullptr, 0, 0, f)) return;
    // Fill operations always mark the layer modified, including the alpha-only SetAlphaRect and
    // HalveAlphaRect.
    RunRows(f, nullptr, true, [&](uint8_t* d, const uint8_t*, int n) { op(d, n); });
}

// The blend modes: a = T[o][sa], and each colour channel is mixed by a with
// the mode's function f(s, d).
template <class PixelFn>
void ILayer::RunBlendMode(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                          int32_t sy, int32_t opacity, PixelFn&& fn) {
    // Opacity above 255 acts as 255. With a = opacity * sa / 255, each channel becomes a * f / 255
    // + (255 - a) * d / 255: for a = 128, f = 200 and d = 100 that is 100 + 49 = 149. Destination
    // alpha is never changed, and fn's result indexes a table row, so it must lie in 0..255.
    if (opacity <= 0) return;
    const uint8_t* to = Row(std::min(opacity, 255));
    RunSourceOp(dx, dy, w, h, src, sx, sy, true, [&](uint8_t* d, const uint8_t* s, int n) {
        for (int i = 0; i < n; ++i, d += 4, s += 4) {
            int a = to[s[3]];
            // A zero weight leaves the destination pixel untouched, so transparent source pixels
            // cost no table lookups.
            if (a == 0) continue;
            const uint8_t* ta = Row(a);
            const uint8_t* tb = Row(255 - a);
            for (int c = 0; c < 3; ++c) {
                int f = fn(static_cast<int>(s[c]), static_cast<int>(d[c]));
                d[c] = static_cast<uint8_t>(ta[f] + tb[d[c]]);
            }
        }
    });
}

// ---- copies and alpha blends ----

void ILayer::BltCopy(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                     int32_t sy, int32_t mode) {
    // Mode 1 copies whole pixels including alpha, and memmove keeps a row correct when a layer is
    // copied onto itself; any other mode hands the rows to CopyColorRow.
    if (mode == 1) {
        RunSourceOp(dx, dy, w, h, src, sx, sy, true, [](uint8_t* d, const uint8_t* s, int n) {
            std::memmove(d, s, static_cast<size_t>(n) * 4);
        });
    } else {
        RunSourceOp(dx, dy, w, h, src, sx, sy, true, blend::CopyColorRow);
    }
}

void ILayer::BltAlpha(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                      int32_t sy) {
    RunSourceOp(dx, dy, w, h, src, sx, sy, true, blend::AlphaRow);
}

void ILayer::BltNonTransparent(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src,
                               int32_t sx, int32_t sy) {
    RunSourceOp(dx, dy, w, h, src, sx, sy, true, [](uint8_t* d, const uint8_t* s, int n) {
        // The whole pixel, alpha included, replaces the destination wherever the source alpha is
        // non-zero, so partly transparent pixels are copied rather than blended.
        for (int i = 0; i < n; ++i, d += 4, s += 4)
            if (s[3] != 0) std::memcpy(d, s, 4);
    });
}

void ILayer::CopyAlpha(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                       int32_t sy, bool markModified) {
    RunSourceOp(dx, dy, w, h, src, sx, sy, markModified, [](uint8_t* d, const uint8_t* s, int n) {
        // Only byte 3 is written; the destination colour stays as it was.
        for (int i = 0; i < n; ++i, d += 4, s += 4) d[3] = s[3];
    });
}

void ILayer::BltAlphaCopy(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                          int32_t sy) {
    CopyAlpha(dx, dy, w, h, src, sx, sy, true);
}

void ILayer::BltOpacity(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                        int32_t sy, int32_t opacity, int32_t withAlpha) {
    if (opacity <= 0) return;
    // Full opacity becomes an exact copy, alpha included; only withAlpha == 1 counts as true.
    if (opacity >= 255) return BltCopy(dx, dy, w, h, src, sx, sy, 1);
    bool alpha = withAlpha == 1;
    RunSourceOp(dx, dy, w, h, src, sx, sy, true, [&](uint8_t* d, const uint8_t* s, int n) {
        blend::OpacityRow(d, s, n, opacity, alpha);
    });
}

void ILayer::BltCrossFade(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                          int32_t sy, int32_t opacity, ILayer* base) {
    if (opacity <= 0) return;
    if (opacity >= 255) return BltCopy(dx, dy, w, h, src, sx, sy, 1);
    Frame f;
    if (!src || !base || !ClipFrame(dx, dy, w, h, src, sx, sy, f)) return;
    // The base is read at the destination's position, so it limits the
    // rectangle from the same corner.
    f.w = std::min(f.w, base->GetWidth() - f.dx);
    f.h = std::min(f.h, base->GetHeight() - f.dy);
    if (f.w < 1 || f.h < 1) return;
    bool lockBase = base != this && base != src;
    if (lockBase) base->Lock();
    // A base without bits makes the whole fade a no-op.
    if (const uint8_t* baseBits = base->GetBits()) {
        const uint8_t* b0 = baseBits + base->GetPixelOffset(f.dx, f.dy);
        ptrdiff_t basePitch = base->GetPitch();
        uint8_t* d0 = GetBits() + GetPixelOffset(f.dx, f.dy);
        ptrdiff_t dPitch = GetPitch();
        RunRows(f, src, true, [&](uint8_t* d, const uint8_t* s, int n) {
            // The base row that lies under this destination row.
            blend::CrossFadeRow(d, s, b0 + (d - d0) / dPitch * basePitch, n, opacity);
        });
    }
    if (lockBase) base->Unlock();
}

void ILayer::BltAlphaOpacity(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                             int32_t sy, int32_t opacity) {
    if (opacity <= 0) return;
    // Full opacity is handed to BltAlpha.
    if (opacity >= 255) return BltAlpha(dx, dy, w, h, src, sx, sy);
    RunSourceOp(dx, dy, w, h, src, sx, sy, true, [&](uint8_t* d, const uint8_t* s, int n) {
        blend::AlphaOpacityRow(d, s, n, opacity);
    });
}

void ILayer::BltAlphaOver(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                          int32_t sy, int32_t opacity) {
    if (opacity <= 0) return;
    // Each pixel's weight is opacity * sa / 255; at opacity 255 the row is the identity, which the
    // run scan below relies on.
    const uint8_t* to = Row(std::min(opacity, 255));
    // A source pixel of weight 255 (opaque, at full opacity) gives, in each
    // branch below, the source pixel itself (colour and alpha 255) over any
    // destination: runs of them are copied whole. A layer laid over itself
    // is walked pixel by pixel, as a copy of a run could read what the run
    // already wrote.
    const bool copyRuns = src != this;
    RunSourceOp(dx, dy, w, h, src, sx, sy, true, [=](uint8_t* d, const uint8_t* s, int n) {
        for (int i = 0; i < n; ++i, d += 4, s += 4) {
            int a = to[s[3]];
            if (a == 0) continue;
            // A weight of 255 occurs only with opacity 255 and source alpha 255, so testing raw
            // source alpha finds the rest of the run.
            if (a == 255 && copyRuns) {
                int run = 1;
                while (i + run < n && s[4 * run + 3] == 255) ++run;
                std::memcpy(d, s, static_cast<size_t>(run) * 4);
                i += run - 1;
                d += 4 * (run - 1);
                s += 4 * (run - 1);
                continue;
            }
            // A transparent destination takes the source colour with the weight as its alpha:
            // opacity 128 over a source alpha of 255 gives alpha 128.
            if (d[3] == 0) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = static_cast<uint8_t>(a);
            } else if (d[3] == 255) {
                MixBy(d, s, a);
            } else {
                SourceOver(d, s, a);
            }
        }
    });
}

// ---- the blend modes ----

void ILayer::BltMultiply(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                         int32_t sy, int32_t opacity) {
    // s = 128 and d = 200 give 100.
    RunBlendMode(dx, dy, w, h, src, sx, sy, opacity, [](int s, int d) { return s * d / 255; });
}

void ILayer::BltSubtract(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                         int32_t sy, int32_t opacity) {
    RunBlendMode(dx, dy, w, h, src, sx, sy, opacity,
                 [](int s, int d) { return std::max(d - s, 0); });
}

void ILayer::BltScreen(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                       int32_t sy, int32_t opacity) {
    RunBlendMode(dx, dy, w, h, src, sx, sy, opacity,
                 [](int s, int d) { return 255 - (255 - s) * (255 - d) / 255; });
}

void ILayer::BltOverlay(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                        int32_t sy, int32_t opacity) {
    RunBlendMode(dx, dy, w, h, src, sx, sy, opacity, [](int s, int d) {
        // The branch is chosen by the destination; BltHardLight below chooses by the source.
        return d < 128 ? 2 * s * d / 255 : 2 * (s + d - s * d / 255) - 255;
    });
}

void ILayer::BltColorDodge(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                           int32_t sy, int32_t opacity) {
    // s = 255 is answered directly, which also avoids dividing by zero; otherwise d = 100, s = 155
    // gives min(255, 255) = 255.
    RunBlendMode(dx, dy, w, h, src, sx, sy, opacity,
                 [](int s, int d) { return s == 255 ? 255 : std::min(d * 255 / (255 - s), 255); });
}

void ILayer::BltColorBurn(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                          int32_t sy, int32_t opacity) {
    RunBlendMode(dx, dy, w, h, src, sx, sy, opacity,
                 [](int s, int d) { return s == 0 ? 0 : std::max((d - 255) * 255 / s + 255, 0); });
}

void ILayer::BltDarken(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                       int32_t sy, int32_t opacity) {
    RunBlendMode(dx, dy, w, h, src, sx, sy, opacity, [](int s, int d) { return std::min(s, d); });
}

void ILayer::BltLighten(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                        int32_t sy, int32_t opacity) {
    RunBlendMode(dx, dy, w, h, src, sx, sy, opacity, [](int s, int d) { return std::max(s, d); });
}

void ILayer::BltSoftLight(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                          int32_t sy, int32_t opacity) {
    // The first soft-light blend builds the table; later calls only read it.
    const ByteTable& soft = SoftLightTable();
    RunBlendMode(dx, dy, w, h, src, sx, sy, opacity,
                 [&soft](int s, int d) { return static_cast<int>(soft[s][d]); });
}

void ILayer::BltHardLight(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                          int32_t sy, int32_t opacity) {
    RunBlendMode(dx, dy, w, h, src, sx, sy, opacity, [](int s, int d) {
        return s < 128 ? std::min(2 * s * d / 255, 255)
                       : std::min(2 * (s + d - s * d / 255) - 255, 255);
    });
}

void ILayer::BltExclusion(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                          int32_t sy, int32_t opacity) {
    // s = 255 gives 255 - d, and s = 0 leaves d unchanged.
    RunBlendMode(dx, dy, w, h, src, sx, sy, opacity,
                 [](int s, int d) { return s + d - 2 * s * d / 255; });
}

// ---- alpha-channel arithmetic (these leave the modified word alone) ----

void ILayer::BltAlphaChannelScaled(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src,
                                   int32_t sx, int32_t sy, float factor) {
    // A negative factor does nothing, and a factor of 1 or more (or NaN, which also fails the
    // test) copies the alpha. A fraction truncates: alpha 200 at 0.5 becomes 100.
    if (factor < 0) return;
    // A whole factor copies the alpha as BltAlphaCopy does, but as an
    // alpha-channel operation it leaves the modified word alone.
    if (!(factor < 1.0f)) return CopyAlpha(dx, dy, w, h, src, sx, sy, false);
    RunSourceOp(dx, dy, w, h, src, sx, sy, false, [&](uint8_t* d, const uint8_t* s, int n) {
        for (int i = 0; i < n; ++i, d += 4, s += 4)
            d[3] = static_cast<uint8_t>(static_cast<int>(static_cast<float>(s[3]) * factor));
    });
}

void ILayer::BltAlphaChannel(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                             int32_t sy, int32_t opacity) {
    // Zero opacity is not skipped: it writes alpha 0 over the whole rectangle. Opacity 128 turns a
    // source alpha of 255 into 128.
    if (opacity < 0) return;
    // Full opacity copies the alpha as BltAlphaCopy does, unmarked (above).
    if (opacity >= 255) return CopyAlpha(dx, dy, w, h, src, sx, sy, false);
    const uint8_t* to = Row(opacity);
    RunSourceOp(dx, dy, w, h, src, sx, sy, false, [&](uint8_t* d, const uint8_t* s, int n) {
        for (int i = 0; i < n; ++i, d += 4, s += 4) d[3] = to[s[3]];
    });
}

void ILayer::BltAddAlpha(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                         int32_t sy) {
    RunSourceOp(dx, dy, w, h, src, sx, sy, false, [](uint8_t* d, const uint8_t* s, int n) {
        for (int i = 0; i < n; ++i, d += 4, s += 4)
            d[3] = static_cast<uint8_t>(std::min(d[3] + s[3], 255));
    });
}

void ILayer::BltMultiplyAlpha(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                              int32_t sy) {
    RunSourceOp(dx, dy, w, h, src, sx, sy, false, [](uint8_t* d, const uint8_t* s, int n) {
        for (int i = 0; i < n; ++i, d += 4, s += 4)
            if (d[3] != 0) d[3] = MultiplyTable255[d[3]][s[3]];
    });
}

void ILayer::BltAddAlphaOpacity(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src,
                                int32_t sx, int32_t sy, int32_t opacity) {
    if (opacity < 0) return;
    // Full opacity takes the plain saturating add.
    if (opacity >= 255) return BltAddAlpha(dx, dy, w, h, src, sx, sy);
    const uint8_t* to = Row(opacity);
    RunSourceOp(dx, dy, w, h, src, sx, sy, false, [&](uint8_t* d, const uint8_t* s, int n) {
        for (int i = 0; i < n; ++i, d += 4, s += 4)
            d[3] = static_cast<uint8_t>(std::min(d[3] + to[s[3]], 255));
    });
}

// ---- colour keys and compositing ----

void ILayer::BltColorKey(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                         int32_t sy, uint32_t key) {
    // Only the colour bytes are written; destination alpha stays, and the key's top byte is
    // ignored.
    RunSourceOp(dx, dy, w, h, src, sx, sy, true, [&](uint8_t* d, const uint8_t* s, int n) {
        for (int i = 0; i < n; ++i, d += 4, s += 4) {
            if (SameRgb(s, key)) continue;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    });
}

void ILayer::BltColorKeyAlpha(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                              int32_t sy, uint32_t key) {
    RunSourceOp(dx, dy, w, h, src, sx, sy, true, [&](uint8_t* d, const uint8_t* s, int n) {
        for (int i = 0; i < n; ++i, d += 4, s += 4) {
            // Transparent and key-coloured pixels are skipped, opaque ones copy their colour, and
            // partial ones mix by their alpha; destination alpha is never written.
            if (s[3] == 0 || SameRgb(s, key)) continue;
            if (s[3] == 255) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            } else {
                MixBy(d, s, s[3]);
            }
        }
    });
}

void ILayer::BltKeyMask(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                        int32_t sy, uint32_t key, uint32_t color) {
    RunSourceOp(dx, dy, w, h, src, sx, sy, true, [&](uint8_t* d, const uint8_t* s, int n) {
        // Every destination pixel is rewritten whole: the colour with its top byte as alpha where
        // the source matches the key, and all zeros elsewhere.
        for (int i = 0; i < n; ++i, d += 4, s += 4) PutColor(d, SameRgb(s, key) ? color : 0);
    });
}

void ILayer::BltComposite(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                          int32_t sy) {
    RunSourceOp(dx, dy, w, h, src, sx, sy, true, blend::CompositeRow);
}

void ILayer::BltCompositeWeighted(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src,
                                  int32_t sx, int32_t sy, int32_t weight) {
    RunSourceOp(dx, dy, w, h, src, sx, sy, true, [&](uint8_t* d, const uint8_t* s, int n) {
        for (int i = 0; i < n; ++i, d += 4, s += 4) {
            int sa = s[3];
            if (sa == 0) continue;
            if (sa == 255 || d[3] == 0) {
                std::memcpy(d, s, 4);
            } else if (d[3] == 255) {
                MixBy(d, s, sa);
            } else {
                // r is the combined alpha. For weight 255 and sa = da = 128: r = 128 + 63 = 191, k
                // = 170, so a source 255 over a destination 0 gives 170, with alpha 191; r > 0
                // because da > 0 here.
                int da = d[3];
                int r = da + MultiplyTable255[sa][255 - da];
                // The weights are bytes: both table rows wrap modulo 256.
                int k = weight * sa / r;
                const uint8_t* tk = Row(k & 0xFF);
                const uint8_t* ti = Row((weight - k) & 0xFF);
                for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(tk[s[c]] + ti[d[c]]);
                d[3] = static_cast<uint8_t>(r);
            }
        }
    });
}

void ILayer::BltGray(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                     int32_t sy) {
    RunSourceOp(dx, dy, w, h, src, sx, sy, true, [](uint8_t* d, const uint8_t* s, int n) {
        for (int i = 0; i < n; ++i, d += 4, s += 4) {
            // The source alpha becomes an opaque grey, so white means fully covered.
            d[0] = d[1] = d[2] = s[3];
            d[3] = 255;
        }
    });
}

void ILayer::BltInvert(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                       int32_t sy) {
    RunSourceOp(dx, dy, w, h, src, sx, sy, true, [](uint8_t* d, const uint8_t* s, int n) {
        // Destination alpha is kept; only the colour comes from the source.
        for (int i = 0; i < n; ++i, d += 4, s += 4)
            for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(~s[c]);
    });
}

// ---- colour filters and fills ----

void ILayer::BlendHalfColor(int32_t dx, int32_t dy, int32_t w, int32_t h, uint32_t color) {
    // Averaging with 0 is the same as halving, so black takes the shift.
    if (color == 0) return DarkenShift(dx, dy, w, h);
    int c[3] = {static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF)};
    RunFillOp(dx, dy, w, h, [&](uint8_t* d, int n) {
        for (int i = 0; i < n; ++i, d += 4)
            for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((d[k] + c[k]) / 2);
    });
}

void ILayer::DarkenShift(int32_t dx, int32_t dy, int32_t w, int32_t h) {
    RunFillOp(dx, dy, w, h, [](uint8_t* d, int n) {
        for (int i = 0; i < n; ++i, d += 4)
            for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(d[k] >> 1);
    });
}

void ILayer::InvertRect(int32_t dx, int32_t dy, int32_t w, int32_t h) {
    RunFillOp(dx, dy, w, h, [](uint8_t* d, int n) {
        for (int i = 0; i < n; ++i, d += 4)
            for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(d[k] ^ 0xFF);
    });
}

namespace {
inline int GrayOf(const uint8_t* p) {
    // The weights sum to 1023 and the shift divides by 1024, so white comes out as 254, not 255.
    return (306 * p[2] + 600 * p[1] + 117 * p[0]) >> 10;
}
}  // namespace

void ILayer::GrayscaleRect(int32_t dx, int32_t dy, int32_t w, int32_t h) {
    RunFillOp(dx, dy, w, h, [](uint8_t* d, int n) {
        for (int i = 0; i < n; ++i, d += 4) d[0] = d[1] = d[2] = static_cast<uint8_t>(GrayOf(d));
    });
}

void ILayer::SepiaRect(int32_t dx, int32_t dy, int32_t w, int32_t h) {
    RunFillOp(dx, dy, w, h, [](uint8_t* d, int n) {
        for (int i = 0; i < n; ++i, d += 4) {
            int g = GrayOf(d);
            // g = 255 gives 145, 200, 240 in bytes 0, 1, 2; alpha is untouched.
            d[0] = MultiplyTable255[145][g];
            d[1] = MultiplyTable255[200][g];
            d[2] = MultiplyTable255[240][g];
        }
    });
}

void ILayer::ClearRect(int32_t dx, int32_t dy, int32_t w, int32_t h) {
    // All four bytes are zeroed, leaving transparent black.
    RunFillOp(dx, dy, w, h,
              [](uint8_t* d, int n) { std::memset(d, 0, static_cast<size_t>(n) * 4); });
}

void ILayer::ClearAll() {
    ClearRect(0, 0, GetWidth(), GetHeight());
}

void ILayer::FillRect(int32_t dx, int32_t dy, int32_t w, int32_t h, uint32_t color,
                      int32_t withAlpha) {
    if (withAlpha != 0) {
        // A zero colour with alpha writes the same bytes that ClearRect writes.
        if (color == 0) return ClearRect(dx, dy, w, h);
        uint8_t pixel[4];
        PutColor(pixel, color);
        uint32_t word;
        std::memcpy(&word, pixel, 4);
        // The first row pixel by pixel, every other row copied from it.
        const uint8_t* first = nullptr;
        RunFillOp(dx, dy, w, h, [&](uint8_t* d, int n) {
            // All rows are equal, so the first row RunRows visits (the lowest in memory) is built
            // once and copied to the rest.
            if (first != nullptr) {
                std::memcpy(d, first, static_cast<size_t>(n) * 4);
                return;
            }
            first = d;
            for (int i = 0; i < n; ++i, d += 4) std::memcpy(d, &word, 4);
        });
    } else {
        // Without alpha, only the colour bytes change; the colour's top byte is ignored.
        RunFillOp(dx, dy, w, h, [&](uint8_t* d, int n) {
            for (int i = 0; i < n; ++i, d += 4) {
                uint8_t keep = d[3];
                PutColor(d, color);
                d[3] = keep;
            }
        });
    }
}

void ILayer::FillRectAlpha(int32_t dx, int32_t dy, int32_t w, int32_t h, uint32_t color) {
    // The top byte is the fill's weight: zero does nothing, and 255 is a plain colour fill that
    // keeps alpha. At a = 128, a channel of 255 over 0 gives 128; destination alpha never changes.
    int a = static_cast<int>(color >> 24);
    if (a == 0) return;
    if (a == 255) return FillRect(dx, dy, w, h, color & 0xFFFFFF, 0);
    const uint8_t* ti = Row(255 - a);
    const uint8_t* ta = Row(a);
    int c[3] = {static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF)};
    RunFillOp(dx, dy, w, h, [&](uint8_t* d, int n) {
        for (int i = 0; i < n; ++i, d += 4)
            for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(ti[d[k]] + ta[c[k]]);
    });
}

void ILayer::SetAlphaRect(int32_t dx, int32_t dy, int32_t w, int32_t h, uint32_t alpha) {
    // Only the low byte of alpha is used, so 0x1FF writes 0xFF.
    uint8_t a = static_cast<uint8_t>(alpha);
    RunFillOp(dx, dy, w, h, [a](uint8_t* d, int n) {
        for (int i = 0; i < n; ++i, d += 4) d[3] = a;
    });
}

void ILayer::HalveAlphaRect(int32_t dx, int32_t dy, int32_t w, int32_t h) {
    RunFillOp(dx, dy, w, h, [](uint8_t* d, int n) {
        // 255 becomes 127, and 1 becomes 0.
        for (int i = 0; i < n; ++i, d += 4) d[3] = static_cast<uint8_t>(d[3] >> 1);
    });
}
