// Script text drawn with glyphs into a sprite layer by the script document.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>

#include "core/file.h"

#include "glyph_fixture.h"
#include "script/lib/func_string.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Cell 24 (glyphs 20 wide, so centred 2 in), lines 48 high (glyphs 40, so
// 8 down; the font's 28 leave 12 free for ruby); ruby in cells of 12 x 12,
// 12 above the line; the box from (40, 40) to (300, 240); text to sprite
// layer 3.
void SetPage(GlyphDocument& doc) {
    auto& sys = doc.variables.systemValues;
    const std::pair<int, int32_t> values[] = {
        {29, 0},  {30, 24},  {31, 48},  {32, 0x000000}, {33, 0xFF8040}, {34, 20},
        {35, 40}, {36, 0},   {37, -12}, {38, 12},       {39, 12},       {46, 40},
        {47, 40}, {48, 300}, {49, 240}, {50, 40},       {51, 40},       {53, 3}};
    for (auto [i, v] : values) sys[i] = SCRIPT_VALUE(v);
    doc.SetFonts(20, 28, 12, 12);
}

// Three lines: plain text; ruby over kanji, then one-column letters and a
// printed number (placed at the pen, not centred); a text run.
const std::string kPage = R"(
    text "あいう"
    newline
    ruby
    utext "かん"
    end
    text "漢字"
    utext "ab"
)" + Call(11, 0, {42}) + R"(
    newline
    textrun "えお"
)";

// Where each text of the page starts and leaves the pen in the layer.
const std::vector<GlyphDocument::Run> kPageRuns = {
    {"あいう", 42, 48, 114, 48}, {"かん", 40, 76, 64, 76}, {"漢字", 42, 96, 90, 96},
    {"ab", 90, 96, 114, 96},     {"42", 112, 96, 136, 96}, {"えお", 42, 144, 90, 144},
};

struct Glyph {
    int32_t x, y, columns;
    bool ruby;
};
const std::vector<Glyph> kPageGlyphs = {
    {42, 48, 2, false},  {66, 48, 2, false},  {90, 48, 2, false},  {40, 76, 2, true},
    {52, 76, 2, true},   {42, 96, 2, false},  {66, 96, 2, false},  {90, 96, 1, false},
    {102, 96, 1, false}, {112, 96, 1, false}, {124, 96, 1, false}, {42, 144, 2, false},
    {66, 144, 2, false},
};

// The glyph boxes of the table: one pixel inside each cell.
std::vector<uint8_t> ExpectedCoverage(const std::vector<Glyph>& glyphs) {
    std::vector<uint8_t> mask(kWidth * kHeight, 0);
    for (const Glyph& g : glyphs) {
        const int32_t fontWidth = g.ruby ? 6 : 10, boxHeight = g.ruby ? 10 : 26;
        const int32_t boxWidth = BoxGlyphs::BoxWidth(fontWidth, g.columns);
        for (int32_t y = g.y + 1; y < g.y + 1 + boxHeight; ++y) {
            for (int32_t x = g.x + 1; x < g.x + 1 + boxWidth; ++x) mask[y * kWidth + x] = 1;
        }
    }
    return mask;
}

// Empty when the coverage is as expected, else where it differs.
std::string CoverageDiff(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
    std::string diff;
    int shown = 0;
    for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
        if (got[i] == want[i]) continue;
        if (++shown > 8) return diff + "...";
        // Appended piece by piece: GCC 12 warns (wrongly) about the
        // temporaries of one long concatenation.
        diff += '(';
        diff += std::to_string(i % kWidth);
        diff += ',';
        diff += std::to_string(i / kWidth);
        diff += got[i] ? ")+ " : ")- ";
    }
    return diff;
}

TEST(TextDrawing, APageLaysOutAtThePenAndDrawsInsideItsCells) {
    GlyphDocument doc(kWidth, kHeight);
    SetPage(doc);
    doc.RunSource(kPage + "end\n");
    EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
    EXPECT_EQ(doc.runs, kPageRuns);
    EXPECT_EQ(CoverageDiff(doc.Coverage(), ExpectedCoverage(kPageGlyphs)), "");
    const uint8_t* pixel = doc.sprite.GetLayer()->GetPixelPtr(50, 50);
    EXPECT_EQ(pixel[2] << 16 | pixel[1] << 8 | pixel[0], 0xFF8040);
    auto& sys = doc.variables.systemValues;
    EXPECT_EQ(sys[50].integer, 88);
    EXPECT_EQ(sys[51].integer, 136);
    for (int i = 46; i <= 49; ++i) EXPECT_EQ(sys[i].integer, i < 48 ? 40 : i == 48 ? 300 : 240);

    // Measured per line, the page takes the columns that the pen moved
    // across each line when drawn: 6, 8 and 4 half cells of 12.
    GlyphDocument measured(kWidth, kHeight);
    SetPage(measured);
    measured.variables.systemValues[55] = SCRIPT_VALUE(0x20000000);
    measured.RunSource(kPage + "end\n");
    EXPECT_TRUE(measured.errors.empty()) << measured.errors[0];
    EXPECT_EQ(measured.measure.lines, (std::vector<int32_t>{6, 8, 4}));
    EXPECT_EQ(measured.measure.total, 18);
    EXPECT_TRUE(measured.runs.empty());
    EXPECT_EQ(measured.Coverage(), std::vector<uint8_t>(kWidth * kHeight, 0));
}

