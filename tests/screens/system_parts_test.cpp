// The system screens' shared parts: their holds, the fades between the
// off-screen and the on-screen layers, the tab rule and the help-line
// layout.
#include "screens/system_parts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "app/document.h"
#include "render/dib.h"
#include "render/font_dib.h"
#include "render/sprite_layer.h"
#include "script/flag.h"
#include "script/script_manager.h"
#include "tests/ui/screen_harness.h"
#include "tests/tools/resident_memory.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

uint32_t PixelOf(ILayer* layer, int32_t x, int32_t y) {
    return *reinterpret_cast<const uint32_t*>(layer->GetPixelPtr(x, y));
}

// In two halves, so that every pixel is written: a fill of the whole layer
// would keep its colour without pixels.
void Paint(CSpriteLayer* layer, uint32_t colour) {
    // The render lock is taken around both fills, as this file's other direct changes to layer
    // state take it.
    CLockGuard render(RenderLock);
    // The two fills cover rows 0 to 539 and 540 to 1079 of the 1920 x 1080 layer, so every pixel
    // holds the colour and the memory tests below see real pages in use.
    layer->FillRect(0, 0, 1920, 540, colour, 1);
    layer->FillRect(0, 540, 1920, 540, colour, 1);
}

class SystemParts : public ::testing::Test {
protected:
    void SetUp() override {
        h.Start();
        screen = std::make_unique<ISystemParts>();
        // Asserting the 1 that AcquireSharedParts returns stops each test before it reaches a null
        // part.
        ASSERT_EQ(screen->AcquireSharedParts(), 1);
    }
    // The parts go with the last hold; the count starts one above the
    // holders, so the test gives back the extra one as well.
    void TearDown() override {
        while (ISystemParts::SharedCount() > 0) screen->ReleaseSharedParts();
        // The reset comes after the loop, so the screen's destructor, which gives back a hold,
        // finds the count already at zero and changes nothing.
        screen.reset();
    }

    // The document's variables, which the switch and help-text tests set directly.
    FLAG_OBJECT& Vars() { return h.doc->variables; }

    ScreenHarness h;
    std::unique_ptr<ISystemParts> screen;
};

TEST_F(SystemParts, TheFirstHoldCountsTwiceAndThePartsOutliveEveryScreensRelease) {
    EXPECT_EQ(ISystemParts::SharedCount(), 2);
    for (CSpriteLayer* part :
         {ISystemParts::ViewLayer(), ISystemParts::MaskLayer(), ISystemParts::ViewImageLayer(),
          ISystemParts::MaskImageLayer(), ISystemParts::BackgroundCopy()})
        EXPECT_NE(part, nullptr);
    ASSERT_NE(ISystemParts::SystemFont(), nullptr);
    EXPECT_EQ(ISystemParts::SystemFont()->GetCellHeight(), 30);
    EXPECT_EQ(ISystemParts::ViewLayer()->GetPriority(), 111);
    EXPECT_EQ(ISystemParts::ViewImageLayer()->GetPriority(), 112);
    EXPECT_EQ(ISystemParts::MaskLayer()->GetPriority(), -1);
    // Kept so that later checks show a second acquire reuses this layer rather than making a new
    // one.
    CSpriteLayer* view = ISystemParts::ViewLayer();
    {
        ISystemParts second;
        ASSERT_EQ(second.AcquireSharedParts(), 1);
        EXPECT_EQ(ISystemParts::SharedCount(), 3);
        EXPECT_EQ(ISystemParts::ViewLayer(), view);  // counted, not made again
    }                                                // its destructor gives its hold back
    EXPECT_EQ(ISystemParts::SharedCount(), 2);
    // After the first acquire, two releases are needed: the count goes from 2 to 1 and the parts
    // stay, then from 1 to 0 and they go.
    screen->ReleaseSharedParts();
    EXPECT_EQ(ISystemParts::SharedCount(), 1);
    EXPECT_EQ(ISystemParts::ViewLayer(), view);
    screen->ReleaseSharedParts();  // the last hold
    EXPECT_EQ(ISystemParts::SharedCount(), 0);
    EXPECT_EQ(ISystemParts::ViewLayer(), nullptr);
    EXPECT_EQ(ISystemParts::SystemFont(), nullptr);
    // Releasing with nothing held changes nothing.
    ISystemParts idle;
    // A screen that never acquired releases with the count already at 0; the count stays at 0 and
    // does not go below it.
    idle.ReleaseSharedParts();
    EXPECT_EQ(ISystemParts::SharedCount(), 0);
}

