// Scene replay, endings and extra scenes: a pick of an unlocked item ends
// the screen with its number and the item in general value 13; locked items,
// back, cancel and the scene replay's tabs.
#include <gtest/gtest.h>

#include <memory>

#include "mode_fixture.h"
#include "screens/scene_mode.h"
#include "script/system_values.h"

namespace {

using namespace plat;

struct Place {
    int32_t x, y;  // a point inside the item's frame, design pixels
};
// Item 1 of each screen.
constexpr Place kSceneItem1{452 + 454 + 200, 108 + 120};
constexpr Place kEndItem1{612 + 166, 60 + 98};
constexpr Place kExItem1{291 + 462 + 200, 75 + 120};
constexpr Place kEndLast{1340 + 166, 633 + 98};                    // ending 12
constexpr Place kExLast{291 + 2 * 462 + 200, 75 + 2 * 270 + 120};  // extra scene 8
constexpr Place kSceneBack{27 + 142, 910 + 56};
constexpr Place kOtherBack{818 + 142, 919 + 56};
constexpr Place kTab0{170, 252 + 90}, kTab2{170, 252 + 2 * 197 + 90};

class PickModeTest : public ModeScreenTest {
protected:
    void SetUp() override { Begin(); }

    // Runs a screen made by `make` with one click (or none) and then Escape.
    template <class Screen>
    int32_t RunWith(const Place* click, uint8_t key = 0) {
        Opened<Screen> screen;
        if constexpr (std::is_same_v<Screen, CExScene>) screen.Create();
        if constexpr (std::is_same_v<Screen, CEndMode>) screen.SetEndingSpots();
        OnceOpen(screen, [&](uint32_t t) {
            if (click != nullptr) ClickDesign(click->x, click->y, t + 100);
            if (key != 0) Key(key, t + 100);
            Key(VK_ESCAPE, t + 700);
        });
        const int32_t result = h.Run(screen).integer;
        Settle();
        return result;
    }
};

TEST_F(PickModeTest, PicksSetTheItemAndTheScreensNumber) {
    struct Case {
        const char* name;
        std::function<int32_t()> run;
        uint32_t unlock;  // 0: nothing unlocked
        int32_t result, pick;
    } cases[] = {
        {"scene 2", [&] { return RunWith<CSceneMode>(&kSceneItem1); }, kFlagSceneOpen + 1, 1, 2},
        {"ending 2", [&] { return RunWith<CEndMode>(&kEndItem1); }, kFlagEndingReached + 1, 3, 2},
        {"ending 13", [&] { return RunWith<CEndMode>(&kEndLast); }, kFlagEndingReached + 12, 3, 13},
        {"extra scene 2", [&] { return RunWith<CExScene>(&kExItem1); }, kFlagExSceneOpen + 1, 4, 2},
        {"extra scene 9", [&] { return RunWith<CExScene>(&kExLast); }, kFlagExSceneOpen + 8, 4, 9},
        // Locked: the click does nothing, Escape leaves.
        {"locked scene", [&] { return RunWith<CSceneMode>(&kSceneItem1); }, 0, -1, -1},
        {"locked ending", [&] { return RunWith<CEndMode>(&kEndItem1); }, 0, -1, -1},
        {"locked extra scene", [&] { return RunWith<CExScene>(&kExItem1); }, 0, -1, -1},
        {"back of scene replay", [&] { return RunWith<CSceneMode>(&kSceneBack); }, 0, -1, -1},
        {"back of the endings", [&] { return RunWith<CEndMode>(&kOtherBack); }, 0, -1, -1},
        {"back of extra scenes", [&] { return RunWith<CExScene>(&kOtherBack); }, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.doc->variables.byteFlags.assign(4100, 0);
        h.doc->variables.values[kValueExtraPick] = SCRIPT_VALUE(99);
        if (c.unlock != 0) Flag(c.unlock) = 1;
        EXPECT_EQ(c.run(), c.result);
        EXPECT_EQ(Pick(), c.pick);
    }
}

TEST_F(PickModeTest, SceneReplayTabsFollowTheGalleryFlag) {
    struct Case {
        const char* name;
        bool galleryOpen;
        const Place* tab;
        int32_t result;
    } cases[] = {
        {"gallery tab while the gallery is closed", false, &kTab0, -1},
        {"gallery tab once a picture was seen", true, &kTab0, 0},
        {"music room tab", false, &kTab2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flag(kFlagGalleryOpen) = c.galleryOpen;
        h.doc->variables.values[kValueExtraPick] = SCRIPT_VALUE(99);
        EXPECT_EQ(RunWith<CSceneMode>(c.tab), c.result);
        EXPECT_EQ(Pick(), -1);
    }
}

TEST_F(PickModeTest, ArrowKeysReachTheItems) {
    // From nothing, an arrow goes to item 0; Return then picks it.
    Flag(kFlagSceneOpen + 0) = 1;
    Opened<CSceneMode> screen;
    OnceOpen(screen, [&](uint32_t t) {
        Key(VK_RIGHT, t + 100);
        Key(VK_RETURN, t + 400);
        Key(VK_ESCAPE, t + 900);
    });
    EXPECT_EQ(h.Run(screen).integer, 1);
    EXPECT_EQ(Pick(), 1);
}

}  // namespace
