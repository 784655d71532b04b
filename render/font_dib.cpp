#include "render/font_dib.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "render/device_context.h"
#include "render/dib.h"

namespace {

class SystemGlyphSource : public IGlyphSource {
public:
    plat::FontHandle CreateFont(const plat::LogFont& logFont) override {
        return plat::CreateFontIndirect(logFont);
    }
    void DeleteFont(plat::FontHandle font) override { plat::DeleteFont(font); }
    bool GetTextMetrics(plat::FontHandle font, plat::TextMetrics* metrics) override {
        return plat::GetTextMetrics(font, metrics);
    }
    uint32_t GetGlyphOutline(plat::FontHandle font, uint32_t ch, uint32_t format,
                             plat::GlyphMetrics* metrics, uint32_t bufferSize,
                             void* buffer) override {
        return plat::GetGlyphOutline(font, ch, format, metrics, bufferSize, buffer);
    }
    uint32_t GetGlyphIndex(plat::FontHandle font, char32_t codePoint) override {
        return plat::GetGlyphIndex(font, codePoint);
    }
    bool FindFontFamily(const std::u16string& faceName, std::u16string* reportedName) override {
        return plat::FindFontFamily(faceName, reportedName);
    }
};

// Grey level (0..64) to alpha: (level * 255) >> 6, so 64 is opaque. Levels
// past 64 never come from a sound glyph; they count as opaque.
const std::array<uint8_t, 256>& LevelToAlpha() {
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (int level = 0; level < 256; ++level) {
            t[level] = static_cast<uint8_t>(std::min(255, (level * 255) >> 6));
        }
        return t;
    }();
    return table;
}

constexpr size_t kMaxFaceUnits = 32;

// The rows and columns an edge reaches past the glyph it surrounds.
constexpr int32_t kEdgeReach = 2;

// The eight places the edge-coloured glyph is laid around the cell, in order.
constexpr int32_t kEdgeOffsets[8][2] = {{1, 0}, {2, 0}, {2, 1}, {2, 2},
                                        {1, 2}, {0, 2}, {0, 1}, {1, 1}};

}  // namespace

IGlyphSource& IGlyphSource::System() {
    static SystemGlyphSource source;
    return source;
}

CFontDIB::CFontDIB() : source_(&IGlyphSource::System()) {}
CFontDIB::CFontDIB(IGlyphSource& source) : source_(&source) {}

CFontDIB::~CFontDIB() {
    DeleteFonts();
}

ILayer* CFontDIB::GetFontLayer() const {
    return layer_.get();
}

void CFontDIB::DeleteFonts() {
    for (plat::FontHandle& font : fonts_) {
        if (font != plat::kNoFont) source_->DeleteFont(font);
        font = plat::kNoFont;
    }
}

bool CFontDIB::Create(const CStringUTF8& faceName) {
    layer_.reset();
    layer_.reset(new (std::nothrow) CDIBDC);
    if (!layer_) throw CExecException("Failed to create the Font DIB");
    layer_->Create(kLayerSide, kLayerSide);
    painted_ = GlyphBox{0, 0, kLayerSide, kLayerSide};
    boxPainted_ = false;
    faceName_ = faceName;

    std::u16string wide = faceName.ToWideString().substr(0, kMaxFaceUnits);
    std::u16string reported;
    if (source_->FindFontFamily(wide, &reported)) faceName_ = CStringUTF8(reported);
    return true;
}

