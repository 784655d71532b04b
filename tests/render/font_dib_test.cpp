// The glyph renderer, with a scripted glyph source and with the real font.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "render/dib.h"
#include "render/font_dib.h"

namespace {

struct FakeGlyph {
    plat::GlyphMetrics metrics{};
    std::vector<uint8_t> bits;  // rows as the source hands them, padding included
    uint32_t claimedSize = 0;   // 0: the size of bits
};

// Hands out scripted glyphs and records what it was asked.
class FakeGlyphSource : public IGlyphSource {
public:
    struct Call {
        plat::FontHandle font;
        uint32_t ch;
        uint32_t format;
    };

    plat::FontHandle CreateFont(const plat::LogFont& lf) override {
        created.push_back(lf);
        if (lf.weight == refusedWeight) return plat::kNoFont;
        ++live;
        return created.size();  // handle n is created[n - 1]
    }
    void DeleteFont(plat::FontHandle) override { --live; }
    bool GetTextMetrics(plat::FontHandle font, plat::TextMetrics* tm) override {
        if (font == plat::kNoFont) return false;
        *tm = plat::TextMetrics{};
        tm->ascent = ascent;
        tm->height = cellHeight;
        return true;
    }
    uint32_t GetGlyphOutline(plat::FontHandle font, uint32_t ch, uint32_t format,
                             plat::GlyphMetrics* gm, uint32_t size, void* buffer) override {
        calls.push_back({font, ch, format});
        if (font == plat::kNoFont) return plat::kGdiError;
        auto it = glyphs.find({(format & plat::kGgoGlyphIndex) != 0, ch});
        if (it == glyphs.end()) return plat::kGdiError;
        const FakeGlyph& g = it->second;
        *gm = g.metrics;
        const uint32_t needed =
            g.claimedSize ? g.claimedSize : static_cast<uint32_t>(g.bits.size());
        if (buffer == nullptr) return needed;
        if (size < needed) return plat::kGdiError;
        std::copy(g.bits.begin(), g.bits.end(), static_cast<uint8_t*>(buffer));
        return needed;
    }
    uint32_t GetGlyphIndex(plat::FontHandle, char32_t cp) override {
        indexAsked.push_back(cp);
        return 777;
    }
    bool FindFontFamily(const std::u16string& face, std::u16string* reported) override {
        if (face != u"ms gothic") return false;
        *reported = u"ＭＳ ゴシック";
        return true;
    }

    // A glyph whose black box has its top-left pixel at (left, top) of the
    // font layer; rows are given without padding and padded here with
    // bytes that must never be drawn.
    void AddGlyph(uint32_t ch, int32_t left, int32_t top, uint32_t w,
                  const std::vector<std::vector<uint8_t>>& rows, bool byIndex = false) {
        FakeGlyph g;
        g.metrics.blackBoxX = w;
        g.metrics.blackBoxY = static_cast<uint32_t>(rows.size());
        g.metrics.originX = left;
        g.metrics.originY = ascent - top;
        const uint32_t pitch = (w + 3) & ~3u;
        for (const auto& row : rows) {
            std::vector<uint8_t> padded(pitch, 64);
            std::copy(row.begin(), row.end(), padded.begin());
            g.bits.insert(g.bits.end(), padded.begin(), padded.end());
        }
        glyphs[{byIndex, ch}] = g;
    }
    const plat::LogFont& FontOf(plat::FontHandle h) const { return created.at(h - 1); }

