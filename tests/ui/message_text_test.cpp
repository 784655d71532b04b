// Language texts laid out from the text system values: measuring equals
// drawing, the line-end rule of the language layouters, ruby, the player's
// name, scene skip, narrow-only UTF-8 text, and boxes too small to hold a
// character. The outlined glyph itself is compared with a reference drawn
// separately from the sheet's coverage.
#include "ui/message_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "render/dib.h"
#include "render/glyph_sheets.h"
#include "script/lib/library_registry.h"
#include "script/lib/library_services.h"
#include "script/lib/script_document.h"
#include "script/script_manager.h"
#include "tests/tools/map_writer.h"
#include "tests/tools/script_assembler.h"
#include "ui/glyph_draw.h"
#include "ui/language_table.h"

namespace {

constexpr int32_t kCell = 36, kGlyph = 32, kLine = 40;
constexpr int32_t kBoxLeft = 10, kBoxTop = 4, kBoxRight = 10 + 4 * kCell,
                  kBoxBottom = 4 + 3 * kLine;

class TextDoc : public CScriptDocument {
public:
    TextDoc() {
        layer.Create(400, 200);
        auto set = [this](uint32_t i, int32_t v) { variables.systemValues[i] = SCRIPT_VALUE(v); };
        set(kSysCellWidth, kCell);
        set(kSysLineHeight, kLine);
        set(kSysEdgeColor, 0x000080);
        set(kSysTextColor, 0xFFFFFF);
        set(kSysGlyphWidth, kGlyph);
        set(kSysGlyphHeight, kLine);
        set(kSysRubyCellWidth, 16);
        set(kSysLineStartX, kBoxLeft);
        set(kSysLineStartY, kBoxTop);
        set(kSysRightLimit, kBoxRight);
        set(kSysBottomLimit, kBoxBottom);
        set(kSysTextLayer, 5);
        Pen(kBoxLeft, kBoxTop);
    }
    ILayer* TextLayer(int32_t n) override { return n == 5 ? &layer : nullptr; }
    bool IsSceneSkip() const override { return skip; }
    void Pen(int32_t x, int32_t y) {
        variables.systemValues[kSysPenX] = SCRIPT_VALUE(x);
        variables.systemValues[kSysPenY] = SCRIPT_VALUE(y);
    }
    int32_t Sys(uint32_t i) const { return variables.systemValues[i].integer; }
    int Ink() {
        int n = 0;
        for (int32_t y = 0; y < layer.GetHeight(); ++y)
            for (int32_t x = 0; x < layer.GetWidth(); ++x) n += layer.GetPixelPtr(x, y)[3] != 0;
        return n;
    }