int32_t CFontDIB::SetFont(int32_t width, int32_t height) {
    DeleteFonts();
    width_ = width;
    height_ = height;
    struct Shape {
        int32_t width, height, weight;
    };
    // Sizes come from scripts: the smaller weights wrap like the 32-bit
    // values they are instead of overflowing.
    auto less = [](int32_t v, int32_t d) {
        return static_cast<int32_t>(static_cast<uint32_t>(v) - static_cast<uint32_t>(d));
    };
    const Shape shapes[3] = {{width / 2, height, plat::kFwNormal},
                             {width / 2 - 2, less(height, 2), plat::kFwBold},
                             {width / 2 - 4, less(height, 4), plat::kFwHeavy}};
    const std::u16string face = faceName_.ToWideString().substr(0, kMaxFaceUnits);
    for (int i = 0; i < 3; ++i) {
        plat::LogFont lf;
        lf.height = shapes[i].height;
        lf.width = shapes[i].width;
        lf.weight = shapes[i].weight;
        lf.charSet = plat::kDefaultCharset;
        lf.pitchAndFamily = plat::kFixedPitch | plat::kFfModern;
        lf.faceName = face;
        fonts_[i] = source_->CreateFont(lf);
        if (fonts_[i] == plat::kNoFont) ShowMessageBox(0, "フォントの作成に失敗しました");
    }
    // A face whose own cell is taller than asked draws its letters' rows
    // whole, down to its cell's foot; an edge reads them all (not only the
    // cell's first H - 2) and reaches two rows further, so those rows are
    // drawn too.
    drawnHeight_ = height;
    plat::TextMetrics tm{};
    if (fonts_[0] != plat::kNoFont && source_->GetTextMetrics(fonts_[0], &tm) && tm.height > height)
        drawnHeight_ = tm.height + kEdgeReach;
    if (layer_) SetStretchBltMode(layer_->GetDC(), HALFTONE);
    return 1;
}

bool CFontDIB::FetchGlyph(uint32_t codePoint, plat::FontHandle font) {
    box_ = GlyphBox{};
    boxPainted_ = false;
    if (codePoint == 0) return false;  // empty text: a blank cell
    plat::TextMetrics tm{};
    if (!source_->GetTextMetrics(font, &tm)) tm.ascent = 0;

    uint32_t ch = codePoint;
    uint32_t format = plat::kGgoGray8Bitmap;
    if (codePoint >= 0x10000) {
        ch = source_->GetGlyphIndex(font, codePoint);
        format |= plat::kGgoGlyphIndex;
    }
    plat::GlyphMetrics gm{};
    const uint32_t size = source_->GetGlyphOutline(font, ch, format, &gm, 0, nullptr);
    if (size == 0 || size == plat::kGdiError) return false;
    glyphBits_.resize(size);
    if (source_->GetGlyphOutline(font, ch, format, &gm, size, glyphBits_.data()) ==
        plat::kGdiError) {
        return false;
    }
    // Rows are padded to 4 bytes; a box that does not fit the data is drawn
    // as blank rather than read past it.
    const uint64_t pitch = (uint64_t{gm.blackBoxX} + 3) & ~uint64_t{3};
    if (pitch * gm.blackBoxY > size) return false;

    // The black box's top-left pixel sits at the glyph origin, the baseline
    // being the ascent below the top. Only what falls inside the font layer
    // is written.
    const int64_t left = gm.originX;
    const int64_t top = int64_t{tm.ascent} - gm.originY;
    const int64_t x0 = std::max<int64_t>(left, 0);
    const int64_t x1 = std::min<int64_t>(left + gm.blackBoxX, kLayerSide);
    const int64_t y0 = std::max<int64_t>(top, 0);
    const int64_t y1 = std::min<int64_t>(top + gm.blackBoxY, kLayerSide);
    if (x0 >= x1 || y0 >= y1) return false;
    box_ = GlyphBox{static_cast<int32_t>(x0),
                    static_cast<int32_t>(y0),
                    static_cast<int32_t>(x1),
                    static_cast<int32_t>(y1),
                    static_cast<size_t>((y0 - top) * static_cast<int64_t>(pitch) + (x0 - left)),
                    static_cast<size_t>(pitch)};
    return true;
}

void CFontDIB::PaintGlyph(uint32_t colour) {
    ILayer& layer = *layer_;
    const uint32_t rgb = colour & 0xFFFFFF;
    if (boxPainted_) {
        // The layer holds this glyph in another colour: only the colour
        // changes.
        if (box_.x0 >= box_.x1) return;
        layer.Lock();
        for (int32_t y = box_.y0; y < box_.y1; ++y) {
            auto* dst = reinterpret_cast<uint32_t*>(layer.GetPixelPtr(box_.x0, y));
            for (int32_t n = box_.x1 - box_.x0; n > 0; --n, ++dst) {
                *dst = (*dst & 0xFF000000u) | rgb;
            }
        }
        layer.Unlock();
        return;
    }
    // Only the last glyph's box holds anything: clearing it clears the layer.
    layer.ClearRect(painted_.x0, painted_.y0, painted_.x1 - painted_.x0, painted_.y1 - painted_.y0);
    painted_ = box_;
    boxPainted_ = true;
    if (box_.x0 >= box_.x1) return;

    const std::array<uint8_t, 256>& alpha = LevelToAlpha();
    layer.Lock();
    for (int32_t y = box_.y0; y < box_.y1; ++y) {
        const uint8_t* src = glyphBits_.data() + box_.offset + (y - box_.y0) * box_.pitch;
        auto* dst = reinterpret_cast<uint32_t*>(layer.GetPixelPtr(box_.x0, y));
        for (int32_t n = box_.x1 - box_.x0; n > 0; --n) {
            *dst++ = (uint32_t{alpha[*src++]} << 24) | rgb;
        }
    }
    layer.Unlock();
}

