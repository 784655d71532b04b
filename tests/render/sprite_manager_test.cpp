/*
 * Tests for CSpriteManager: the display list's order by priority, the software pass that composes
 * sprites onto a screen layer, and when showing, hiding or a waited animation make the device draw
 * a frame. ScopedManager installs a manager with no device, while FakeDevice installs one whose
 * frames are counted. Priorities below 0 keep a sprite off the list, and equal priorities keep the
 * order in which sprites were listed.
 */
#include <gtest/gtest.h>

#include "layer_fixtures.h"
#include "render/sprite_anime.h"
#include "render/sprite_layer.h"
#include "sprite_fixtures.h"

namespace {

// Installs a manager (and no device) for one test.
struct ScopedManager {
    CSpriteManager manager;
    ScopedManager() { SetDisplayDevice(&manager, nullptr); }
    ~ScopedManager() { SetDisplayDevice(nullptr, nullptr); }
    std::vector<CSprite*> List() { return manager.GetDisplayList(); }
};

void MakeSolid(CSpriteLayer& s, int x, int y, int w, uint32_t argb, int32_t priority) {
    s.Create(x, y, w, 1, priority);
    s.FillRect(0, 0, w, 1, argb, 1);
    s.SetVisibleFlag(1);
}

}  // namespace

TEST(SpriteManagerTest, ListStaysSortedAndStableByPriority) {
    ScopedManager m;
    TestSprite a, b, c, d, never;
    a.SetPriority(5);
    b.SetPriority(5);
    c.SetPriority(1);
    d.SetPriority(5);
    never.SetPriority(-1);
    // Priority 1 comes first; the three at priority 5 keep the order they were set in, and -1 is
    // never listed.
    EXPECT_EQ(m.List(), (std::vector<CSprite*>{&c, &a, &b, &d}));

    // A sprite added twice stands once; removing an unlisted one does nothing.
    UpdateDisplayList(0, &a);
    a.SetPriority(5);
    // Removing a sprite that isn't listed and mode 7 both leave the list unchanged.
    UpdateDisplayList(1, &never);
    UpdateDisplayList(7, &never);
    EXPECT_EQ(m.List(), (std::vector<CSprite*>{&c, &a, &b, &d}));

    // A new priority re-sorts stably: equal ones keep their places relative
    // to each other.
    a.SetPriority(9);
    c.SetPriority(5);
    // Raised to 9, a moves to the end; c at 5 keeps its place before b and d.
    EXPECT_EQ(m.List(), (std::vector<CSprite*>{&c, &b, &d, &a}));
    // Priority -1 takes a listed sprite off the list but is still stored on it.
    b.SetPriority(-1);
    EXPECT_EQ(m.List(), (std::vector<CSprite*>{&c, &d, &a}));
    EXPECT_EQ(b.GetPriority(), -1);

    CSpriteLayer unlisted;
    unlisted.Create(0, 0, 1, 1, -1);
    EXPECT_EQ(m.List().size(), 3u);
}

TEST(SpriteManagerTest, WithoutAManagerListingDoesNothing) {
    TestSprite s;
    s.SetPriority(3);
    UpdateDisplayList(2, &s);
    EXPECT_EQ(s.GetPriority(), 3);
    EXPECT_EQ(GetSpriteManager(), nullptr);
}