// Recorded into the backlog while it is shown, the page replays from its
// log bytes to the same texts at the same places, pixel for pixel. (Glyphs
// fill their cells here: a printed number replays as text, which is
// centred in its cell where the number was not.)
TEST(TextDrawing, ARecordedPageReplaysToTheSameTextAndPlaces) {
    GlyphDocument doc(kWidth, kHeight);
    SetPage(doc);
    doc.variables.systemValues[34] = SCRIPT_VALUE(24);
    doc.variables.systemValues[55] = SCRIPT_VALUE(0x80);
    doc.RunSource(Call(22, 0, {2}) + kPage + Call(22, 3) + "end\n");
    EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
    const std::vector<GlyphDocument::Run> runs = doc.runs;
    ASSERT_EQ(runs.size(), kPageRuns.size());
    const std::vector<uint8_t> shown = doc.Pixels();

    const LOG_ENTRY* entry = doc.Manager().log.Current();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text.Str(), "あいう\n漢字ab42\nえお");
    doc.runs.clear();
    doc.sprite.GetLayer()->ClearAll();
    SetPage(doc);
    doc.variables.systemValues[34] = SCRIPT_VALUE(24);
    doc.variables.systemValues[55] = SCRIPT_VALUE(0);
    doc.AttachScript(entry->replay);
    EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
    EXPECT_EQ(doc.runs, runs);
    EXPECT_EQ(doc.Pixels(), shown);
}

// The task worker composes frames from the text's layer under RenderLock
// while the script draws into it.
TEST(TextDrawingThreaded, TextIsDrawnUnderTheRenderLock) {
    GlyphDocument doc(kWidth, kHeight);
    SetPage(doc);
    ILayer& layer = *doc.sprite.GetLayer();
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<uint32_t> seen{0};
    std::thread composer([&] {
        while (!stop.load() || reads.load() == 0) {
            CLockGuard render(RenderLock);
            uint32_t sum = 0;
            for (int32_t y = 40; y < 160; y += 4) sum += layer.GetPixelPtr(60, y)[3];
            seen.store(sum);
            reads.fetch_add(1);
        }
    });
    for (int i = 0; i < 5; ++i) {
        SetPage(doc);
        doc.runs.clear();
        doc.RunSource(kPage + "end\n", "page" + std::to_string(i) + ".mes");
        EXPECT_EQ(doc.runs, kPageRuns);
    }
    stop = true;
    composer.join();
    EXPECT_EQ(CoverageDiff(doc.Coverage(), ExpectedCoverage(kPageGlyphs)), "");
}

// The drawer's own walk: line feeds, the right and bottom limits, the
// line-breaking rule, the fonts it picks and the scene skip.
TEST(TextDrawing, TheWalkFollowsLineFeedsLimitsAndTheLineBreakingRule) {
    struct Case {
        const char* name;
        std::string text;
        uint8_t rule;
        int32_t right, bottom;
        std::vector<Glyph> glyphs;
        int32_t endX, endY;
    } cases[] = {
        // A line feed starts the next line at the line start.
        {"feed", "あ\nい", 1, 300, 180, {{50, 40, 2, false}, {40, 72, 2, false}}, 64, 72},
        // The next line would reach the bottom: the walk stops there.
        {"feed at bottom", "あ\nい", 1, 300, 104, {{50, 40, 2, false}}, 40, 72},
        // A glyph whose line would pass the bottom is not drawn at all.
        {"bottom", "あい", 1, 300, 71, {}, 50, 40},
        // Without the rule the pen wraps once it reaches the right limit.
        {"right, no rule",
         "あいう",
         0,
         98,
         180,
         {{50, 40, 2, false}, {74, 40, 2, false}, {40, 72, 2, false}},
         64,
         72},
        // ... and stops when the wrapped line would reach the bottom.
        {"right at bottom", "あいう", 0, 98, 104, {{50, 40, 2, false}, {74, 40, 2, false}}, 40, 72},
        // With the rule a character at the limit starts the next line, but
        // closing marks hang past it: two of them, not a third.
        {"rule",
         "あい。」」",
         1,
         98,
         180,
         {{50, 40, 2, false},
          {74, 40, 2, false},
          {98, 40, 2, false},
          {122, 40, 2, false},
          {40, 72, 2, false}},
         64,
         72},
        // A wrapped line that starts with an opening mark hangs it left.
        {"opening",
         "あい「う",
         1,
         98,
         180,
         {{50, 40, 2, false}, {74, 40, 2, false}, {16, 72, 2, false}, {40, 72, 2, false}},
         64,
         72},
        // One-column characters take half a cell; a space draws nothing.
        {"columns", "a b", 1, 300, 180, {{50, 40, 1, false}, {74, 40, 1, false}}, 86, 40},
    };
    for (const Case& c : cases) {
        GlyphDocument doc(kWidth, kHeight);
        doc.SetFonts(20, 28, 12, 12);
        tagDRAW_TEXT_PARAM r;
        r.text = c.text;
        r.x = 50;
        r.y = 40;
        r.halfCellWidth = 12;
        r.cellHeight = 32;
        r.textColor = 0xFFFFFF;
        r.style = 0;
        r.lineStartX = 40;
        r.lineStartY = 40;
        r.rightLimit = c.right;
        r.bottomLimit = c.bottom;
        r.lineBreakRule = c.rule;
        int32_t state = 0;
        CFuncString drawer({doc.fonts[0].get(), doc.fonts[1].get(), doc.fonts[2].get()}, 0, state,
                           false);
        drawer.DrawText(r, doc.sprite.GetLayer());
        EXPECT_EQ(r.x, c.endX) << c.name;
        EXPECT_EQ(r.y, c.endY) << c.name;
        EXPECT_EQ(CoverageDiff(doc.Coverage(), ExpectedCoverage(c.glyphs)), "") << c.name;
    }
}

