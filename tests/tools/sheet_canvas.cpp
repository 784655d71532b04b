#include "tests/tools/sheet_canvas.h"

#include <algorithm>
#include <stdexcept>

#include "core/string.h"
#include "platform/font.h"
#include "tests/tools/akb_writer.h"

SheetCanvas::SheetCanvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, 0) {}

void SheetCanvas::Fill(int x, int y, int w, int h, uint32_t colour) {
    for (int j = std::max(y, 0); j < std::min(y + h, height_); ++j)
        for (int i = std::max(x, 0); i < std::min(x + w, width_); ++i) At(i, j) = colour;
}

void SheetCanvas::Box(int x, int y, int w, int h, uint32_t fill, uint32_t border) {
    Fill(x, y, w, h, border);
    Fill(x + 2, y + 2, w - 4, h - 4, fill);
}

void SheetCanvas::Gradient(int x, int y, int w, int h, uint32_t top, uint32_t bottom) {
    for (int j = 0; j < h; ++j) {
        uint32_t colour = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = static_cast<int>((top >> shift) & 0xFF);
            const int b = static_cast<int>((bottom >> shift) & 0xFF);
            const int c = h > 1 ? a + (b - a) * j / (h - 1) : a;
            colour |= static_cast<uint32_t>(c) << shift;
        }
        Fill(x, y + j, w, 1, colour);
    }
}

void SheetCanvas::Text(const std::string& utf8, int x, int y, int w, int h, int size,
                       uint32_t colour) {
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
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        codes.push_back(c);
    }
    int advance = 0;
    for (char32_t c : codes) {
        plat::GlyphMetrics gm{};
        plat::GetGlyphOutline(font, c, plat::kGgoGray8Bitmap, &gm, 0, nullptr);
        advance += gm.cellIncX;
    }
    int penX = x + std::max(0, (w - advance) / 2);
    const int baseline = y + (h - tm.height) / 2 + tm.ascent;
    for (char32_t c : codes) {
        plat::GlyphMetrics gm{};
        const uint32_t size32 =
            plat::GetGlyphOutline(font, c, plat::kGgoGray8Bitmap, &gm, 0, nullptr);
        if (size32 != plat::kGdiError && size32 > 0) {
            std::vector<uint8_t> grey(size32);
            plat::GetGlyphOutline(font, c, plat::kGgoGray8Bitmap, &gm, size32, grey.data());
            const uint32_t pitch = (gm.blackBoxX + 3) & ~3u;
            for (uint32_t row = 0; row < gm.blackBoxY; ++row)
                for (uint32_t col = 0; col < gm.blackBoxX; ++col)
                    Blend(penX + gm.originX + static_cast<int>(col),
                          baseline - gm.originY + static_cast<int>(row),
                          grey[row * pitch + col] * 255 / 64, colour);
        }
        penX += gm.cellIncX;
    }
    plat::DeleteFont(font);
}

void SheetCanvas::Blend(int x, int y, unsigned a, uint32_t colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || a == 0) return;
    uint32_t& p = At(x, y);
    const unsigned da = p >> 24;
    const unsigned outA = a + da * (255 - a) / 255;
    uint32_t out = outA << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned s = (colour >> shift) & 0xFF, d = (p >> shift) & 0xFF;
        const unsigned c = outA ? (s * a + d * da * (255 - a) / 255) / outA : 0;
        out |= std::min(c, 255u) << shift;
    }
    p = out;
}

std::string SheetCanvas::Build() const {
    return AkbPicture::Full(static_cast<uint16_t>(width_), static_cast<uint16_t>(height_), pixels_)
        .Build();
}