    int32_t ascent = 10;
    // The font's own cell (ascent + descent); taller than the cell asked for
    // when its letters reach below it.
    int32_t cellHeight = 0;
    int32_t refusedWeight = 0;
    int live = 0;
    std::vector<plat::LogFont> created;
    std::vector<Call> calls;
    std::vector<char32_t> indexAsked;
    std::map<std::pair<bool, uint32_t>, FakeGlyph> glyphs;
};

// A target layer filled with one colour, read back as 0xAARRGGBB words.
class Target {
public:
    Target(int32_t w, int32_t h, uint32_t fill) {
        layer.Create(w, h);
        layer.FillRect(0, 0, w, h, fill, 1);
    }
    uint32_t At(int32_t x, int32_t y) {
        return *reinterpret_cast<const uint32_t*>(layer.GetPixelPtr(x, y));
    }
    // Compares every pixel with the expected picture: `expected` lists the
    // pixels that differ from `rest`.
    void Expect(const std::map<std::pair<int, int>, uint32_t>& expected, uint32_t rest) {
        for (int y = 0; y < layer.GetHeight(); ++y) {
            for (int x = 0; x < layer.GetWidth(); ++x) {
                auto it = expected.find({x, y});
                const uint32_t want = it != expected.end() ? it->second : rest;
                EXPECT_EQ(At(x, y), want) << "pixel " << x << "," << y;
            }
        }
    }
    CDIB layer;
};

// Every pixel of a rectangle set to one value.
void FillExpected(std::map<std::pair<int, int>, uint32_t>& picture, int x, int y, int w, int h,
                  uint32_t value) {
    for (int j = y; j < y + h; ++j) {
        for (int i = x; i < x + w; ++i) picture[{i, j}] = value;
    }
}

constexpr uint32_t kColour = 0xAABBCC;
constexpr uint32_t kEdge = 0x112233;
constexpr uint32_t kBack = 0x80102030;  // half-transparent background

TEST(FontDIBTest, CreateAndSetFontMakeTheFaceInThreeWeights) {
    FakeGlyphSource source;
    {
        CFontDIB font(source);
        EXPECT_TRUE(font.Create("ms gothic"));
        EXPECT_EQ(font.GetFaceName().Str(), "ＭＳ ゴシック");
        ASSERT_NE(font.GetFontLayer(), nullptr);
        EXPECT_EQ(font.GetFontLayer()->GetWidth(), 128);
        EXPECT_EQ(font.GetFontLayer()->GetHeight(), 128);

        EXPECT_EQ(font.SetFont(32, 32), 1);
        ASSERT_EQ(source.created.size(), 3u);
        const int32_t want[3][3] = {{16, 32, 400}, {14, 30, 700}, {12, 28, 900}};
        for (int i = 0; i < 3; ++i) {
            const plat::LogFont& lf = source.created[i];
            EXPECT_EQ(lf.width, want[i][0]);
            EXPECT_EQ(lf.height, want[i][1]);
            EXPECT_EQ(lf.weight, want[i][2]);
            EXPECT_EQ(lf.pitchAndFamily, 0x31);
            EXPECT_EQ(lf.charSet, plat::kDefaultCharset);
            EXPECT_EQ(lf.faceName, u"ＭＳ ゴシック");
        }
        // A new size replaces the fonts (integer halves of an odd width).
        font.SetFont(33, 20);
        EXPECT_EQ(source.live, 3);
        EXPECT_EQ(source.created[3].width, 16);
        EXPECT_EQ(source.created[5].height, 16);
        EXPECT_EQ(font.GetCellWidth(), 33);

        // A face the system does not know keeps the caller's spelling.
        CFontDIB other(source);
        other.Create("Unknown Face");
        EXPECT_EQ(other.GetFaceName().Str(), "Unknown Face");
    }
    EXPECT_EQ(source.live, 0);
}

TEST(FontDIBTest, LevelsBecomeAlphaAndPaddedRowsAreSkipped) {
    FakeGlyphSource source;
    // Five pixels a row: each row is read from 8 bytes, the last 3 padding.
    source.AddGlyph('A', 2, 1, 5, {{0, 1, 32, 63, 64}, {64, 0, 0, 0, 1}});
    CFontDIB font(source);
    font.Create("ms gothic");
    font.SetFont(10, 10);
    Target target(12, 12, kBack);
    font.DrawText("A", 1, 1, kColour, kEdge, &target.layer, 0);

    std::map<std::pair<int, int>, uint32_t> want;
    FillExpected(want, 1, 1, 10, 10, 0);  // the copied cell
    const uint32_t alpha[2][5] = {{0, 3, 127, 251, 255}, {255, 0, 0, 0, 3}};
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 5; ++i) want[{1 + 2 + i, 1 + 1 + row}] = alpha[row][i] << 24 | kColour;
    }
    target.Expect(want, kBack);
}

