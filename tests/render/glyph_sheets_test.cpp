// Glyph sheets: cells and maps with a glyph source whose every glyph can be
// told apart, and a prepared sheet of the real font.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "render/dib.h"
#include "render/font_dib.h"
#include "render/glyph_sheets.h"

namespace {

// Each character is a bar, fully covered, at the cell's left edge: a row
// and width that depend on the code, two rows tall in the bold weight.
class BarGlyphSource : public IGlyphSource {
public:
    static constexpr int32_t kAscent = 12;

    static int32_t BarRow(uint32_t ch) { return static_cast<int32_t>((ch / 4) % 4); }
    static int32_t BarWidth(uint32_t ch) {
        return ch == 'W' ? 14 : static_cast<int32_t>(1 + ch % 4);  // 'W' overflows a half cell
    }
    static int32_t BarHeight(bool bold) { return bold ? 2 : 1; }

    plat::FontHandle CreateFont(const plat::LogFont& lf) override {
        weights.push_back(lf.weight);
        return weights.size();
    }
    void DeleteFont(plat::FontHandle) override {}
    bool GetTextMetrics(plat::FontHandle, plat::TextMetrics* tm) override {
        *tm = plat::TextMetrics{};
        tm->ascent = kAscent;
        return true;
    }
    uint32_t GetGlyphOutline(plat::FontHandle font, uint32_t ch, uint32_t, plat::GlyphMetrics* gm,
                             uint32_t size, void* buffer) override {
        const bool bold = weights.at(font - 1) == plat::kFwBold;
        const uint32_t w = static_cast<uint32_t>(BarWidth(ch));
        const uint32_t h = static_cast<uint32_t>(BarHeight(bold));
        const uint32_t pitch = (w + 3) & ~3u;
        *gm = plat::GlyphMetrics{};
        gm->blackBoxX = w;
        gm->blackBoxY = h;
        gm->originX = 0;
        gm->originY = kAscent - BarRow(ch);
        if (buffer == nullptr) return pitch * h;
        if (size < pitch * h) return plat::kGdiError;
        std::vector<uint8_t> bits(pitch * h, 64);
        std::copy(bits.begin(), bits.end(), static_cast<uint8_t*>(buffer));
        return pitch * h;
    }
    uint32_t GetGlyphIndex(plat::FontHandle, char32_t cp) override { return cp; }
    bool FindFontFamily(const std::u16string&, std::u16string*) override { return false; }

    std::vector<int32_t> weights;
};

uint32_t PixelAt(ILayer* layer, int32_t x, int32_t y) {
    return *reinterpret_cast<const uint32_t*>(layer->GetPixelPtr(x, y));
}

// The cell of the code on the sheet holds exactly its bar, clipped to the
// cell, in opaque white.
void ExpectBarCell(const GlyphSheets& sheets, GlyphSheets::Sheet sheet, char16_t code, bool bold) {
    SCOPED_TRACE(testing::Message() << "code " << static_cast<int>(code) << " sheet " << sheet);
    const RECT r = sheets.GetCellRect(code);
    ASSERT_LT(r.left, r.right);
    ILayer* layer = sheets.GetSheet(sheet);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t x = r.left; x < r.right; ++x) {
            const int32_t dy = y - r.top - BarGlyphSource::BarRow(code);
            const bool inBar = x - r.left < BarGlyphSource::BarWidth(code) && dy >= 0 &&
                               dy < BarGlyphSource::BarHeight(bold);
            ASSERT_EQ(PixelAt(layer, x, y), inBar ? 0xFFFFFFFFu : 0u) << x << "," << y;
        }
    }
}

TEST(GlyphSheetsTest, CharactersLandInTheirCellsAndMaps) {
    BarGlyphSource source;
    CFontDIB font(source);
    font.Create("any");
    GlyphSheets sheets;
    // Repeats, a lone surrogate and the end mark are passed over.
    const std::u16string codes = u"A\u2014あA漢\u00E9W\xD800あ";
    ASSERT_TRUE(sheets.Prepare(font, 20, codes));
    EXPECT_EQ(sheets.GetGlyphSize(), 20);
    EXPECT_EQ(font.GetCellWidth(), 20);

    const int32_t columns = GlyphSheets::kMaxSheetWidth / 20;
    using Cells = std::map<char16_t, tagGLYPH_CELL>;
    EXPECT_EQ(sheets.GetHalfWidthMap(),
              (Cells{{u'A', {0, 0}}, {u'\u2014', {1, 0}}, {u'\u00E9', {2, 0}}, {u'W', {3, 0}}}));
    // Full-width cells start on the row below the half-width ones.
    EXPECT_EQ(sheets.GetFullWidthMap(), (Cells{{u'あ', {0, 1}}, {u'漢', {1, 1}}}));
    EXPECT_EQ(sheets.Find(u'B'), (tagGLYPH_CELL{-1, -1}));
    EXPECT_EQ(sheets.Find(u'字'), (tagGLYPH_CELL{-1, -1}));
    EXPECT_EQ(sheets.GetCellRect(u'B'), RECT{});
    EXPECT_EQ(sheets.GetCellRect(u'\u2014'), (RECT{10, 0, 20, 20}));
    EXPECT_EQ(sheets.GetCellRect(u'漢'), (RECT{20, 20, 40, 40}));

    ILayer* half = sheets.GetSheet(GlyphSheets::kHalfWidthSheet);
    ILayer* full = sheets.GetSheet(GlyphSheets::kFullWidthSheet);
    ILayer* alt = sheets.GetSheet(GlyphSheets::kAlternativeSheet);
    ASSERT_TRUE(half && full && alt);
    EXPECT_EQ(half->GetWidth(), columns * 10);
    EXPECT_EQ(half->GetHeight(), 20);
    EXPECT_EQ(full->GetWidth(), columns * 20);
    EXPECT_EQ(full->GetHeight(), 40);
    EXPECT_EQ(alt->GetWidth(), full->GetWidth());
    EXPECT_EQ(alt->GetHeight(), full->GetHeight());

    for (char16_t code : {u'A', u'\u2014', u'\u00E9', u'W'}) {
        ExpectBarCell(sheets, GlyphSheets::kHalfWidthSheet, code, false);
        ExpectBarCell(sheets, GlyphSheets::kAlternativeSheet, code, true);
    }
    for (char16_t code : {u'あ', u'漢'}) {
        ExpectBarCell(sheets, GlyphSheets::kFullWidthSheet, code, false);
        ExpectBarCell(sheets, GlyphSheets::kAlternativeSheet, code, true);
    }
    // Nothing outside the cells: the row of full-width cells is empty on the
    // full-width sheet's first row.
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < full->GetWidth(); ++x) ASSERT_EQ(PixelAt(full, x, y), 0u);
}

