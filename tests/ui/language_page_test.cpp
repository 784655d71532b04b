// A page of language texts shown by a script through the extended library on
// the real document: the table selected by name, two texts laid out into the
// text sprite, the ids recorded in the backlog, and the ink in the composed
// frame where the glyph cells are.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/screen_manager.h"
#include "script/lib/draw_text.h"
#include "script/script_manager.h"
#include "tests/tools/map_writer.h"
#include "tests/tools/message_boxes.h"
#include "tests/tools/picture_source.h"
#include "tests/ui/choice_fixture.h"
#include "tests/ui/screen_harness.h"

namespace {

// Sprite 5, 800 x 200 at (100, 100), takes white text with a dark outline;
// 36-pixel cells, 32-pixel glyphs, 48-pixel lines from (20, 10).
const char* const kPage = R"(
push 0
push 20
push 200
push 800
push 5
push 0
lib 19
push 100
push 100
push 5
push 14
lib 19
push 5
store sys 53
push 0xFFFFFF
store sys 33
push 0x202020
store sys 32
push 36
store sys 30
push 48
store sys 31
push 32
store sys 34
push 20
store sys 46
push 10
store sys 47
push 780
store sys 48
push 190
store sys 49
push 20
store sys 50
push 10
store sys 51
push "page"
push 2
push 6
lib 29
push 10
push 0
push 6
lib 29
newline
push 11
push 0
push 6
lib 29
push 5
push 10
lib 19
end
)";

std::string Table(const std::u16string& first, const std::u16string& second) {
    return BuildLanguageTable({{10, first}, {11, second}});
}

TEST(LanguagePage, AScriptShowsLanguageTextsThroughTheExtendedLibrary) {
    ScreenHarness h;
    h.AddData("PAGE_EN.MAP", Table(u"Dawn", u"A lighthouse"));
    h.AddData("PAGE_CN.MAP", Table(u"黎明", u"灯塔"));
    h.AddData("PAGE_TW.MAP", Table(u"黎明", u"燈塔"));
    h.AddData("PAGE.MAP", Table(u"夜明け", u"灯台だけが光る"));
    h.Start(kPage);
    ASSERT_NE(CScreenManager::GetInstance()->GetLanguage(), nullptr);
    h.RunScript();
    EXPECT_EQ(h.doc->variables.systemValues[kSysPenY].integer, 10 + 48);

    const std::vector<uint32_t> frame = h.Frame();
    // Every glyph cell of both lines holds light ink; beyond the text there
    // is none.
    auto inked = [&](int32_t left, int32_t top) {
        int n = 0;
        for (int32_t y = top; y < top + 32; ++y) {
            for (int32_t x = left; x < left + 32; ++x) n += (h.Pixel(frame, x, y) & 0xFF) > 0xC0;
        }
        return n;
    };
    const int32_t x0 = 100 + 20 + 2, y0 = 100 + 10;
    for (int i = 0; i < 3; ++i) EXPECT_GT(inked(x0 + 36 * i, y0), 20) << "first line " << i;
    for (int i = 0; i < 7; ++i) EXPECT_GT(inked(x0 + 36 * i, y0 + 48), 20) << "second line " << i;
    EXPECT_EQ(inked(x0 + 36 * 4, y0), 0);
    EXPECT_EQ(inked(x0 + 36 * 8, y0 + 48), 0);

    // Another language reads the same table without loading it again.
    h.settings.Set("/Config/Language", 0);
    h.doc->language = 0;
    EXPECT_EQ(h.doc->LanguageText()->GetText(11), "A lighthouse");
}

// An English line with descenders laid out into the text sprite, in the
// page's 32-pixel glyphs and in the largest drawn whole (40, in 44-pixel
// cells): below the foot of "o" (the baseline), the ink of g, y, p and q goes
// on down into the layer by about a fifth of the glyph size, as the letters
// are drawn, and ends before the next line 48 lower.
TEST(LanguagePage, EnglishDescendersAreDrawnWhole) {
    for (const int32_t glyph : {32, 40}) {
        SCOPED_TRACE(glyph);
        const int32_t cell = glyph + 4;
        std::string script = kPage;
        for (const auto& [from, to] :
             {std::pair<std::string, int32_t>{"push 36\nstore sys 30", cell},
              {"push 32\nstore sys 34", glyph}})
            script.replace(script.find(from), from.size(),
                           "push " + std::to_string(to) + from.substr(from.find('\n')));
        ScreenHarness h;
        h.settings.Set("/Config/Language", 0);
        for (const char* name : {"PAGE_EN.MAP", "PAGE_CN.MAP", "PAGE_TW.MAP", "PAGE.MAP"})
            h.AddData(name, Table(u"ogypq", u" "));
        h.Start(script);
        h.RunScript();
        ILayer* layer = h.doc->TextLayer(5);
        ASSERT_NE(layer, nullptr);

        // The lowest row of the text's ink (outline included) in the
        // half-width cell of the character at `column`: half a cell apart
        // from the pen (20 and half the cell's spare width) and the centring
        // offset (1).
        auto foot = [&](int column) {
            const int32_t left = 20 + (cell - glyph) / 2 + 1 + cell / 2 * column;
            int32_t lowest = -1;
            for (int32_t y = 0; y < layer->GetHeight(); ++y) {
                for (int32_t x = left; x < left + glyph / 2; ++x) {
                    const uint32_t pixel =
                        *reinterpret_cast<const uint32_t*>(layer->GetPixelPtr(x, y));
                    if ((pixel >> 24) > 0x40) lowest = y;
                }
            }
            return lowest;
        };
        const int32_t baseline = foot(0);
        ASSERT_GT(baseline, 10 + glyph * 5 / 8);
        for (int column = 1; column <= 4; ++column) {
            SCOPED_TRACE(column);
            EXPECT_GE(foot(column), baseline + glyph * 3 / 16);
            EXPECT_LT(foot(column), 10 + 48);
        }
    }
}