TEST(FontDIBTest, ModesMatchHandDrawnPictures) {
    // One opaque glyph pixel at (1, 1) of a 6 x 6 cell drawn at (2, 2), so
    // the glyph lands on (3, 3).
    FakeGlyphSource source;
    source.AddGlyph('A', 1, 1, 1, {{64}});
    CFontDIB font(source);
    font.Create("ms gothic");
    font.SetFont(6, 6);
    const uint32_t C = 0xFF000000 | kColour;
    const uint32_t E = 0xFF000000 | kEdge;

    struct Case {
        const char* name;
        uint32_t flags;
        std::map<std::pair<int, int>, uint32_t> picture;
    };
    std::vector<Case> cases;
    {
        Case c{"plain copy", 0, {}};
        FillExpected(c.picture, 2, 2, 6, 6, 0);
        c.picture[{3, 3}] = C;
        cases.push_back(c);
    }
    cases.push_back({"plain blend", kFontBlend, {{{3, 3}, 0x80000000 | kColour}}});
    {
        // The edge glyph is copied over the 4 x 4 area, laid around in a
        // 3 x 3 ring, and the character goes one pixel down and right.
        Case c{"edge copy", kFontEdge, {}};
        FillExpected(c.picture, 2, 2, 4, 4, 0);
        FillExpected(c.picture, 3, 3, 3, 3, E);
        c.picture[{4, 4}] = C;
        cases.push_back(c);
    }
    {
        // Blended, the first edge pixel keeps the background's alpha; the
        // ring composed over it becomes opaque.
        Case c{"edge blend", kFontEdge | kFontBlend, {}};
        FillExpected(c.picture, 3, 3, 3, 3, E);
        c.picture[{3, 3}] = 0x80000000 | kEdge;
        c.picture[{4, 4}] = C;
        cases.push_back(c);
    }
    for (uint32_t blend : {0u, uint32_t{kFontBlend}}) {
        Case c{blend ? "shadow blend" : "shadow copy", kFontShadow | blend, {}};
        c.picture[{3, 3}] = C;
        c.picture[{4, 4}] = E;
        cases.push_back(c);
    }
    // Edge wins over shadow.
    {
        Case c{"edge and shadow", kFontEdge | kFontShadow, {}};
        FillExpected(c.picture, 2, 2, 4, 4, 0);
        FillExpected(c.picture, 3, 3, 3, 3, E);
        c.picture[{4, 4}] = C;
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target target(10, 10, kBack);
        font.DrawText("A", 2, 2, kColour, kEdge, &target.layer, c.flags);
        target.Expect(c.picture, kBack);
    }
}