TEST_F(SystemParts, FadesBringTheMaskPictureOnAndKeepViewLeavesItForTheNextScreen) {
    struct Case {
        const char* name;
        bool onScreen;   // a previous screen's picture (blue) is shown
        bool maskBuilt;  // a new picture (red) was built off screen
        int32_t keepView;
        uint32_t shownAfterIn;  // the View Layer's picture after the fade-in
        bool visibleAfterOut;
    };
    const Case cases[] = {
        {"from nothing: copied and faded in, faded out", false, true, 0, kRed, false},
        {"over a previous screen: cross-faded", true, true, 0, kRed, false},
        {"shown, nothing built: left as it is", true, false, 0, kBlue, false},
        {"keep-view: the fade-out runs nothing", false, true, 1, kRed, true},
    };
    // Fetched once: the parts live until TearDown, so these pointers stay valid for every case.
    CSpriteLayer* view = ISystemParts::ViewLayer();
    CSpriteLayer* image = ISystemParts::ViewImageLayer();
    CSpriteLayer* mask = ISystemParts::MaskLayer();
    CSpriteLayer* maskImage = ISystemParts::MaskImageLayer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must finish its fades within 5000 of the harness clock, which the last check
        // compares against.
        h.limit = h.now + 5000;
        // Blue stands for the previous screen's picture; it is painted again each case because the
        // last case's fade-out may have cleared it.
        Paint(view, kBlue);
        {
            CLockGuard render(RenderLock);
            view->SetAlpha(255);
            // The view's visibility decides the path FadeIn takes: hidden means a fade in from
            // nothing, shown means a cross-fade from the blue picture.
            view->SetVisibleFlag(c.onScreen ? 1 : 0);
            image->SetAlpha(255);
            image->SetVisibleFlag(c.onScreen ? 1 : 0);
        }
        // With offScreen set, DrawLayer and DrawImageLayer hand out the mask twins, so a screen
        // builds its picture there while the view stays as it is.
        screen->offScreen = 1;
        EXPECT_EQ(screen->DrawLayer(), mask);
        EXPECT_EQ(screen->DrawImageLayer(), maskImage);
        if (c.maskBuilt) {
            Paint(mask, kRed);
            Paint(maskImage, kRed);
            mask->SetVisibleFlag(1);
            maskImage->SetVisibleFlag(1);
        }
        screen->FadeIn(nullptr);
        screen->offScreen = 0;
        EXPECT_EQ(screen->DrawLayer(), view);
        EXPECT_NE(view->IsVisible(), 0);
        EXPECT_EQ(view->GetAlpha(), 255);
        // In the third case nothing is built, so the view keeps its blue; in every other case the
        // red from the mask has been carried onto it.
        EXPECT_EQ(PixelOf(view, 960, 540), c.shownAfterIn);
        if (c.maskBuilt) {
            EXPECT_EQ(PixelOf(image, 10, 10), kRed);
        }
        EXPECT_EQ(mask->IsVisible(), 0);
        EXPECT_EQ(maskImage->IsVisible(), 0);
        // Shown, the picture no longer needs its twins: they read cleared.
        EXPECT_EQ(PixelOf(mask, 1919, 1079), 0u);
        EXPECT_EQ(PixelOf(maskImage, 0, 0), 0u);

        screen->keepView = c.keepView;
        // Painted blue so that a cleared copy reads 0 and a kept one still reads blue after the
        // fade-out.
        Paint(ISystemParts::BackgroundCopy(), kBlue);
        screen->FadeOut(nullptr);
        EXPECT_EQ(view->IsVisible() != 0, c.visibleAfterOut);
        EXPECT_EQ(image->IsVisible() != 0, c.visibleAfterOut);
        // Back to the game the five layers' memory goes: each reads cleared,
        // as when it was made. A picture kept for the next screen stays.
        const bool kept = c.keepView != 0;
        // Only the keep-view case leaves the picture shown after the fade-out; in the others the
        // view reads 0.
        EXPECT_EQ(PixelOf(view, 960, 540), kept ? c.shownAfterIn : 0u);
        EXPECT_EQ(PixelOf(ISystemParts::BackgroundCopy(), 960, 540), kept ? kBlue : 0u);
        if (c.maskBuilt) {
            EXPECT_EQ(PixelOf(image, 10, 10), kept ? kRed : 0u);
        }
        EXPECT_LT(h.now, h.limit);
    }
}