void CFontDIB::DrawText(CStringUTF8 character, int32_t x, int32_t y, uint32_t colour,
                        uint32_t edgeColour, ILayer* layer, uint32_t flags) {
    if (!layer_ || layer == nullptr) return;
    const uint32_t codePoint = CodePointFromUtf16(character.ToWideString());
    plat::FontHandle font = fonts_[0];
    if (flags & kFontBold) {
        font = fonts_[1];
    } else if (flags & kFontHeavy) {
        font = fonts_[2];
    }
    // The cell is read from the font layer, so it is never larger than it.
    const int32_t w = std::min(width_, kLayerSide);
    const int32_t h = std::min(drawnHeight_, kLayerSide);
    ILayer* glyph = layer_.get();

    // The glyph is fetched once and painted in each colour it is drawn in.
    FetchGlyph(codePoint, font);
    // Blends read the w x h extent of the font layer from its top-left
    // corner; outside the glyph's box it is transparent and leaves the
    // target as it is, so only the part inside the box is blended.
    const GlyphBox& b = box_;
    auto blend =
        [&](void (ILayer::*op)(int32_t, int32_t, int32_t, int32_t, ILayer*, int32_t, int32_t),
            int32_t dx, int32_t dy, int32_t bw, int32_t bh) {
            const int32_t right = std::min(bw, b.x1), bottom = std::min(bh, b.y1);
            if (b.x0 >= right || b.y0 >= bottom) return;
            (layer->*op)(dx + b.x0, dy + b.y0, right - b.x0, bottom - b.y0, glyph, b.x0, b.y0);
        };
    // A copy replaces the cell's pixels (cleared where the glyph has no
    // ink); below the cell, where a face's letters reach further, it writes
    // only the glyph's own rows and columns, so the line under the text
    // keeps what it holds.
    const int32_t cellRows = std::min(height_, kLayerSide);
    auto copy = [&](int32_t cw, int32_t ch, int32_t limit) {
        layer->BltCopy(x, y, cw, ch, glyph, 0, 0, 1);
        const int32_t top = std::max(ch, b.y0), bottom = std::min(limit, b.y1);
        const int32_t right = std::min(cw, b.x1);
        if (top < bottom && b.x0 < right)
            layer->BltCopy(x + b.x0, y + top, right - b.x0, bottom - top, glyph, b.x0, top, 1);
    };
    if (flags & kFontEdge) {
        PaintGlyph(edgeColour);
        if (flags & kFontBlend) {
            blend(&ILayer::BltAlpha, x, y, w - 2, h - 2);
        } else {
            copy(w - 2, cellRows - 2, h - 2);
        }
        for (const auto& offset : kEdgeOffsets) {
            blend(&ILayer::BltComposite, x + offset[0], y + offset[1], w - 2, h - 2);
        }
        PaintGlyph(colour);
        blend(&ILayer::BltAlpha, x + 1, y + 1, w - 1, h - 1);
    } else if (flags & kFontShadow) {
        PaintGlyph(edgeColour);
        blend(&ILayer::BltComposite, x + 1, y + 1, w - 1, h - 1);
        blend(&ILayer::BltComposite, x, y, w, h);
        PaintGlyph(colour);
        blend(&ILayer::BltAlpha, x, y, w, h);
    } else {
        PaintGlyph(colour);
        if (flags & kFontBlend) {
            blend(&ILayer::BltAlpha, x, y, w, h);
        } else {
            copy(w, cellRows, h);
        }
    }
}