TEST(FontDIBTest, ModesReadTheirOwnExtentOfTheCell) {
    // Glyph pixels at (4, 4) and (5, 5) of a 6 x 6 cell drawn at (2, 2): the
    // edge layers read 4 x 4 of the font layer, the character over the edge
    // 5 x 5, the plain and shadow modes the whole cell.
    FakeGlyphSource source;
    source.AddGlyph('Z', 4, 4, 2, {{64, 0}, {0, 64}});
    CFontDIB font(source);
    font.Create("ms gothic");
    font.SetFont(6, 6);
    const uint32_t C = 0xFF000000 | kColour;
    const uint32_t halfC = 0x80000000 | kColour;

    std::map<std::pair<int, int>, uint32_t> plainCopy;
    FillExpected(plainCopy, 2, 2, 6, 6, 0);
    plainCopy[{6, 6}] = C;
    plainCopy[{7, 7}] = C;
    plainCopy[{6, 7}] = kColour;  // inside the black box at level 0: colour, alpha 0
    plainCopy[{7, 6}] = kColour;
    std::map<std::pair<int, int>, uint32_t> edgeCopy;
    FillExpected(edgeCopy, 2, 2, 4, 4, 0);
    edgeCopy[{7, 7}] = halfC;
    const std::pair<uint32_t, std::map<std::pair<int, int>, uint32_t>> cases[] = {
        {0, plainCopy},
        {kFontBlend, {{{6, 6}, halfC}, {{7, 7}, halfC}}},
        {kFontEdge, edgeCopy},
        {kFontEdge | kFontBlend, {{{7, 7}, halfC}}},
        {kFontShadow, {{{6, 6}, C}, {{7, 7}, C}}},
    };
    for (const auto& [flags, picture] : cases) {
        SCOPED_TRACE(flags);
        Target target(10, 10, kBack);
        font.DrawText("Z", 2, 2, kColour, kEdge, &target.layer, flags);
        target.Expect(picture, kBack);
    }
}

TEST(FontDIBTest, AFontWhoseCellIsTallerDrawsItsLettersWhole) {
    // A 6 x 6 cell of a font whose own cell is 9 rows: a descender pixel at
    // row 8 is drawn (with two rows more for an edge); of a font whose cell
    // is shorter than asked, the asked cell is drawn and nothing below it.
    for (const auto& [cellHeight, drawn] : {std::pair{9, 11}, std::pair{4, 6}}) {
        SCOPED_TRACE(cellHeight);
        FakeGlyphSource source;
        source.cellHeight = cellHeight;
        source.AddGlyph('g', 1, 4, 1, {{64}, {0}, {0}, {0}, {64}});
        CFontDIB font(source);
        font.Create("ms gothic");
        font.SetFont(6, 6);
        EXPECT_EQ(font.GetCellHeight(), 6);
        EXPECT_EQ(font.GetDrawnHeight(), drawn);
        Target target(8, 12, kBack);
        font.DrawText("g", 0, 0, kColour, kEdge, &target.layer, kFontBlend);
        const uint32_t halfC = 0x80000000 | kColour;
        std::map<std::pair<int, int>, uint32_t> picture{{{1, 4}, halfC}};
        if (drawn == 11) picture[{1, 8}] = halfC;
        target.Expect(picture, kBack);
        // With an edge the descender is outlined all round, the two rows
        // below it included.
        if (drawn == 11) {
            Target edged(8, 12, kBack);
            font.DrawText("g", 0, 0, kColour, kEdge, &edged.layer, kFontEdge | kFontBlend);
            for (int y = 8; y <= 10; ++y)
                for (int x = 1; x <= 3; ++x) EXPECT_NE(edged.At(x, y), kBack) << x << ", " << y;
            EXPECT_EQ(edged.At(2, 11), kBack);
        }
    }
}