TEST(TextDrawing, FontsSelectorSceneSkipAndMissingTargets) {
    GlyphDocument doc(kWidth, kHeight);
    doc.SetFonts(20, 28, 12, 12);
    doc.fonts[1]->SetFont(8, 8);
    doc.fonts[2]->SetFont(4, 4);
    int32_t state = 0;
    const std::array<CFontDIB*, 3> three = {doc.fonts[0].get(), doc.fonts[1].get(),
                                            doc.fonts[2].get()};
    for (auto [selector, font] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}}) {
        EXPECT_EQ(CFuncString(three, selector, state, false).CurrentFont(), three[font])
            << selector;
    }
    tagDRAW_TEXT_PARAM r;
    r.text = "あ";
    r.x = 10;
    r.halfCellWidth = 12;
    r.cellHeight = 32;
    r.bottomLimit = 180;
    r.rightLimit = 300;
    // Scene skip and a missing target leave the record as it was.
    CFuncString(three, 0, state, true).DrawText(r, doc.sprite.GetLayer());
    CFuncString(three, 0, state, false).DrawText(r, nullptr);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(doc.Coverage(), std::vector<uint8_t>(kWidth * kHeight, 0));
    // Without fonts the pen moves as if drawn.
    CFuncString({nullptr, nullptr, nullptr}, 0, state, false).DrawText(r, doc.sprite.GetLayer());
    EXPECT_EQ(r.x, 34);
    EXPECT_EQ(doc.Coverage(), std::vector<uint8_t>(kWidth * kHeight, 0));
    // A named font wins over the current one.
    CFuncString(three, 2, state, false).DrawText(r, doc.sprite.GetLayer(), doc.fonts[4].get());
    EXPECT_EQ(CoverageDiff(doc.Coverage(), ExpectedCoverage({{34, 0, 2, true}})), "");
}

// Extreme pens, cells, limits, font cells and layer numbers draw only
// inside the layer, if at all, and never stop the script; an unknown escape
// is reported and the stack stays balanced.
TEST(TextDrawing, OutOfRangeValuesDrawNothingOutsideAndNeverCrash) {
    struct Case {
        int index;
        int32_t value;
    } cases[] = {
        {50, INT_MAX}, {50, INT_MIN}, {51, INT_MAX}, {51, INT_MIN}, {50, -23},     {30, INT_MIN},
        {30, INT_MAX}, {30, -48},     {31, INT_MIN}, {31, INT_MAX}, {31, 0},       {34, INT_MIN},
        {35, INT_MAX}, {38, INT_MIN}, {39, INT_MAX}, {36, INT_MAX}, {37, INT_MIN}, {46, INT_MIN},
        {47, INT_MAX}, {48, INT_MIN}, {49, INT_MIN}, {49, INT_MAX}, {53, -1},      {53, INT_MAX},
        {29, -1},      {33, INT_MIN}, {-1, 600},     {-1, -7},      {-1, INT_MIN},
    };
    const std::string script = kPage + R"(
        utext "x\ny\n\n\n"
        escape 9
        push 5
    )" + Call(11, 0, {-1}) + "ruby\nutext \"る\"\nend\nend\n";
    for (const Case& c : cases) {
        GlyphDocument doc(kWidth, kHeight);
        SetPage(doc);
        if (c.index < 0) {  // font cells
            doc.SetFonts(c.value, c.value, c.value, c.value);
        } else {
            doc.variables.systemValues[c.index] = SCRIPT_VALUE(c.value);
        }
        doc.RunSource(script);
        EXPECT_EQ(doc.ErrorsWith("不明なエスケープシーケンスが使われています。"), 1u)
            << c.index << " = " << c.value;
        EXPECT_EQ(doc.errors.size(), 1u) << c.index << " = " << c.value;
        ASSERT_EQ(doc.Stack().size(), 1u) << c.index << " = " << c.value;
        EXPECT_EQ(doc.Stack()[0].integer, 5);
    }
}

}  // namespace
