#include "tests/tools/dialog_sheet.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "core/string.h"
#include "platform/font.h"
#include "tests/tools/akb_writer.h"

namespace {

using L = DialogSheetLayout;
using C = DialogSheetColours;

constexpr unsigned kBorder = 0xFFC8D4EC;
constexpr unsigned kText = 0xFFFFFFFF;

class Sheet {
public:
    Sheet() : pixels_(static_cast<size_t>(L::kWidth) * L::kHeight, 0) {}

    void Fill(int x, int y, int w, int h, unsigned colour) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                pixels_[static_cast<size_t>(j) * L::kWidth + i] = colour;
    }
    // A filled box with a two-pixel border.
    void Box(int x, int y, int w, int h, unsigned fill, unsigned border) {
        Fill(x, y, w, h, border);
        Fill(x + 2, y + 2, w - 4, h - 4, fill);
    }
    // The text centred in the box, white, with the font's grey levels as
    // coverage over what is there.
    void Text(const std::string& utf8, int x, int y, int w, int h, int size) {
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
                              grey[row * pitch + col] * 255 / 64);
            }
            penX += gm.cellIncX;
        }
        plat::DeleteFont(font);
    }
    std::string Build() { return AkbPicture::Full(L::kWidth, L::kHeight, pixels_).Build(); }

private:
    void Blend(int x, int y, unsigned a) {
        if (x < 0 || y < 0 || x >= L::kWidth || y >= L::kHeight || a == 0) return;
        unsigned& p = pixels_[static_cast<size_t>(y) * L::kWidth + x];
        const unsigned da = p >> 24;
        const unsigned outA = a + da * (255 - a) / 255;
        unsigned out = outA << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            const unsigned s = (kText >> shift) & 0xFF, d = (p >> shift) & 0xFF;
            const unsigned c = outA ? (s * a + d * da * (255 - a) / 255) / outA : 0;
            out |= std::min(c, 255u) << shift;
        }
        p = out;
    }
    std::vector<uint32_t> pixels_;
};

}  // namespace

DialogSheetSource ParseDialogSheetSource(const std::string& text) {
    DialogSheetSource source;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == ';') continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        int row = -1;
        if (key == "row") words >> row;
        std::string rest;
        std::getline(words >> std::ws, rest);
        if (key == "row" && row >= 0 && row < L::kRows)
            source.rows[row] = rest;
        else if (key == "yes")
            source.yes = rest;
        else if (key == "no")
            source.no = rest;
        else if (key == "ok")
            source.ok = rest;
        else if (key == "check")
            source.check = rest;
        else if (key == "clear")
            source.clear = rest;
        else
            throw std::runtime_error("unknown dialog sheet line: " + line);
    }
    return source;
}

std::string BuildDialogSheet(const DialogSheetSource& source) {
    Sheet s;
    s.Box(0, 0, L::kFrameWidth, L::kFrameHeight, C::kFrame, kBorder);
    for (const auto& [row, text] : source.rows)
        s.Text(text, L::kTextX, L::kRowHeight * row, L::kTextWidth, L::kRowHeight, 36);
    for (int state = 0; state < 3; ++state) {
        const int y = L::kButtonY + L::kButtonHeight * state;
        const int single = L::kSingleY + L::kButtonHeight * state;
        const int w = L::kButtonWidth, h = L::kButtonHeight;
        s.Box(6, y + 6, w - 12, h - 12, C::kButton[state], kBorder);
        s.Text(source.yes, 0, y, w, h, 34);
        s.Box(w + 6, y + 6, w - 12, h - 12, C::kButton[state], kBorder);
        s.Text(source.no, w, y, w, h, 34);
        s.Box(6, single + 6, w - 12, h - 12, C::kButton[state], kBorder);
        s.Text(source.ok, 0, single, w, h, 34);
    }
    for (int state = 0; state < 4; ++state) {
        const int y = L::kCheckY + L::kCheckHeight * state;
        s.Box(L::kCheckX + 4, y + 4, L::kCheckWidth - 8, L::kCheckHeight - 8,
              C::kButton[std::min(state, 2)], kBorder);
        if (state == 3)
            s.Fill(L::kCheckX + 12, y + 12, L::kCheckWidth - 24, L::kCheckHeight - 24, C::kCheckOn);
    }
    s.Text(source.check, L::kLabelX, L::kLabelY, L::kLabelWidth, L::kLabelHeight, 24);
    for (int state = 0; state < 3; ++state) {
        const int y = L::kClearY + L::kClearHeight * state;
        s.Box(L::kClearX + 3, y + 3, L::kClearWidth - 6, L::kClearHeight - 6, C::kButton[state],
              kBorder);
        s.Text(source.clear, L::kClearX, y, L::kClearWidth, L::kClearHeight, 24);
    }
    return s.Build();
}