TEST(FontDIBTest, ACopyWritesUnderTheCellOnlyWhatTheGlyphDrew) {
    // A 6 x 6 cell of a font whose own cell is 9 rows, copied (not blended)
    // over a background: the cell is replaced, and under it only the rows
    // and columns of the glyph's box; the line below keeps the rest.
    FakeGlyphSource source;
    source.cellHeight = 9;
    source.AddGlyph('a', 1, 2, 1, {{64}});
    source.AddGlyph('g', 1, 4, 2, {{64, 0}, {0, 0}, {0, 0}, {0, 64}});
    CFontDIB font(source);
    font.Create("ms gothic");
    font.SetFont(6, 6);
    const uint32_t C = 0xFF000000 | kColour;
    const uint32_t E = 0xFF000000 | kEdge;

    struct Case {
        const char* name;
        const char* character;
        uint32_t flags;
        std::map<std::pair<int, int>, uint32_t> picture;
    };
    std::vector<Case> cases;
    {
        Case c{"plain, no tail", "a", 0, {}};
        FillExpected(c.picture, 0, 0, 6, 6, 0);
        c.picture[{1, 2}] = C;
        cases.push_back(c);
    }
    {
        // The box's pixels at level 0 are the colour at alpha 0.
        Case c{"plain, a tail", "g", 0, {}};
        FillExpected(c.picture, 0, 0, 6, 6, 0);
        FillExpected(c.picture, 1, 4, 2, 4, kColour);
        c.picture[{1, 4}] = C;
        c.picture[{2, 7}] = C;
        cases.push_back(c);
    }
    {
        Case c{"edge, no tail", "a", kFontEdge, {}};
        FillExpected(c.picture, 0, 0, 4, 4, 0);
        FillExpected(c.picture, 1, 2, 3, 3, E);
        c.picture[{2, 3}] = C;
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target target(8, 12, kBack);
        font.DrawText(c.character, 0, 0, kColour, kEdge, &target.layer, c.flags);
        target.Expect(c.picture, kBack);
    }
}

TEST(FontDIBTest, PartialCoverageBlendsByItsAlpha) {
    FakeGlyphSource source;
    source.AddGlyph('A', 0, 0, 1, {{32}});  // alpha 127
    CFontDIB font(source);
    font.Create("ms gothic");
    font.SetFont(4, 4);
    Target target(4, 4, kBack);
    font.DrawText("A", 0, 0, kColour, kEdge, &target.layer, kFontBlend);
    // Each channel T[127][c] + T[128][d]: red 84 + 8, green 93 + 16,
    // blue 101 + 24; the alpha stays.
    target.Expect({{{0, 0}, 0x805C6D7D}}, kBack);
}

TEST(FontDIBTest, GlyphsAndCellsAreClippedToTheFontLayer) {
    FakeGlyphSource source;
    // A glyph far larger than the font layer, starting above and left of it.
    std::vector<std::vector<uint8_t>> big(200, std::vector<uint8_t>(201, 64));
    source.AddGlyph('B', -3, -5, 201, big);
    CFontDIB font(source);
    font.Create("ms gothic");
    font.SetFont(300, 300);
    Target target(300, 300, kBack);
    font.DrawText("B", 0, 0, kColour, kEdge, &target.layer, 0);
    // The cell is capped at the font layer's 128 x 128; the glyph covers it
    // all.
    std::map<std::pair<int, int>, uint32_t> want;
    FillExpected(want, 0, 0, 128, 128, 0xFF000000 | kColour);
    target.Expect(want, kBack);

    // A glyph whose data is shorter than its box draws as blank.
    source.AddGlyph('C', 0, 0, 8, {{64, 64, 64, 64, 64, 64, 64, 64}});
    source.glyphs[{false, 'C'}].metrics.blackBoxY = 50;
    Target blank(200, 200, kBack);
    font.DrawText("C", 0, 0, kColour, kEdge, &blank.layer, kFontBlend);
    blank.Expect({}, kBack);
}

TEST(FontDIBTest, BlankGlyphsAndEmptyFonts) {
    FakeGlyphSource source;
    source.refusedWeight = plat::kFwBold;
    source.AddGlyph('A', 0, 0, 1, {{64}});
    CFontDIB font(source);
    font.Create("ms gothic");
    font.SetFont(4, 4);  // the bold font is refused and stays empty
    EXPECT_EQ(source.live, 2);

    // Nothing to draw: the copy modes still write the cleared cell, the
    // blend leaves the layer alone.
    for (const char* text : {" ", "", "A"}) {
        for (uint32_t flags : {0u, uint32_t{kFontBlend}}) {
            SCOPED_TRACE(testing::Message() << "'" << text << "' flags " << flags);
            const uint32_t style = std::string(text) == "A" ? flags | kFontBold : flags;
            Target target(6, 6, kBack);
            font.DrawText(text, 1, 1, kColour, kEdge, &target.layer, style);
            std::map<std::pair<int, int>, uint32_t> want;
            if (!(flags & kFontBlend)) FillExpected(want, 1, 1, 4, 4, 0);
            target.Expect(want, kBack);
        }
    }
}