// The off-screen twins a screen is built in give their memory back once
// its picture is shown, whether it faded in from nothing or cross-faded
// from the screen before; the picture shown stays whole.
TEST_F(SystemParts, TheTwinsGiveTheirMemoryBackOnceThePictureIsShown) {
    CSpriteLayer* view = ISystemParts::ViewLayer();
    CSpriteLayer* image = ISystemParts::ViewImageLayer();
    CSpriteLayer* mask = ISystemParts::MaskLayer();
    CSpriteLayer* maskImage = ISystemParts::MaskImageLayer();
    // The same check runs once for each FadeIn path, since the twins must be cleared either way.
    for (const bool crossFade : {false, true}) {
        SCOPED_TRACE(crossFade ? "cross-faded from a screen shown" : "faded in from nothing");
        h.limit = h.now + 5000;
        {
            CLockGuard render(RenderLock);
            for (CSpriteLayer* shown : {view, image}) {
                shown->SetAlpha(255);
                shown->SetVisibleFlag(crossFade ? 1 : 0);
            }
        }
        Paint(view, kBlue);
        Paint(image, kBlue);
        Paint(mask, kRed);
        Paint(maskImage, kRed);
        mask->SetVisibleFlag(1);
        maskImage->SetVisibleFlag(1);
        // Resident memory is measured after all four layers hold painted pixels, so the drop after
        // FadeIn shows the twins' pages given back.
        const long built = ResidentKiB();
        screen->FadeIn(nullptr);
        // Two 1920 x 1080 pictures of 7.9 MiB each.
        EXPECT_LT(ResidentKiB(), built - 12 * 1024);
        EXPECT_EQ(PixelOf(view, 1919, 1079), kRed);
        EXPECT_EQ(PixelOf(image, 0, 0), kRed);
        EXPECT_EQ(PixelOf(mask, 960, 540), 0u);
        EXPECT_EQ(PixelOf(maskImage, 960, 540), 0u);
        EXPECT_LT(h.now, h.limit);
    }
}

TEST_F(SystemParts, SwitchButtonsFollowTheGameState) {
    enum : uint32_t { kSaveBit = 0x4 };
    struct Case {
        const char* name;
        int32_t item;
        int32_t screenNumber;
        bool saveBit;
        bool skipForced;  // byte flag 4007
        bool saveExists;  // byte flag 4008
        bool logged;      // the log holds a message
        int32_t expected;
    };
    const Case cases[] = {
        {"settings tab id on the settings screen: only the low byte", 0x0E01, 0, true, false, false,
         true, ISystemParts::kSwitchEnabled},
        {"settings on itself", 0, 0, true, false, false, true, ISystemParts::kSwitchCurrent},
        {"exit is never disabled", 6, 0, false, true, false, false, ISystemParts::kSwitchEnabled},
        {"save", 2, 0, true, false, false, false, ISystemParts::kSwitchEnabled},
        {"save on itself", 0x0E02, 2, true, false, false, false, ISystemParts::kSwitchCurrent},
        {"save without the save bit", 2, 2, false, false, false, false,
         ISystemParts::kSwitchDisabled},
        {"save during forced skip", 2, 0, true, true, false, false, ISystemParts::kSwitchDisabled},
        {"load with a save", 3, 0, false, false, true, false, ISystemParts::kSwitchEnabled},
        {"load on itself", 3, 3, false, false, true, false, ISystemParts::kSwitchCurrent},
        {"load without a save", 3, 0, true, false, false, true, ISystemParts::kSwitchDisabled},
        {"load during forced skip", 3, 0, true, true, true, true, ISystemParts::kSwitchDisabled},
        {"backlog with a message", 4, 0, true, false, false, true, ISystemParts::kSwitchEnabled},
        {"backlog on itself", 4, 4, true, false, false, true, ISystemParts::kSwitchCurrent},
        {"backlog with empty entries only", 4, 0, true, false, false, false,
         ISystemParts::kSwitchDisabled},
        {"backlog without the save bit", 4, 0, false, false, false, true,
         ISystemParts::kSwitchDisabled},
        {"title with the save bit, even on screen 5", 5, 5, true, false, false, false,
         ISystemParts::kSwitchEnabled},
        {"title without it", 5, 0, false, false, false, false, ISystemParts::kSwitchDisabled},
    };
    // Sized so that indices 4007 and 4008 exist, with every other byte flag cleared.
    Vars().byteFlags.assign(5000, 0);
    CLogBuffer& log = h.doc->Manager().log;
    log.entries.clear();
    // The log is rebuilt from empty, and each case edits only entries[1], so no message is left
    // over from a run before.
    log.Append(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.saveBit) {
            Vars().SetSystemFlagBits(kSaveBit);
        } else {
            Vars().ClearSystemFlagBits(kSaveBit);
        }
        Vars().byteFlags[4007] = c.skipForced ? 1 : 0;
        Vars().byteFlags[4008] = c.saveExists ? 1 : 0;
        // Clearing the replay each case makes the logged field alone decide; the empty-entries
        // case shows an entry with no recorded bytes counts as no message.
        log.entries[1]->replay.clear();
        if (c.logged) log.entries[1]->RecordByte('A');
        // An item whose low byte equals the screen number reads current; for example 0x0E02 on
        // screen 2 gives kSwitchCurrent, while 0x0E01 on screen 0 stays enabled.
        screen->screenNumber = c.screenNumber;
        EXPECT_EQ(screen->GetSwitchButtonState(c.item), c.expected);
    }
    // Without system values only the tabs that need none stay open.
    std::vector<SCRIPT_VALUE> values;
    // The swap leaves the document with no system values; the swap at the end puts them back, even
    // if an expectation between the two fails.
    values.swap(Vars().systemValues);
    EXPECT_EQ(screen->GetSwitchButtonState(2), ISystemParts::kSwitchDisabled);
    EXPECT_EQ(screen->GetSwitchButtonState(4), ISystemParts::kSwitchDisabled);
    EXPECT_EQ(screen->GetSwitchButtonState(5), ISystemParts::kSwitchDisabled);
    EXPECT_EQ(screen->GetSwitchButtonState(1), ISystemParts::kSwitchEnabled);
    values.swap(Vars().systemValues);
}

