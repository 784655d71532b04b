// Glyphs from the installed Japanese font (IPA Gothic) and Chinese font (Noto
// Sans CJK) under GDI's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "platform/font.h"

namespace {

struct Glyph {
    uint32_t result = plat::kGdiError;
    plat::GlyphMetrics metrics{};
    std::vector<uint8_t> bits;

    uint32_t Pitch() const { return (metrics.blackBoxX + 3) & ~3u; }
    uint8_t At(uint32_t x, uint32_t y) const { return bits[y * Pitch() + x]; }
    uint64_t Coverage() const { return std::accumulate(bits.begin(), bits.end(), uint64_t{0}); }
};

// Asks for the size first, then fetches the bitmap, as the engine does.
Glyph Render(plat::FontHandle font, uint32_t ch, uint32_t format = plat::kGgoGray8Bitmap) {
    Glyph g;
    const uint32_t size = plat::GetGlyphOutline(font, ch, format, &g.metrics, 0, nullptr);
    if (size == plat::kGdiError || size == 0) {
        g.result = size;
        return g;
    }
    g.bits.assign(size + 16, 0xEE);  // bytes past the bitmap must stay untouched
    g.result = plat::GetGlyphOutline(font, ch, format, &g.metrics, size, g.bits.data());
    EXPECT_EQ(g.result, size);
    EXPECT_TRUE(
        std::all_of(g.bits.begin() + size, g.bits.end(), [](uint8_t b) { return b == 0xEE; }));
    g.bits.resize(size);
    return g;
}

// A font the way the engine makes its three weights for a W x H cell.
class Font {
public:
    Font(const char16_t* face, int32_t width, int32_t height, int32_t weight = plat::kFwNormal) {
        plat::LogFont lf;
        lf.height = height;
        lf.width = width;
        lf.weight = weight;
        lf.charSet = plat::kDefaultCharset;
        lf.pitchAndFamily = plat::kFixedPitch | plat::kFfModern;
        lf.faceName = face;
        handle_ = plat::CreateFontIndirect(lf);
    }
    ~Font() { plat::DeleteFont(handle_); }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    plat::FontHandle get() const { return handle_; }
    plat::TextMetrics Metrics() const {
        plat::TextMetrics tm{};
        EXPECT_TRUE(plat::GetTextMetrics(handle_, &tm));
        return tm;
    }

private:
    plat::FontHandle handle_;
};

constexpr const char16_t* kGothic = u"ＭＳ ゴシック";

TEST(FontTest, CellHeightAndAdvancesFollowGdi) {
    for (int32_t cell : {24, 30, 32}) {
        SCOPED_TRACE(cell);
        Font font(kGothic, cell / 2, cell);
        ASSERT_NE(font.get(), plat::kNoFont);
        const plat::TextMetrics tm = font.Metrics();
        EXPECT_NEAR(tm.height, cell, 1);
        EXPECT_EQ(tm.height, tm.ascent + tm.descent);
        EXPECT_NEAR(tm.aveCharWidth, cell / 2, 1);

        // Full-width "あ" fills the cell width, "A" half of it; both black
        // boxes lie inside the cell when placed at their origins.
        for (auto [ch, advance] : {std::pair<uint32_t, int>{0x3042, cell}, {'A', cell / 2}}) {
            SCOPED_TRACE(ch);
            const Glyph g = Render(font.get(), ch);
            ASSERT_GT(g.result, 0u);
            EXPECT_NEAR(g.metrics.cellIncX, advance, 1);
            const int top = tm.ascent - g.metrics.originY;
            EXPECT_GE(top, 0);
            EXPECT_LE(top + static_cast<int>(g.metrics.blackBoxY), tm.height);
            EXPECT_GE(g.metrics.originX, 0);
            EXPECT_LE(g.metrics.originX + static_cast<int>(g.metrics.blackBoxX), advance + 1);
        }
    }
    // A negative height is the em, so the cell comes out taller.
    Font em(kGothic, 0, -32);
    EXPECT_GT(em.Metrics().height, 33);
}

TEST(FontTest, GreyLevelsAndPaddedRows) {
    Font font(kGothic, 12, 24);
    bool sawOddWidth = false;
    for (uint32_t ch : {0x3042u, uint32_t{'A'}, uint32_t{'i'}, uint32_t{'l'}, uint32_t{'1'}}) {
        SCOPED_TRACE(ch);
        const Glyph g = Render(font.get(), ch);
        ASSERT_GT(g.result, 0u);
        EXPECT_EQ(g.result, g.Pitch() * g.metrics.blackBoxY);
        sawOddWidth |= g.metrics.blackBoxX % 4 != 0;
        uint8_t top = 0;
        bool partial = false;
        for (uint32_t y = 0; y < g.metrics.blackBoxY; ++y) {
            for (uint32_t x = 0; x < g.Pitch(); ++x) {
                const uint8_t level = g.At(x, y);
                if (x >= g.metrics.blackBoxX) {
                    EXPECT_EQ(level, 0) << "padding at " << x << "," << y;
                }
                top = std::max(top, level);
                partial |= level > 0 && level < 64;
            }
        }
        EXPECT_EQ(top, 64);
        EXPECT_TRUE(partial);
    }
    EXPECT_TRUE(sawOddWidth);

    // A buffer one byte short is refused and left alone.
    plat::GlyphMetrics gm{};
    const uint32_t size =
        plat::GetGlyphOutline(font.get(), 'A', plat::kGgoGray8Bitmap, &gm, 0, nullptr);
    std::vector<uint8_t> shortBuffer(size, 0xEE);
    EXPECT_EQ(plat::GetGlyphOutline(font.get(), 'A', plat::kGgoGray8Bitmap, &gm, size - 1,
                                    shortBuffer.data()),
              plat::kGdiError);
    EXPECT_TRUE(
        std::all_of(shortBuffer.begin(), shortBuffer.end(), [](uint8_t b) { return b == 0xEE; }));

    // A space has no pixels; other formats and no font are errors.
    EXPECT_EQ(plat::GetGlyphOutline(font.get(), ' ', plat::kGgoGray8Bitmap, &gm, 0, nullptr), 0u);
    EXPECT_GT(gm.cellIncX, 0);
    EXPECT_EQ(plat::GetGlyphOutline(font.get(), 'A', 1, &gm, 0, nullptr), plat::kGdiError);
    EXPECT_EQ(plat::GetGlyphOutline(plat::kNoFont, 'A', plat::kGgoGray8Bitmap, &gm, 0, nullptr),
              plat::kGdiError);
    plat::TextMetrics tm;
    EXPECT_FALSE(plat::GetTextMetrics(plat::kNoFont, &tm));
}

TEST(FontTest, BoldAndHeavyAreHeavier) {
    // The engine's three weights for a 32 x 32 cell: the heavier fonts are
    // smaller, yet carry clearly more ink.
    Font normal(kGothic, 16, 32, plat::kFwNormal);
    Font bold(kGothic, 14, 30, plat::kFwBold);
    Font heavy(kGothic, 12, 28, plat::kFwHeavy);
    // At one size the three weights grow in turn.
    Font boldSame(kGothic, 16, 32, plat::kFwBold);
    Font heavySame(kGothic, 16, 32, plat::kFwHeavy);
    for (uint32_t ch : {0x3042u, uint32_t{'A'}, 0x6F22u}) {
        SCOPED_TRACE(ch);
        const uint64_t n = Render(normal.get(), ch).Coverage();
        EXPECT_GT(Render(bold.get(), ch).Coverage(), n * 6 / 5);
        EXPECT_GT(Render(heavy.get(), ch).Coverage(), n * 6 / 5);
        const uint64_t b = Render(boldSame.get(), ch).Coverage();
        EXPECT_GT(b, n * 6 / 5);
        EXPECT_GT(Render(heavySame.get(), ch).Coverage(), b * 11 / 10);
    }
    EXPECT_EQ(bold.Metrics().weight, plat::kFwBold);
}

TEST(FontTest, CharacterBeyondTheBasicPlaneIsDrawnThroughItsGlyphIndex) {
    Font font(kGothic, 16, 32);
    const uint32_t index = plat::GetGlyphIndex(font.get(), U'\U00020B9F');
    ASSERT_NE(index, 0u);
    const Glyph g = Render(font.get(), index, plat::kGgoGray8Bitmap | plat::kGgoGlyphIndex);
    ASSERT_GT(g.result, 0u);
    EXPECT_GT(g.Coverage(), 64u * 20);
    EXPECT_GT(g.metrics.blackBoxX, 16u);

    // The index path gives the same picture as the character path.
    const uint32_t a = plat::GetGlyphIndex(font.get(), U'あ');
    const Glyph byIndex = Render(font.get(), a, plat::kGgoGray8Bitmap | plat::kGgoGlyphIndex);
    const Glyph byChar = Render(font.get(), 0x3042);
    EXPECT_EQ(byIndex.bits, byChar.bits);
    // An index past the font's glyphs is an error.
    plat::GlyphMetrics gm{};
    EXPECT_EQ(plat::GetGlyphOutline(font.get(), 0x7FFFFFF,
                                    plat::kGgoGray8Bitmap | plat::kGgoGlyphIndex, &gm, 0, nullptr),
              plat::kGdiError);
}

TEST(FontTest, VerticalFaceTurnsFullWidthGlyphs) {
    Font flat(kGothic, 16, 32);
    Font vertical(u"@ＭＳ ゴシック", 16, 32);
    ASSERT_NE(vertical.get(), plat::kNoFont);
    const plat::TextMetrics tm = flat.Metrics();

    // "あ" turns a quarter counter-clockwise: pixel (x, y) of the upright
    // glyph lands at (y, w - 1 - x) of the turned one.
    const Glyph up = Render(flat.get(), 0x3042);
    const Glyph turned = Render(vertical.get(), 0x3042);
    ASSERT_EQ(turned.metrics.blackBoxX, up.metrics.blackBoxY);
    ASSERT_EQ(turned.metrics.blackBoxY, up.metrics.blackBoxX);
    int worst = 0;
    for (uint32_t y = 0; y < up.metrics.blackBoxY; ++y) {
        for (uint32_t x = 0; x < up.metrics.blackBoxX; ++x) {
            const int d = up.At(x, y) - turned.At(y, up.metrics.blackBoxX - 1 - x);
            worst = std::max(worst, std::abs(d));
        }
    }
    EXPECT_LE(worst, 1);
    // The turned glyph stays inside the cell and advances by its height.
    EXPECT_EQ(turned.metrics.cellIncX, tm.height);
    const int top = tm.ascent - turned.metrics.originY;
    EXPECT_GE(top, 0);
    EXPECT_LE(top + static_cast<int>(turned.metrics.blackBoxY), tm.height + 1);
    EXPECT_GE(turned.metrics.originX, 0);
    EXPECT_LE(turned.metrics.originX + static_cast<int>(turned.metrics.blackBoxX), tm.height + 1);

    // Half-width letters stay as they are.
    EXPECT_EQ(Render(vertical.get(), 'A').bits, Render(flat.get(), 'A').bits);
}

// A horizontal and a vertical font of one size share the loaded glyph: each
// still gets its own form of it, in whatever order they ask.
TEST(FontTest, FlatAndVerticalFontsOfOneSizeKeepTheirOwnGlyphs) {
    Font flat(kGothic, 16, 32);
    Font vertical(u"@ＭＳ ゴシック", 16, 32);
    ASSERT_NE(vertical.get(), plat::kNoFont);
    const uint32_t index = plat::GetGlyphIndex(flat.get(), 0x3042);
    ASSERT_NE(index, 0u);
    const plat::FontHandle f = flat.get(), v = vertical.get();
    const uint32_t byIndex = plat::kGgoGray8Bitmap | plat::kGgoGlyphIndex;
    const Glyph up = Render(f, 0x3042);
    const Glyph turned = Render(v, 0x3042);
    ASSERT_NE(up.bits, turned.bits);
    struct Case {
        plat::FontHandle first;
        uint32_t firstFormat;
        plat::FontHandle second;
        uint32_t secondFormat;
        const Glyph& expected;
    } cases[] = {
        {v, plat::kGgoGray8Bitmap, f, plat::kGgoGray8Bitmap, up},
        {v, plat::kGgoGray8Bitmap, f, byIndex, up},
        {f, plat::kGgoGray8Bitmap, v, plat::kGgoGray8Bitmap, turned},
        {f, plat::kGgoGray8Bitmap, v, byIndex, turned},
    };
    for (const Case& c : cases) {
        const uint32_t firstCh = c.firstFormat == byIndex ? index : 0x3042;
        const uint32_t secondCh = c.secondFormat == byIndex ? index : 0x3042;
        Render(c.first, firstCh, c.firstFormat);
        const Glyph got = Render(c.second, secondCh, c.secondFormat);
        EXPECT_EQ(got.bits, c.expected.bits) << (&c - cases);
        EXPECT_EQ(got.metrics.originX, c.expected.metrics.originX) << (&c - cases);
        EXPECT_EQ(got.metrics.originY, c.expected.metrics.originY) << (&c - cases);
    }
}

TEST(FontTest, FaceNamesAsTheSystemReportsThem) {
    std::u16string name = u"unchanged";
    EXPECT_TRUE(plat::FindFontFamily(kGothic, &name));
    EXPECT_EQ(name, kGothic);
    EXPECT_TRUE(plat::FindFontFamily(u"@ＭＳ ゴシック", &name));
    EXPECT_EQ(name, u"@ＭＳ ゴシック");
    EXPECT_TRUE(plat::FindFontFamily(u"ipagothic", &name));
    EXPECT_EQ(name, u"IPAGothic");
    // The Chinese faces are served by a font of their language, or the
    // Japanese one where none is installed.
    EXPECT_TRUE(plat::FindFontFamily(u"SimHei", &name));
    EXPECT_EQ(name, u"SimHei");

    name = u"unchanged";
    EXPECT_FALSE(plat::FindFontFamily(u"No Such Face Anywhere", &name));
    EXPECT_EQ(name, u"unchanged");
    // An unknown face still draws, with the substitute font.
    Font substitute(u"No Such Face Anywhere", 16, 32);
    EXPECT_GT(Render(substitute.get(), 0x3042).Coverage(), 0u);
}

// The Chinese face is served by an installed font that has the Simplified
// and the Traditional characters, and its glyphs keep their shape at the
// engine's cell (a width asked for as half the cell): a square character
// comes out about as wide as it is tall, in a Chinese face as in the
// Japanese one, whatever average width the font's own table states. The
// Chinese face's cell is its em, so its characters nearly fill the cell
// whatever taller cell the standing-in font's own metrics give; so do those
// of the face of a language the game does not know, which keep the size of
// the others.
TEST(FontTest, ChineseFaceHasTheCharactersAndKeepsTheirShape) {
    for (const char16_t* face : {u"SimHei", kGothic, u"Arial Unicode MS"}) {
        SCOPED_TRACE(plat::Utf16ToUtf8(face));
        Font font(face, 16, 32);
        ASSERT_NE(font.get(), plat::kNoFont);
        const std::u16string characters =
            face == kGothic ? std::u16string(u"国港") : std::u16string(u"国港进现顯");
        for (char16_t ch : characters) {
            SCOPED_TRACE(static_cast<uint32_t>(ch));
            EXPECT_NE(plat::GetGlyphIndex(font.get(), ch), 0u);
            const Glyph g = Render(font.get(), ch);
            ASSERT_GT(g.result, 0u);
            const double ratio =
                static_cast<double>(g.metrics.blackBoxX) / static_cast<double>(g.metrics.blackBoxY);
            EXPECT_GT(ratio, 0.8);
            EXPECT_LT(ratio, 1.25);
            if (face != kGothic) {
                EXPECT_GE(g.metrics.blackBoxY, 24u);
            }
        }
    }
}

// Every face the engine draws text in has a cell that holds its letters
// whole: the bottom of g, j, p, q and y lies within the reported ascent and
// descent, also for a face whose cell is its em (Noto Sans CJK's Latin
// letters reach further below the baseline than its em box), while that
// face's characters keep the em's size; a turned glyph of its vertical
// font still advances by the em.
TEST(FontTest, TheCellHoldsTheDescendersOfEveryFace) {
    for (const char16_t* face : {u"SimHei", kGothic, u"Arial Unicode MS"}) {
        SCOPED_TRACE(plat::Utf16ToUtf8(face));
        Font font(face, 16, 32);
        ASSERT_NE(font.get(), plat::kNoFont);
        const plat::TextMetrics tm = font.Metrics();
        EXPECT_EQ(tm.height, tm.ascent + tm.descent);
        for (char16_t ch : std::u16string(u"gjpqy")) {
            SCOPED_TRACE(static_cast<char>(ch));
            const Glyph g = Render(font.get(), ch);
            ASSERT_GT(g.result, 0u);
            const int32_t below = static_cast<int32_t>(g.metrics.blackBoxY) - g.metrics.originY;
            EXPECT_GE(below, 3);  // a real descender
            EXPECT_LE(below, tm.descent);
            EXPECT_LE(g.metrics.originY, tm.ascent);
        }
        if (face == kGothic) continue;
        EXPECT_NEAR(tm.ascent, 28, 1);
        const std::u16string vertical = u"@" + std::u16string(face);
        Font turned(vertical.c_str(), 16, 32);
        const Glyph g = Render(turned.get(), 0x56FD);
        ASSERT_GT(g.result, 0u);
        EXPECT_EQ(g.metrics.cellIncX, 32);
    }
}

TEST(FontTest, ThreadedGlyphsFromSharedFaces) {
    // Two threads draw with fonts of the same face at once; each must get
    // what it gets alone.
    Font a(kGothic, 16, 32);
    Font b(kGothic, 12, 24, plat::kFwBold);
    const std::vector<uint8_t> aloneA = Render(a.get(), 0x6F22).bits;
    const std::vector<uint8_t> aloneB = Render(b.get(), 0x5B57).bits;
    int mismatches = 0;
    std::thread other([&] {
        for (int i = 0; i < 200; ++i) {
            if (Render(b.get(), 0x5B57).bits != aloneB) ++mismatches;
        }
    });
    int mine = 0;
    for (int i = 0; i < 200; ++i) {
        if (Render(a.get(), 0x6F22).bits != aloneA) ++mine;
    }
    other.join();
    EXPECT_EQ(mismatches + mine, 0);
}

}  // namespace
