#include <gtest/gtest.h>

#include "library_fixture.h"
#include "script/lib/kinsoku.h"

namespace {

TEST(Kinsoku, MarksHangAtTheEdgesAndEverythingElseWraps) {
    // Box 100 to 200, glyphs 20 wide, lines 30 high.
    struct Case {
        uint32_t c;
        int32_t x, state;
        bool lineStart;
        int32_t wantX, wantY, wantState;
    } cases[] = {
        {0x3002, 200, 0, false, 200, 0, 0},   // 。 at the edge hangs
        {0x300D, 220, 0, false, 220, 0, 1},   // 」 one glyph past: a second may hang
        {0x300D, 240, 1, false, 100, 30, 0},  // a third wraps
        {0x3042, 200, 0, false, 100, 30, 0},  // あ at the edge wraps
        {0x3042, 180, 0, false, 180, 0, 0},
        {0x300C, 100, 0, true, 80, 0, 1},     // 「 at a line start hangs left
        {0x3042, 100, 1, true, 100, 0, 0},    // the next character starts at the box
        {0x300C, 100, 0, false, 100, 0, 0},   // not in line-start mode
        {0x300C, 200, 0, true, 80, 30, 1},    // wraps, then hangs on the new line
        {0x30FB, 100, 0, true, 80, 0, 1},     // the middle dot is in both lists
        {0xFF0C, 200, 0, false, 100, 30, 0},  // the comma is not a closing mark here
    };
    for (const Case& k : cases) {
        int32_t x = k.x, y = 0, state = k.state;
        CheckKinsoku(k.c, x, y, 20, 30, 100, 200, state, k.lineStart);
        EXPECT_EQ(x, k.wantX) << std::hex << k.c << std::dec << " at " << k.x;
        EXPECT_EQ(y, k.wantY) << std::hex << k.c << std::dec << " at " << k.x;
        EXPECT_EQ(state, k.wantState) << std::hex << k.c << std::dec << " at " << k.x;
    }
    int32_t x = 200, y = 0, state = 0;
    CheckKinsokuAtLineEnd(0xFF0C, x, y, 20, 30, 100, 200, state);
    EXPECT_EQ(x, 200);  // the line-end list has the comma
    EXPECT_EQ(y, 0);
}

// The text record comes from the system values; the pen goes back to them
// without the centring offset that placed the glyphs.
TEST(TextOutput, RecordsComeFromTheSystemValuesAndThePenReturns) {
    struct Case {
        int direction;
        const char* source;
        int32_t x, y, half, height, style;
        int32_t penX, penY;
    } cases[] = {
        {0, "text \"あい\"\nend\n", 102, 210, 20, 50, 2, 180, 200},
        {1, "text \"あい\"\nend\n", 100, 210, 20, 50, 2, 180, 200},
        {2, "utext \"ab\"\nend\n", 0, 210, 20, 50, 2, 40, 200},
        {0, "ruby\nutext \"る\"\nend\nend\n", 103, 195, 12, 20, 8, 100, 200},
    };
    for (const Case& c : cases) {
        LibraryDocument doc;
        auto& sys = doc.variables.systemValues;
        const std::pair<int, int32_t> values[] = {
            {29, 2},   {30, 40},  {31, 50},  {32, 7},   {33, 0xFFFFFF}, {34, 36},
            {35, 40},  {36, 3},   {37, -5},  {38, 24},  {39, 20},       {46, 90},
            {47, 190}, {48, 900}, {49, 700}, {50, 100}, {51, 200},      {53, 3}};
        for (auto [i, v] : values) sys[i] = SCRIPT_VALUE(v);
        doc.variables.values.resize(76);
        doc.variables.values[75] = SCRIPT_VALUE(c.direction);
        doc.RunSource(c.source);
        EXPECT_TRUE(doc.errors.empty()) << c.source;
        ASSERT_EQ(doc.records.size(), 1u) << c.source;
        const tagDRAW_TEXT_PARAM& r = doc.records[0];
        EXPECT_EQ(r.x, c.x) << c.source << c.direction;
        EXPECT_EQ(r.y, c.y) << c.source << c.direction;
        EXPECT_EQ(r.halfCellWidth, c.half) << c.source;
        EXPECT_EQ(r.cellHeight, c.height) << c.source;
        EXPECT_EQ(r.style, c.style) << c.source;
        EXPECT_EQ(r.textColor, 0xFFFFFF);
        EXPECT_EQ(r.edgeColor, 7);
        EXPECT_EQ(r.rightLimit, 900);
        EXPECT_EQ(r.bottomLimit, 700);
        EXPECT_EQ(r.layer, 3);
        EXPECT_EQ(r.lineBreakRule, 1);
        EXPECT_EQ(sys[50].integer, c.penX) << c.source << c.direction;
        EXPECT_EQ(sys[51].integer, c.penY) << c.source << c.direction;
    }
}

// The value library prints at the pen with the glyph baseline of the
// system values and moves only the pen's x; measuring counts characters.
TEST(TextOutput, NumbersPrintAtThePenOrAreCounted) {
    LibraryDocument doc;
    auto& sys = doc.variables.systemValues;
    sys[30] = SCRIPT_VALUE(40);
    sys[31] = SCRIPT_VALUE(50);
    sys[35] = SCRIPT_VALUE(40);
    sys[50] = SCRIPT_VALUE(100);
    sys[51] = SCRIPT_VALUE(200);
    sys[41] = SCRIPT_VALUE(4);
    doc.RunSource(Call(11, 0, {-1}) + Call(11, 0, {12}) + Call(11, 1, {5}) + "end\n");
    EXPECT_EQ(doc.drawn, (std::vector<std::string>{"4294967295", "0012"}));
    ASSERT_EQ(doc.records.size(), 2u);
    EXPECT_EQ(doc.records[1].x, 100 + 20 * 10);
    EXPECT_EQ(doc.records[1].y, 210);
    EXPECT_EQ(sys[50].integer, 100 + 20 * 14);
    EXPECT_EQ(sys[51].integer, 200);
    EXPECT_EQ(doc.Stack().size(), 1u);  // sub-command 1 pops nothing more

    sys[55] = SCRIPT_VALUE(0x20000000);
    sys[40] = SCRIPT_VALUE(1);
    doc.RunSource(Call(11, 0, {7}) + "end\n", "b.mes");
    EXPECT_EQ(doc.measure.total, 4);
    EXPECT_EQ(doc.measure.lines, (std::vector<int32_t>{4}));
    EXPECT_EQ(doc.drawn.size(), 2u);
    EXPECT_EQ(sys[50].integer, 100 + 20 * 14);
}

}  // namespace