TEST(FontDIBTest, StyleBitsPickTheWeight) {
    FakeGlyphSource source;
    source.AddGlyph('A', 0, 0, 1, {{64}});
    CFontDIB font(source);
    font.Create("ms gothic");
    font.SetFont(8, 8);
    Target target(8, 8, kBack);
    for (auto [flags, weight] : {std::pair<uint32_t, int32_t>{0, 400},
                                 {kFontBold, 700},
                                 {kFontHeavy, 900},
                                 {kFontBold | kFontHeavy, 700},
                                 {kFontEdge | kFontHeavy, 900}}) {
        source.calls.clear();
        font.DrawText("A", 0, 0, kColour, kEdge, &target.layer, flags);
        ASSERT_FALSE(source.calls.empty());
        for (const auto& call : source.calls) {
            EXPECT_EQ(source.FontOf(call.font).weight, weight) << "flags " << flags;
        }
    }
}

TEST(FontDIBTest, CharactersBeyondTheBasicPlaneGoThroughTheGlyphIndex) {
    FakeGlyphSource source;
    source.AddGlyph(777, 0, 0, 1, {{64}}, /*byIndex=*/true);
    source.AddGlyph(0x3042, 1, 0, 1, {{64}});
    CFontDIB font(source);
    font.Create("ms gothic");
    font.SetFont(4, 4);
    Target target(4, 4, kBack);
    font.DrawText("𠮟x", 0, 0, kColour, kEdge, &target.layer, kFontBlend);
    ASSERT_EQ(source.indexAsked.size(), 1u);
    EXPECT_EQ(source.indexAsked[0], U'\U00020B9F');
    for (const auto& call : source.calls) {
        EXPECT_EQ(call.ch, 777u);
        EXPECT_EQ(call.format, plat::kGgoGray8Bitmap | plat::kGgoGlyphIndex);
    }
    target.Expect({{{0, 0}, 0x80000000 | kColour}}, kBack);

    source.calls.clear();
    font.DrawText("あ", 0, 0, kColour, kEdge, &target.layer, kFontBlend);
    EXPECT_EQ(source.indexAsked.size(), 1u);
    ASSERT_FALSE(source.calls.empty());
    EXPECT_EQ(source.calls[0].ch, 0x3042u);
    EXPECT_EQ(source.calls[0].format, plat::kGgoGray8Bitmap);
    EXPECT_EQ(target.At(1, 0), 0x80000000 | kColour);
}

TEST(FontDIBTest, RealFontDrawsInsideItsCell) {
    CFontDIB font;
    font.Create("ＭＳ ゴシック");
    EXPECT_EQ(font.GetFaceName().Str(), "ＭＳ ゴシック");
    font.SetFont(32, 32);
    for (const char* text : {"あ", "A", "𠮟"}) {
        SCOPED_TRACE(text);
        Target target(64, 64, 0xFF000000);
        font.DrawText(text, 10, 10, 0xFFFFFF, 0x0000FF, &target.layer, kFontEdge | kFontBlend);
        int white = 0, blue = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const uint32_t p = target.At(x, y);
                if (x < 10 || y < 10 || x >= 42 || y >= 42) {
                    EXPECT_EQ(p, 0xFF000000u) << x << "," << y;
                }
                white += p == 0xFFFFFFFF;
                blue += p == 0xFF0000FF;
            }
        }
        EXPECT_GT(white, 10);
        EXPECT_GT(blue, 10);
    }
}

}  // namespace