    CDIB layer;
    bool skip = false;
};

// A holder with one Japanese (language 3) and one Chinese (language 1) table.
std::unique_ptr<LANGUAGE_TABLE_HOLDER> Holder(const std::vector<MapText>& texts) {
    auto holder = std::make_unique<LANGUAGE_TABLE_HOLDER>();
    holder->table = std::make_unique<CLanguageTable>();
    const std::string file = BuildLanguageTable(texts);
    const std::vector<uint8_t> bytes(file.begin(), file.end());
    EXPECT_TRUE(holder->table->SetLanguage(3, bytes));
    EXPECT_TRUE(holder->table->SetLanguage(1, bytes));
    holder->baseName = "test";
    return holder;
}

// The document's language texts as the extended library reaches them: the
// holder's table in Japanese.
class TableText : public IScriptLanguageText {
public:
    TableText(TextDoc& doc, const LANGUAGE_TABLE_HOLDER* holder) : doc_(doc), holder_(holder) {}
    void SelectTable(const CStringUTF8&) override {}
    void LayoutMessage(int32_t id) override { CMessageText(doc_, holder_, 3).LayoutMessage(id); }
    CStringUTF8 GetText(int32_t id) override { return holder_->GetText(3, id); }

private:
    TextDoc& doc_;
    const LANGUAGE_TABLE_HOLDER* holder_;
};

class ScriptTextDoc : public TextDoc {
public:
    explicit ScriptTextDoc(const LANGUAGE_TABLE_HOLDER* holder) : text(*this, holder) {
        RegisterScriptLibraries(*this);
    }
    IScriptLanguageText* LanguageText() override { return &text; }
    TableText text;
};

TEST(MessageText, MeasuringCountsWhatDrawingAdvances) {
    struct Case {
        std::u16string text;
        int32_t columns;
    } cases[] = {
        {u"ABC", 3},          {u"あいう", 6}, {u"A\u2014B", 3},  // the dash is half-width
        {u"\u30FB", 2},                                          // the middle dot is full-width
        {u"a\\ib\\nc", 3},                                       // escapes count nothing
        {u"x\\rruby\\ry", 2},                                    // nor does ruby
        {u"\\z", 2},                                             // a lone backslash is a character
    };
    // A screen measures a label by running its code in a measuring mode: the
    // language text of id 1, then a script text of two columns.
    const std::vector<uint8_t> label =
        AssembleCode("push 1\npush 0\npush 6\nlib 29\nutext \"AB\"\nend\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        auto holder = Holder({{1, c.text}});
        EXPECT_EQ(CMessageText::CountColumns(c.text), c.columns);

        for (uint32_t mode : {kSysFlagMeasureTotal, kSysFlagMeasureLines}) {
            ScriptTextDoc measured(holder.get());
            measured.variables.SetSystemFlagBits(kSysFlagRecord | kSysFlagEntryOpen | mode);
            measured.Manager().log.Append(1);
            measured.Manager().log.Current()->replay = {1, 0};
            measured.AttachScript(label);
            if (mode == kSysFlagMeasureTotal) {
                EXPECT_EQ(measured.measure.total, c.columns + 2);
            }
            ASSERT_EQ(measured.measure.lines.size(), 1u);
            EXPECT_EQ(measured.measure.lines[0], c.columns + 2);
            EXPECT_EQ(measured.Sys(kSysPenX), kBoxLeft);  // measuring leaves the pen
            EXPECT_EQ(measured.Ink(), 0);
            // and the open backlog entry
            EXPECT_EQ(measured.Manager().log.Current()->messageId, -1);
            EXPECT_EQ(measured.Manager().log.Current()->languageTable, "");
        }

        // Drawn on one line (no new line in these texts but the escape in
        // one, which the measure does not count either): each column is half
        // a cell, plus the centring of the segment's first glyph.
        if (c.text.find(u"\\n") != std::u16string::npos ||
            c.text.find(u"\\r") != std::u16string::npos)
            continue;
        TextDoc drawn;
        CMessageText(drawn, holder.get(), 3).LayoutMessage(1);
        EXPECT_EQ(drawn.Sys(kSysPenX), kBoxLeft + (kCell - kGlyph) / 2 + c.columns * kCell / 2);
        EXPECT_GT(drawn.Ink(), 0);
    }
}

TEST(MessageText, ClosingMarksHangAtTheLineEndAndAThirdWraps) {
    // Four full-width characters fill the box exactly.
    struct Case {
        std::u16string text;
        int32_t x, y;  // the pen after the text, relative to the box
    } cases[] = {
        {u"あいうえ。」", 6 * kCell, 0},    // two marks hang past the edge
        {u"あいうえ。」」", kCell, kLine},  // the third wraps
        {u"あいうえ，", 5 * kCell, 0},      // the comma is a closing mark here
        {u"あいうえか", kCell, kLine},      // anything else wraps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        auto holder = Holder({{1, c.text}});
        TextDoc doc;
        doc.Pen(kBoxLeft - (kCell - kGlyph) / 2, kBoxTop);  // no centring offset
        CMessageText(doc, holder.get(), 3).LayoutMessage(1);
        EXPECT_EQ(doc.Sys(kSysPenX) - kBoxLeft, c.x);
        EXPECT_EQ(doc.Sys(kSysPenY) - kBoxTop, c.y);
    }
}

TEST(MessageText, RubyKeepsThePenAndTheTextStopsAtTheBoxBottom) {
    // Ruby draws but the values it started from come back after it.
    auto holder = Holder({{1, u"あ\\rるび\\rい"}, {2, u"あいうえおかきくけこさしすせそたち"}});
    TextDoc doc;
    CMessageText text(doc, holder.get(), 3);
    text.LayoutMessage(1);
    const int32_t centre = (kCell - kGlyph) / 2;
    EXPECT_EQ(doc.Sys(kSysPenX), kBoxLeft + 2 * centre + 2 * kCell);
    EXPECT_EQ(doc.Sys(kSysPenY), kBoxTop);
    EXPECT_EQ(doc.Sys(kSysLineStartX), kBoxLeft);

    // Three lines of four: the thirteenth character wraps to a line below
    // the box, where the layout stops; the rest of a long text is not drawn.
    TextDoc full;
    CMessageText(full, holder.get(), 3).LayoutMessage(2);
    EXPECT_EQ(full.Sys(kSysPenY), kBoxTop + 3 * kLine);
    EXPECT_EQ(full.Sys(kSysPenX), kBoxLeft);
    TextDoc twelve;
    auto first = Holder({{1, u"あいうえおかきくけこさし"}});
    CMessageText(twelve, first.get(), 3).LayoutMessage(1);
    EXPECT_EQ(full.Ink(), twelve.Ink());
}

TEST(MessageText, SceneSkipRecordsTheIdAndDrawsNothing) {
    auto holder = Holder({{7, u"あいう"}});
    TextDoc doc;
    doc.Manager().log.Append(1);
    doc.variables.SetSystemFlagBits(kSysFlagRecord | kSysFlagEntryOpen);
    doc.skip = true;
    CMessageText(doc, holder.get(), 3).LayoutMessage(7);
    EXPECT_EQ(doc.Manager().log.Current()->messageId, 7);
    EXPECT_EQ(doc.Ink(), 0);
    EXPECT_EQ(doc.Sys(kSysPenX), kBoxLeft);
    // A missing id shows nothing and records nothing.
    doc.skip = false;
    CMessageText(doc, holder.get(), 3).LayoutMessage(8);
    EXPECT_EQ(doc.Manager().log.Current()->messageId, 7);
    EXPECT_EQ(doc.Ink(), 0);
}

TEST(MessageText, ThePlayersNameComesFromTheFlagBuffer) {
    auto holder = Holder({{1, u"A:myname:B"}});
    TextDoc doc;
    doc.variables.flagBuffer.assign(kPlayerNameOffset + kPlayerNameSize, 0);
    const std::string name = "Ren";
    std::copy(name.begin(), name.end(), doc.variables.flagBuffer.begin() + kPlayerNameOffset);
    CMessageText(doc, holder.get(), 3).LayoutMessage(1);
    // A, the three letters of the name through the text drawer (no font:
    // the pen moves as if drawn), B.
    EXPECT_EQ(doc.Sys(kSysPenX), kBoxLeft + (kCell - kGlyph) / 2 + 5 * kCell / 2);

    // Without a name in the buffer only A and B are laid out.
    TextDoc none;
    CMessageText(none, holder.get(), 3).LayoutMessage(1);
    EXPECT_EQ(none.Sys(kSysPenX), kBoxLeft + (kCell - kGlyph) / 2 + 2 * kCell / 2);
}

TEST(MessageText, Utf8TextIsLaidOutOnlyWhenEveryCharacterIsNarrow) {
    TextDoc doc;
    CMessageText text(doc, nullptr, 3);
    tagDRAW_TEXT_PARAM r = MakeTextRecord(doc.variables, "Save 01");
    r.x = kBoxLeft;
    r.y = kBoxTop;
    r.halfCellWidth = 10;
    r.cellHeight = kLine;
    text.LayoutUtf8Text(r, 20);
    EXPECT_EQ(r.x, kBoxLeft + 7 * 10);
    EXPECT_GT(doc.Ink(), 0);

    tagDRAW_TEXT_PARAM wide = r;
    wide.text = "Save あ";
    text.LayoutUtf8Text(wide, 20);
    EXPECT_EQ(wide.x, r.x);
    EXPECT_EQ(wide.y, r.y);
}

TEST(MessageText, WordsWrapWholeAndABoxTooSmallForOneCharacterEndsTheLayout) {
    TextDoc doc;
    CMessageText text(doc, nullptr, 3);
    auto record = [&](const char* s, int32_t right) {
        tagDRAW_TEXT_PARAM r = MakeTextRecord(doc.variables, s);
        r.x = r.lineStartX = 0;
        r.y = 0;
        r.halfCellWidth = 10;
        r.cellHeight = 20;
        r.rightLimit = right;
        r.bottomLimit = 200;
        return r;
    };
    // "aa bb": "bb" does not fit after "aa " in 40 pixels and moves down.
    tagDRAW_TEXT_PARAM r = record("aa bb", 40);
    text.LayoutUtf8Text(r, 20);
    EXPECT_EQ(r.x, 20);
    EXPECT_EQ(r.y, 20);
    // A word longer than the line is broken where the line ends.
    r = record("abcdefg", 30);
    text.LayoutUtf8Text(r, 20);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 40);
    // A box narrower than one character: nothing fits, the layout ends.
    r = record("abc", 5);
    text.LayoutUtf8Text(r, 20);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    // The Chinese layout puts the same rule on language texts.
    auto holder = Holder({{1, u"abc abc abc"}});
    doc.variables.systemValues[kSysRightLimit] = SCRIPT_VALUE(kBoxLeft + 4);
    CMessageText chinese(doc, holder.get(), 1);
    chinese.LayoutMessage(1);
    EXPECT_EQ(doc.Sys(kSysPenY), kBoxTop);
}