TEST(GlyphSheetsTest, RefusedPreparationsLeaveNothingBehind) {
    BarGlyphSource source;
    CFontDIB font(source);
    font.Create("any");
    GlyphSheets sheets;
    ASSERT_TRUE(sheets.Prepare(font, 16, u"Aあ"));

    // Sizes beyond the font layer, and more codes than the tallest sheet
    // holds (32 columns x 128 rows of 128 pixels).
    std::u16string tooMany;
    for (char16_t c = 0x4E00; c < 0x4E00 + 32 * 128 + 1; ++c) tooMany.push_back(c);
    const struct {
        int32_t size;
        std::u16string codes;
    } cases[] = {{1, u"A"}, {0, u"A"}, {-4, u"A"}, {129, u"A"}, {128, tooMany}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        ASSERT_TRUE(sheets.Prepare(font, 16, u"Aあ"));
        EXPECT_FALSE(sheets.Prepare(font, c.size, c.codes));
        EXPECT_EQ(sheets.GetSheet(GlyphSheets::kFullWidthSheet), nullptr);
        EXPECT_TRUE(sheets.GetHalfWidthMap().empty());
        EXPECT_TRUE(sheets.GetFullWidthMap().empty());
        EXPECT_EQ(sheets.Find(u'A'), (tagGLYPH_CELL{-1, -1}));
        EXPECT_EQ(sheets.GetGlyphSize(), 0);
    }

    // A font without its layer draws nothing, so it cannot prepare sheets.
    CFontDIB bare(source);
    EXPECT_FALSE(sheets.Prepare(bare, 16, u"A"));
}

TEST(GlyphSheetsTest, EnsureAddsMissingCodesAndKeepsTheOthers) {
    BarGlyphSource source;
    CFontDIB font(source);
    font.Create("any");
    GlyphSheets sheets;
    ASSERT_TRUE(sheets.Ensure(font, 20, u"Aあ"));
    const ILayer* first = sheets.GetSheet(GlyphSheets::kFullWidthSheet);
    ASSERT_TRUE(sheets.Ensure(font, 20, u"あA"));  // nothing missing: kept as it is
    EXPECT_EQ(sheets.GetSheet(GlyphSheets::kFullWidthSheet), first);
    ASSERT_TRUE(sheets.Ensure(font, 20, u"B漢"));
    for (char16_t code : {u'A', u'B', u'あ', u'漢'}) EXPECT_GE(sheets.Find(code).column, 0);
    ExpectBarCell(sheets, GlyphSheets::kFullWidthSheet, u'あ', false);
    ExpectBarCell(sheets, GlyphSheets::kHalfWidthSheet, u'B', false);
    // Another size starts over with the new codes only.
    ASSERT_TRUE(sheets.Ensure(font, 16, u"C"));
    EXPECT_EQ(sheets.GetGlyphSize(), 16);
    EXPECT_EQ(sheets.Find(u'A').column, -1);
    EXPECT_GE(sheets.Find(u'C').column, 0);
}

TEST(GlyphSheetsTest, RealFontFillsItsCells) {
    CFontDIB font;
    font.Create("ＭＳ ゴシック");
    GlyphSheets& sheets = GetGlyphSheets(32);
    ASSERT_TRUE(sheets.Prepare(font, 32, u"Aあ "));
    for (const auto& [code, sheet] : {std::pair{u'A', GlyphSheets::kHalfWidthSheet},
                                      std::pair{u'あ', GlyphSheets::kFullWidthSheet},
                                      std::pair{u' ', GlyphSheets::kHalfWidthSheet}}) {
        SCOPED_TRACE(static_cast<int>(code));
        const RECT r = sheets.GetCellRect(code);
        int covered = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x) {
                const uint32_t p = PixelAt(sheets.GetSheet(sheet), x, y);
                if (p >> 24) {
                    ++covered;
                    EXPECT_EQ(p & 0xFFFFFF, 0xFFFFFFu);  // white under its coverage
                }
            }
        if (code == u' ') {
            EXPECT_EQ(covered, 0);
        } else {
            EXPECT_GT(covered, 20);
        }
    }
    sheets.Clear();
}

}  // namespace