TEST(LanguagePage, AMissingTableIsReportedAndShowsNothing) {
    // A missing table and a broken one, each selected and then used for
    // texts: one message each, naming the file; selecting the broken one
    // again after another reports it again.
    ScreenHarness h;
    h.AddData("PAGE_EN.MAP", Table(u"Dawn", u"A lighthouse"));
    h.AddData("PAGE_CN.MAP", Table(u"黎明", u"灯塔"));
    h.AddData("PAGE_TW.MAP", Table(u"黎明", u"燈塔"));
    h.AddData("PAGE.MAP", "\x05");
    h.Start(R"(
push "none"
push 2
push 6
lib 29
push 10
push 0
push 6
lib 29
push 11
push 0
push 6
lib 29
push "page"
push 2
push 6
lib 29
push 10
push 0
push 6
lib 29
push 10
push 0
push 6
lib 29
push "none"
push 2
push 6
lib 29
push "page"
push 2
push 6
lib 29
end
)");
    MessageBoxes boxes;
    h.RunScript();
    EXPECT_EQ(h.doc->LanguageText()->GetText(10), "");
    ASSERT_EQ(boxes.texts.size(), 4u);
    EXPECT_NE(boxes.texts[0].find("ファイルオープンエラー\nnone_en.map"), std::string::npos)
        << boxes.texts[0];
    EXPECT_NE(boxes.texts[1].find("言語テーブルが壊れています\npage.map"), std::string::npos)
        << boxes.texts[1];
    EXPECT_NE(boxes.texts[2].find("none_en.map"), std::string::npos) << boxes.texts[2];
    EXPECT_NE(boxes.texts[3].find("page.map"), std::string::npos) << boxes.texts[3];
}

std::string ReadSource(const std::string& path) {
    std::ifstream in(std::string(SAMPLE_GAME_SOURCE) + "/" + path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The system screens as the choice library reaches them: the choice window
// runs; once its plates are in, the frame is kept and the first plate is
// clicked.
class ChoiceScreens : public ISystemScreens {
public:
    explicit ChoiceScreens(ScreenHarness& h) : h_(h) {}
    int32_t RunScreen(int32_t) override { return -1; }
    void RefreshMessageWindow() override {}
    uint32_t HideWindows() override { return 0; }
    void ShowWindows(uint32_t) override {}
    int32_t RunConfirmation(uint32_t, int32_t, int32_t* answer) override {
        *answer = 1;
        return 1;
    }
    bool RunChoice(SCRIPT_VALUE& result) override {
        CNormalSelect select;
        if (select.LoadParts() != 1) return false;
        h_.limit = h_.now + 20000;
        WhenShown(select);
        result = h_.Run(select);
        return true;
    }
    std::vector<uint32_t> frame;

private:
    void WhenShown(CNormalSelect& select) {
        h_.At(h_.now + 10, [this, &select] {
            if (select.GetState() == 0) return WhenShown(select);
            frame = h_.Frame();
            // The first plate (design y 264 to 379), in window pixels.
            h_.MouseMove(480, 160, h_.now + 50);
            h_.Click(480, 160, h_.now + 100);
        });
    }
    ScreenHarness& h_;
};

// The sample game's choice whose labels are language texts: the long label
// is measured as two lines and drawn on both, the short one on one line in
// the middle of its plate.
TEST(LanguagePage, TheSampleChoiceLaysItsLanguageLabelsOut) {
    ScreenHarness h;
    for (const char* suffix : {"", "_en", "_cn", "_tw"}) {
        const std::string name = std::string("choice") + suffix + ".map";
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        h.AddData(upper, BuildLanguageTable(
                             ParseLanguageTableSource(ReadSource("language/" + name + ".txt"))));
    }
    const SourcePicture bg = ParsePictureSource(ReadSource("pictures/bg2.akb.txt"));
    h.AddLayer("BG2.AKB", AkbPicture::Full(bg.width, bg.height, bg.pixels).Build());
    h.AddLayer("MESSAGE_P.AKB", PlateSheet());
    h.Start(ReadSource("scripts/choice_language.mes.txt"));
    ChoiceScreens screens(h);
    CScreenManager::GetInstance()->SetScreens(&screens);
    h.RunScript();
    EXPECT_EQ(h.doc->variables.systemValues[10].integer, 1);
    ASSERT_FALSE(screens.frame.empty());

    // White text pixels in a band of design rows across the labels' box.
    auto ink = [&](int32_t top, int32_t bottom) {
        int n = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = 580; x < 1310; ++x)
                n += (h.Pixel(screens.frame, x, y) & 0xFFFFFF) == 0xFFFFFF;
        return n;
    };
    // Two lines from 17 below the plate's top, 40 apart; one line from 37.
    // A line's glyphs ink the rows from 4 to 28 below its top.
    struct Band {
        int32_t top, bottom;
        bool inked;
    } bands[] = {
        {264 + 19, 264 + 34, true},    // the long label's first line
        {264 + 71, 264 + 86, true},    // its second line
        {379 + 21, 379 + 33, false},   // the short label: nothing above its line
        {379 + 43, 379 + 63, true},    // its one line
        {379 + 73, 379 + 115, false},  // nothing below it
    };
    for (const Band& b : bands) EXPECT_EQ(ink(b.top, b.bottom) > 20, b.inked) << b.top;
}

}  // namespace