TEST(SpriteManagerTest, SoftwarePassComposesVisibleSpritesInListOrder) {
    ScopedManager m;
    CDIB screen;
    screen.Create(5, 1);
    screen.FillRect(0, 0, 5, 1, 0xFF000000, 1);
    CSpriteLayer red, green, hidden, clear, offLeft, right, texture;
    MakeSolid(red, 0, 0, 2, 0xFFFF0000, 1);
    MakeSolid(green, 1, 0, 2, 0xFF00FF00, 2);
    MakeSolid(hidden, 3, 0, 1, 0xFF0000FF, 3);
    hidden.SetVisibleFlag(0);
    MakeSolid(clear, 3, 0, 1, 0xFFFFFFFF, 4);
    clear.SetAlpha(0);
    MakeSolid(offLeft, -1, 0, 2, 0xFF111111, 5);  // only its right pixel is on the screen
    offLeft.FillRect(1, 0, 1, 1, 0xFF222222, 1);
    // Priority 0 makes it the first drawn; its two pixels past the screen's right edge are cut.
    MakeSolid(right, 4, 0, 3, 0xFF333333, 0);  // cut at the right edge
    // A sprite whose layer lives in a texture is left to the texture pass.
    auto* tex = new TopDownLayer;
    tex->Create(5, 1);
    tex->FillRect(0, 0, 5, 1, 0xFFABCDEF, 1);
    texture.AttachLayer(tex, 0, 0, 9);
    texture.SetPriority(9);
    texture.SetVisibleFlag(1);
    TestSprite plain, plainHidden;
    plain.SetPriority(6);
    plainHidden.SetPriority(6);
    plainHidden.SetVisibleFlag(0);

    m.manager.DrawAll(&screen);
    // x 0 is offLeft's right pixel, drawn over red; x 3 stays black because hidden and clear are
    // skipped; texture at priority 9 would cover all five pixels if drawn.
    EXPECT_EQ(GetPx(screen, 0, 0), MakePx(0xFF222222));
    EXPECT_EQ(GetPx(screen, 1, 0), MakePx(0xFF00FF00));
    EXPECT_EQ(GetPx(screen, 2, 0), MakePx(0xFF00FF00));
    EXPECT_EQ(GetPx(screen, 3, 0), MakePx(0xFF000000));
    EXPECT_EQ(GetPx(screen, 4, 0), MakePx(0xFF333333));
    EXPECT_EQ(plain.draws, 1);
    EXPECT_EQ(plainHidden.draws, 0);

    // A half-transparent sprite blends with its opacity.
    screen.FillRect(0, 0, 5, 1, 0xFF000000, 1);
    // Green at opacity 128 over the red beneath gives about half of each: green near 128, red near
    // 127.
    green.SetAlpha(128);
    m.manager.DrawSoftwareSprites(&screen);
    Px mixed = GetPx(screen, 1, 0);
    EXPECT_NEAR(mixed.g, 128, 2);
    EXPECT_NEAR(mixed.r, 127, 2);
}

TEST(SpriteManagerTest, SetVisibleDrawsOnlyOnChangeAndWhenReady) {
    CSpriteManager manager;
    FakeDevice device(manager);
    TestSprite s;  // starts shown
    struct Step {
        int32_t mode;
        int32_t visible;
        int frames;
    };
    const std::vector<Step> steps = {
        {0, 1, 0},  // showing a shown sprite draws nothing
        {1, 0, 1}, {1, 0, 1}, {2, 0, 2}, {7, 0, 2}, {0, 1, 3},
    };
    for (const Step& st : steps) {
        s.SetVisible(st.mode);
        EXPECT_EQ(s.IsVisible(), st.visible) << "mode " << st.mode;
        EXPECT_EQ(device.frames, st.frames) << "mode " << st.mode;
    }
    s.Hide();
    s.Show();
    EXPECT_EQ(device.frames, 5);
    // With the device not ready, hiding still clears the flag but no frame is drawn.
    device.ready = false;
    s.Hide();
    EXPECT_EQ(s.IsVisible(), 0);
    EXPECT_EQ(device.frames, 5);
}

TEST(SpriteManagerTest, WaitedAnimationDrawsOneFrameAtTheEnd) {
    CSpriteManager manager;
    FakeDevice device(manager);
    TestSprite s;
    CAppTask list;
    CSpriteAnime anime(&list, nullptr, nullptr);
    s.PushAnimeStep(FadeStep(3, 0, 30));
    anime.AddSprite(&s);
    // The pump ticks the animation on each pass, so the waited Start returns once the 3-frame fade
    // has run; only one frame is drawn, at the end.
    ScopedPump pump([&] {
        anime.Tick();
        return true;
    });
    anime.Start(1, 0x72, 15);
    EXPECT_EQ(device.frames, 1);
    EXPECT_EQ(s.GetAlpha(), 30);
}

TEST(SpriteManagerTest, PrepareFrameResetsTheTransform) {
    CSpriteManager manager;
    manager.PrepareFrame();
    const float* t = manager.GetTransform();
    // An identity 4 x 4 matrix has its ones at indices 0, 5, 10 and 15, each a multiple of 5.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
}
