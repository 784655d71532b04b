/*
 * Implements SheetPainter, a canvas whose pixels start transparent. Fill, Box and Gradient
 * overwrite rectangles without blending; only Text blends, glyph by glyph through Blend's
 * source-over. Text turns the UTF-8 into code points, measures the whole line to place it, then
 * draws each glyph's grey bitmap. Build writes the pixels out as an .akb picture.
 */
#include "tests/tools/sheet_painter.h"

#include <algorithm>
#include <stdexcept>

#include "core/string.h"
#include "platform/font.h"
#include "tests/tools/akb_writer.h"

SheetPainter::SheetPainter(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, 0) {}

void SheetPainter::Fill(int x, int y, int w, int h, uint32_t colour) {
    // Clipping the bounds first means a rectangle off the sheet, or with w or h of zero or less,
    // writes nothing.
    const int x0 = std::max(x, 0), x1 = std::min(x + w, width_);
    const int y0 = std::max(y, 0), y1 = std::min(y + h, height_);
    for (int j = y0; j < y1; ++j)
        for (int i = x0; i < x1; ++i) pixels_[static_cast<size_t>(j) * width_ + i] = colour;
}

void SheetPainter::Box(int x, int y, int w, int h, uint32_t fill, uint32_t border, int width) {
    Fill(x, y, w, h, border);
    // With width 2, a 10 x 10 box keeps a 6 x 6 fill; a width of half the size or more leaves only
    // the border.
    Fill(x + width, y + width, w - 2 * width, h - 2 * width, fill);
}

void SheetPainter::Gradient(int x, int y, int w, int h, uint32_t top, uint32_t bottom) {
    for (int j = 0; j < h; ++j) {
        uint32_t colour = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = static_cast<int>((top >> shift) & 0xFF);
            const int b = static_cast<int>((bottom >> shift) & 0xFF);
            // Integer steps truncate toward zero: 0 to 255 over h 4 gives 0, 85, 170, 255. Alpha
            // is interpolated the same way, and each row replaces what was under it.
            const int c = h > 1 ? a + (b - a) * j / (h - 1) : a;
            colour |= static_cast<uint32_t>(c) << shift;
        }
        Fill(x, y + j, w, 1, colour);
    }
}

void SheetPainter::Text(const std::string& utf8, int x, int y, int w, int h, int size,
                        uint32_t colour, bool centred) {
    plat::LogFont lf;
    lf.height = -size;
    lf.faceName = u"ＭＳ ゴシック";
    plat::FontHandle font = plat::CreateFontIndirect(lf);
    if (font == plat::kNoFont) throw std::runtime_error("no Japanese font");
    plat::TextMetrics tm{};
    plat::GetTextMetrics(font, &tm);
    const std::u16string units = Utf8ToWide(utf8);
    std::vector<char32_t> codes;
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        // Joins a surrogate pair into one code point; a lone high surrogate at the end stays as it
        // is.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        codes.push_back(c);
    }
    int advance = 0;
    for (char32_t c : codes) {
        plat::GlyphMetrics gm{};
        // Metrics only, with no buffer: this pass just totals the advances so the line can be
        // centred.
        plat::GetGlyphOutline(font, c, plat::kGgoGray8Bitmap, &gm, 0, nullptr);
        advance += gm.cellIncX;
    }
    int penX = centred ? x + std::max(0, (w - advance) / 2) : x;
    // Only one line is placed, centred vertically around the font's full height.
    const int baseline = y + (h - tm.height) / 2 + tm.ascent;
    for (char32_t c : codes) {
        plat::GlyphMetrics gm{};
        const uint32_t bytes =
            plat::GetGlyphOutline(font, c, plat::kGgoGray8Bitmap, &gm, 0, nullptr);
        // Glyphs without ink report no bytes and only advance the pen.
        if (bytes != plat::kGdiError && bytes > 0) {
            std::vector<uint8_t> grey(bytes);
            plat::GetGlyphOutline(font, c, plat::kGgoGray8Bitmap, &gm, bytes, grey.data());
            // Rows are padded to four bytes, and grey values run from 0 to 64, so 64 maps to 255.
            const uint32_t pitch = (gm.blackBoxX + 3) & ~3u;
            for (uint32_t row = 0; row < gm.blackBoxY; ++row)
                for (uint32_t col = 0; col < gm.blackBoxX; ++col)
                    Blend(penX + gm.originX + static_cast<int>(col),
                          baseline - gm.originY + static_cast<int>(row),
                          grey[row * pitch + col] * 255u / 64u, colour);
        }
        penX += gm.cellIncX;
    }
    plat::DeleteFont(font);
}

uint32_t SheetPainter::At(int x, int y) const {
    // Off-sheet reads return 0, a transparent pixel, rather than failing.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<size_t>(y) * width_ + x];
}

std::string SheetPainter::Build() const {
    return AkbPicture::Full(static_cast<uint16_t>(width_), static_cast<uint16_t>(height_), pixels_)
        .Build();
}

// The colour over the pixel with the coverage (0 to 255) times its own alpha.
void SheetPainter::Blend(int x, int y, unsigned coverage, uint32_t colour) {
    // Takes the coverage before the colour, the reverse of SheetCanvas::Blend. The coverage is
    // capped at 255 and then scaled by the colour's own alpha.
    const unsigned a = std::min(coverage, 255u) * (colour >> 24) / 255;
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || a == 0) return;
    uint32_t& p = pixels_[static_cast<size_t>(y) * width_ + x];
    const unsigned da = p >> 24;
    // Source-over on unpremultiplied pixels; a transparent destination (da 0) just takes the
    // source colour at alpha a.
    const unsigned outA = a + da * (255 - a) / 255;
    uint32_t out = outA << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned s = (colour >> shift) & 0xFF, d = (p >> shift) & 0xFF;
        const unsigned c = outA ? (s * a + d * da * (255 - a) / 255) / outA : 0;
        out |= std::min(c, 255u) << shift;
    }
    p = out;
}