TEST_F(SystemParts, HelpTextSitsOnAHalfCellGridCentredInItsBox) {
    struct Glyph {
        const char* ch;
        int32_t x, y;
    };
    struct Case {
        const char* name;
        const char* text;
        int32_t size, left, top, right, bottom;
        std::vector<Glyph> glyphs;  // where each character must land
    };
    // The first line's y is the box's spare height halved and rounded down: (42 - 25) / 2 gives 8,
    // and two 25-high lines in 60 give 5. In the wrap case, two 20-high lines in rows 1 to 101
    // start at 1 + (100 - 40) / 2 = 31.
    const std::vector<Case> cases = {
        {"one line in a 1176 x 42 box starts at y 8",
         "保存A",
         25,
         0,
         0,
         1176,
         42,
         {{"保", 0, 8}, {"存", 25, 8}, {"A", 50, 8}}},
        {"a line feed starts a line at the left edge",
         "あA\nい",
         25,
         0,
         0,
         1176,
         60,
         {{"あ", 0, 5}, {"A", 25, 5}, {"い", 0, 30}}},
        {"lines wrap at the last whole half-cell",
         "ああああAあ",
         20,
         5,
         1,
         100,
         101,
         {{"あ", 5, 31},
          {"あ", 25, 31},
          {"あ", 45, 31},
          {"あ", 65, 31},
          {"A", 85, 31},
          {"あ", 5, 51}}},
        {"a box far down the layer is centred on itself",
         "ヘルプ",
         25,
         100,
         300,
         1276,
         342,
         {{"ヘ", 100, 308}, {"ル", 125, 308}, {"プ", 150, 308}}},
    };
    CFontDIB* font = ISystemParts::SystemFont();
    // The expected glyphs are drawn in the style read from the system values, so the comparison
    // passes only if DrawSystemText draws in that same style.
    const uint32_t style = static_cast<uint32_t>(SystemInt(Vars(), kSysTextStyle));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDIB drawn, expected;
        // Both pictures are 1400 x 400 so that the farthest box, reaching 1276 across and 342
        // down, fits inside them.
        drawn.Create(1400, 400);
        expected.Create(1400, 400);
        screen->DrawSystemText(c.text, &drawn, 0xFFFFFF, c.size, c.left, c.top, c.right, c.bottom);
        // The font is set to the case's size before the expected glyphs are drawn, so each glyph
        // is drawn at the size given to DrawSystemText.
        font->SetFont(c.size, c.size);
        for (const Glyph& g : c.glyphs)
            font->DrawText(g.ch, g.x, g.y, 0xFFFFFF, 0, &expected, style);
        int32_t differing = 0, ink = 0;
        for (int32_t y = 0; y < 400; ++y) {
            for (int32_t x = 0; x < 1400; ++x) {
                differing += PixelOf(&drawn, x, y) != PixelOf(&expected, x, y);
                ink += PixelOf(&drawn, x, y) != 0;
            }
        }
        // Without some ink, two blank pictures would match with no differing pixels and pass
        // without drawing anything.
        EXPECT_GT(ink, 0);
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