TEST(MessageText, WordsAndChineseLineBreaks) {
    std::u16string word;
    struct Case {
        std::u16string text, word;
    } cases[] = {
        {u"ab cd", u"ab "},    {u"ab\\ncd", u"ab"},     {u"\\ncd", u"\\n"},
        {u"ab\uFFAFc", u"ab"}, {u"\uFFAFc", u"\uFFAF"}, {u"ab\\xcd", u"ab\\xcd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CMessageText::ExtractWord(c.text, word), c.word.size());
        EXPECT_EQ(word, c.word);
    }
    // 4 columns of glyph 32 fit in the box (4 x 16 + 10 = 74): "aa bb cc"
    // gets a new line before "cc"; other languages keep the text as it is.
    auto holder = Holder({{1, u"aa bb cc\\nd"}});
    TextDoc doc;
    doc.variables.systemValues[kSysRightLimit] = SCRIPT_VALUE(kBoxLeft + 6 * kGlyph / 2);
    std::vector<char16_t> units;
    CMessageText(doc, holder.get(), 1).GetLanguageTextUnits(1, units);
    EXPECT_EQ(std::u16string(units.begin(), units.end()), u"aa bb \\ncc\\nd");
    CMessageText(doc, holder.get(), 3).GetLanguageTextUnits(1, units);
    EXPECT_EQ(std::u16string(units.begin(), units.end()), u"aa bb cc\\nd");
}

// The reference: the glyph's coverage taken from its sheet cell, composed
// source-over in floating point (the engine's integer blends round each of
// the ten passes down, hence the tolerance), outline in place and at the eight shifts
// (each kept inside the cell), then the text colour in place.
struct Rgba {
    double r, g, b, a;
};
void Over(Rgba& d, double r, double g, double b, double a) {
    const double out = a + d.a * (1 - a);
    if (out <= 0) return;
    d.r = (r * a + d.r * d.a * (1 - a)) / out;
    d.g = (g * a + d.g * d.a * (1 - a)) / out;
    d.b = (b * a + d.b * d.a * (1 - a)) / out;
    d.a = out;
}

TEST(MessageText, AnOutlinedGlyphMatchesItsReference) {
    SetGlyphFace("ＭＳ ゴシック");
    SetGlyphSize(32);
    ASSERT_TRUE(PrepareGlyphs(u"あA"));
    const GlyphSheets& sheets = GetGlyphSheets(32);
    const uint32_t text = 0xF0E0D0, outline = 0x102040;
    for (char16_t code : {u'あ', u'A'}) {
        for (uint32_t background : {0x00000000u, 0xFF336699u}) {
            SCOPED_TRACE(testing::Message() << "code " << int(code) << " on " << background);
            CDIB target;
            target.Create(60, 50);
            target.FillRect(0, 0, 60, 50, background, 1);
            DrawOutlinedGlyph(code, 7, 5, text, outline, &target, kGlyphSheetOrdinary);

            const RECT cell = sheets.GetCellRect(code);
            ILayer* sheet = sheets.GetSheet(code < 256 ? GlyphSheets::kHalfWidthSheet
                                                       : GlyphSheets::kFullWidthSheet);
            const int32_t w = cell.right - cell.left, h = cell.bottom - cell.top;
            auto coverage = [&](int32_t x, int32_t y) {
                if (x < 0 || y < 0 || x >= w || y >= h) return 0.0;
                return sheet->GetPixelPtr(cell.left + x, cell.top + y)[3] / 255.0;
            };
            int inked = 0;
            for (int32_t y = 0; y < 50; ++y) {
                for (int32_t x = 0; x < 60; ++x) {
                    Rgba d{((background >> 16) & 0xFF) / 255.0, ((background >> 8) & 0xFF) / 255.0,
                           (background & 0xFF) / 255.0, (background >> 24) / 255.0};
                    const int32_t gx = x - 7, gy = y - 5;
                    const bool inCell = gx >= 0 && gy >= 0 && gx < w && gy < h;
                    auto paint = [&](uint32_t c, double a) {
                        Over(d, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                             (c & 0xFF) / 255.0, a);
                    };
                    if (inCell) {
                        paint(outline, coverage(gx, gy));
                        for (int dy = -1; dy <= 1; ++dy) {
                            for (int dx = -1; dx <= 1; ++dx) {
                                if (dx != 0 || dy != 0) paint(outline, coverage(gx - dx, gy - dy));
                            }
                        }
                        paint(text, coverage(gx, gy));
                    }
                    const uint8_t* p = target.GetPixelPtr(x, y);
                    inked += p[3] != 0 && (background >> 24) == 0;
                    EXPECT_NEAR(p[3], d.a * 255, 3.0) << x << "," << y;
                    if (d.a > 0.05) {
                        EXPECT_NEAR(p[2], d.r * 255, 6.0) << x << "," << y;
                        EXPECT_NEAR(p[1], d.g * 255, 6.0) << x << "," << y;
                        EXPECT_NEAR(p[0], d.b * 255, 6.0) << x << "," << y;
                    }
                }
            }
            if ((background >> 24) == 0) {
                EXPECT_GT(inked, 40);
            }
        }
    }
    // A code without a cell draws nothing.
    CDIB target;
    target.Create(40, 40);
    DrawOutlinedGlyph(u'ん', 0, 0, text, outline, &target, kGlyphSheetOrdinary);
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(target.GetPixelPtr(x, y)[3], 0);
    }
}

}  // namespace
