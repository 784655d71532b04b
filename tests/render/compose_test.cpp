// Whole frames through the draw pass, compared with a compositor written
// here from the blend rules: the software sprites into the screen layer by
// priority, the texture sprites over it by priority, the additive ones after
// them all; stacks that games make, pixel by pixel; and turned and scaled
// sprites against their geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core/task.h"
#include "render/create_part.h"
#include "render/dib.h"
#include "render/pronpt_anm.h"
#include "render/sprite_anime.h"
#include "render/sprite_container.h"
#include "render/sprite_layer.h"
#include "tests/render/device_fixtures.h"
#include "tests/render/frame_archive.h"
#include "tests/render/sprite_fixtures.h"

namespace {

constexpr int kW = 160, kH = 96;

// ---- the reference compositor ----

uint32_t Ch(uint32_t c, int i) {
    return (c >> (8 * i)) & 0xFF;
}
uint32_t Floor255(uint32_t a, uint32_t b) {
    return a * b / 255;
}
uint32_t Round255(uint32_t x) {
    return (x + 127) / 255;  // x / 255 to the nearest (no value ends in .5)
}

// A software sprite laid over the screen layer with an opacity.
void RefSoftware(std::vector<uint32_t>& screen, const std::vector<uint32_t>& pic, int pw, int ph,
                 int px, int py, int opacity) {
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            const int tx = px + x, ty = py + y;
            if (tx < 0 || ty < 0 || tx >= kW || ty >= kH) continue;
            const uint32_t s = pic[y * pw + x];
            uint32_t& d = screen[ty * kW + tx];
            const uint32_t a = Floor255(static_cast<uint32_t>(opacity), s >> 24);
            if (a == 0) continue;
            uint32_t out = d & 0xFF000000u;
            for (int i = 0; i < 3; ++i) {
                const uint32_t c =
                    a == 255 ? Ch(s, i) : Floor255(a, Ch(s, i)) + Floor255(255 - a, Ch(d, i));
                out |= c << (8 * i);
            }
            d = out;
        }
}

// A texture sprite drawn through the batch: tint alpha = opacity.
void RefTexture(std::vector<uint32_t>& frame, const std::vector<uint32_t>& pic, int pw, int ph,
                int px, int py, int opacity, bool additive) {
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            const int tx = px + x, ty = py + y;
            if (tx < 0 || ty < 0 || tx >= kW || ty >= kH) continue;
            uint32_t s = pic[y * pw + x];
            if (opacity != 255)
                s = (s & 0x00FFFFFFu) | Round255((s >> 24) * static_cast<uint32_t>(opacity)) << 24;
            uint32_t& d = frame[ty * kW + tx];
            const uint32_t a = s >> 24;
            uint32_t out = a << 24;
            for (int i = 0; i < 3; ++i) {
                const uint32_t c = additive
                                       ? std::min<uint32_t>(255, Ch(d, i) + Round255(Ch(s, i) * a))
                                       : Round255(Ch(s, i) * a + Ch(d, i) * (255 - a));
                out |= c << (8 * i);
            }
            d = out;
        }
}

// ---- pictures ----

std::vector<uint32_t> Picture(int w, int h, uint32_t seed) {
    std::vector<uint32_t> pic(static_cast<size_t>(w) * h);
    uint32_t v = seed;
    for (uint32_t& px : pic) {
        v = v * 1664525u + 1013904223u;
        const uint32_t alpha = (v >> 29) == 0 ? 0 : ((v >> 29) == 1 ? 255 : (v >> 8) & 0xFF);
        px = (alpha << 24) | (v >> 8 & 0xFFFFFF);
    }
    return pic;
}

void Fill(ILayer* layer, const std::vector<uint32_t>& pic, int w) {
    PaintLayer(layer, [&](int x, int y) { return pic[y * w + x]; });
}

struct SoftwareSprite {
    std::unique_ptr<CSpriteLayer> sprite;
    std::vector<uint32_t> pic;
};

SoftwareSprite MakeSoftware(int x, int y, int w, int h, int priority, int opacity, uint32_t seed) {
    SoftwareSprite s{std::make_unique<CSpriteLayer>(kLayerDIB), Picture(w, h, seed)};
    s.sprite->Create(x, y, w, h, priority);
    Fill(s.sprite->GetLayer(), s.pic, w);
    s.sprite->SetAlpha(opacity);
    s.sprite->SetVisibleFlag(1);
    return s;
}

struct TextureSprite {
    std::unique_ptr<CSpriteTexture> sprite;
    std::vector<uint32_t> pic;
};

TextureSprite MakeTexture(int x, int y, int w, int h, int priority, int opacity, uint32_t seed) {
    TextureSprite t{std::make_unique<CSpriteTexture>(), Picture(w, h, seed)};
    t.sprite->Create(nullptr, static_cast<float>(x), static_cast<float>(y), RECT{0, 0, w, h},
                     priority, 0);
    Fill(t.sprite.get(), t.pic, w);
    t.sprite->SetAlpha(opacity);
    t.sprite->SetVisibleFlag(1);
    return t;
}

// Fails on the first few pixels of the presented frame that differ.
void ExpectPresented(CDirect3DClass* d3d, const std::vector<uint32_t>& expected) {
    const std::vector<uint32_t> got = PresentedFrame(d3d);
    int bad = 0;
    for (int i = 0; i < kW * kH && bad < 5; ++i)
        if (got[i] != expected[i])
            ++bad, ADD_FAILURE() << "pixel " << i % kW << "," << i / kW << ": " << std::hex
                                 << got[i] << " != " << expected[i];
}

// A sprite's queue run in the background, one tick of the injected clock at
// a time, each tick followed by a frame.
struct TickedAnime {
    ManualClock clock{1000};
    CAppTask list;
    CSpriteAnime anime{&list, nullptr, nullptr};
    CDirect3DClass* d3d;
    TickedAnime(CDirect3DClass* device, CSprite& sprite) : d3d(device) {
        anime.AddSprite(&sprite);
        anime.Start(0, 0, 0);
    }
    ~TickedAnime() {
        anime.Stop();
        list.Clear();
    }
    void Tick() {
        clock.Advance(16);
        list.Run();
        d3d->RenderFrame();
    }
};

TEST(DrawPass, ComposedFrameEqualsTheReferenceCompositor) {
    ScreenSettings settings(kW, kH, kW, kH);
    DeviceScope scope;
    CDirect3DClass* d3d = scope.d3d;

    // Software sprites (one at an opacity, one hidden, one cut by the edge).
    SoftwareSprite back = MakeSoftware(0, 0, kW, kH, 1, 255, 11);
    SoftwareSprite soft = MakeSoftware(20, 10, 70, 50, 2, 200, 12);
    SoftwareSprite hidden = MakeSoftware(0, 0, 40, 40, 3, 255, 13);
    hidden.sprite->SetVisibleFlag(0);
    // Above every texture sprite's priority, still under them all.
    SoftwareSprite edge = MakeSoftware(130, 70, 60, 40, 60, 255, 14);
    // Texture sprites at several priorities, made out of order; one additive
    // of low priority; one at opacity 0.
    TextureSprite high = MakeTexture(60, 30, 50, 40, 40, 255, 21);
    TextureSprite low = MakeTexture(40, 20, 60, 50, 5, 180, 22);
    TextureSprite mid = MakeTexture(70, 0, 40, 90, 20, 255, 23);
    TextureSprite glow = MakeTexture(50, 25, 60, 30, 2, 255, 24);
    glow.sprite->SetAdditive(1);
    TextureSprite none = MakeTexture(0, 0, 30, 30, 50, 0, 25);
    // The fade sprite over everything at an opacity.
    CFadeSprite fade;
    fade.Init();
    const std::vector<uint32_t> fadePic = Picture(kW, kH, 31);
    Fill(fade.GetLayer(), fadePic, kW);
    fade.SetAlpha(100);
    fade.SetVisibleFlag(1);

    // Two frames: the second composes the screen layer anew, not over what
    // the first left there.
    for (int frame = 0; frame < 2; ++frame) d3d->RenderFrame();

    std::vector<uint32_t> screen(kW * kH, 0xFF000000u);
    RefSoftware(screen, back.pic, kW, kH, 0, 0, 255);
    RefSoftware(screen, soft.pic, 70, 50, 20, 10, 200);
    RefSoftware(screen, edge.pic, 60, 40, 130, 70, 255);
    std::vector<uint32_t> expected = screen;  // the screen sprite, opaque
    RefTexture(expected, low.pic, 60, 50, 40, 20, 180, false);
    RefTexture(expected, fadePic, kW, kH, 0, 0, 100, false);  // priority 15
    RefTexture(expected, mid.pic, 40, 90, 70, 0, 255, false);
    RefTexture(expected, high.pic, 50, 40, 60, 30, 255, false);
    RefTexture(expected, glow.pic, 60, 30, 50, 25, 255, true);

    const std::vector<uint32_t> got = PresentedFrame(d3d);
    int bad = 0;
    for (int i = 0; i < kW * kH && bad < 10; ++i)
        if (got[i] != expected[i])
            ++bad, ADD_FAILURE() << "pixel " << i % kW << "," << i / kW << ": " << std::hex
                                 << got[i] << " != " << expected[i];
    // Every dynamic texture was uploaded in the frame and is due again.
    EXPECT_EQ(high.sprite->GetTextureLayer()->IsUploaded(), 0);
}

// Stacks that games make, each with the colour one pixel of the presented
// frame must show. The software sprites (kinds 0 and 1) are composed by
// priority into the bottom picture; every texture sprite draws over it in
// list order (by priority), the screen sprite among them; additive ones
// last. Each stack is drawn with the screen sprite in place (the bottom
// picture composed straight into the back buffer) and moved by a pixel
// (through the screen layer).
TEST(DrawPass, StacksShowTheColourThePassGivesThem) {
    enum class Kind { Dib, DibDc, Texture, Additive, Fade };
    struct Sprite {
        Kind kind;
        int priority;  // the fade sprite's own is 15
        uint32_t colour;
    };
    struct Stack {
        const char* name;
        std::vector<Sprite> sprites;  // made in this order, each over the whole screen
        uint32_t shown;
    };
    constexpr uint32_t kBack = 0xFF204060u, kChara = 0xFFD0A080u, kPart = 0xFF3050C0u;
    const Stack stacks[] = {
        {"the fade sprite shown black over a background and a character at 20",
         {{Kind::Dib, 0, kBack}, {Kind::Dib, 20, kChara}, {Kind::Fade, 15, 0xFF000000u}},
         0xFF000000u},
        {"a system screen's View Layer at 111 over a script's software sprite at 150",
         {{Kind::Dib, 150, kChara}, {Kind::Texture, 111, kPart}},
         kPart},
        {"the message window's frame at 36 over a script's software sprite at 50",
         {{Kind::Texture, 36, kPart}, {Kind::Dib, 50, kChara}},
         kPart},
        {"a script's texture sprite at 5 over characters at 10",
         {{Kind::Dib, 0, kBack}, {Kind::Texture, 5, kPart}, {Kind::DibDc, 10, kChara}},
         kPart},
        {"the movie layer (a texture at 0, made first) over the scripts' layer 0",
         {{Kind::Texture, 0, kPart}, {Kind::Dib, 0, kBack}},
         kPart},
        {"a texture at 0 listed after a software layer 0",
         {{Kind::Dib, 0, kBack}, {Kind::Texture, 0, kPart}},
         kPart},
        {"a texture at a negative priority under the screen sprite",
         {{Kind::Dib, -5, kBack}, {Kind::Texture, -3, kPart}},
         kBack},
        {"a texture at a negative priority over nothing: the fill colour",
         {{Kind::Texture, -3, kPart}},
         0xFF000000u},
        {"a texture at -1 is never drawn",
         {{Kind::Dib, 0, kBack}, {Kind::Texture, -1, kPart}},
         kBack},
        {"an additive texture at 2 after a texture at 50 and a software sprite at 30",
         {{Kind::Additive, 2, 0xFF402010u}, {Kind::Dib, 30, kChara}, {Kind::Texture, 50, kPart}},
         kPart + 0x00402010u},
        {"software sprites by priority, not by the order they were made",
         {{Kind::Dib, 30, kChara}, {Kind::DibDc, 20, kBack}},
         kChara},
        {"software sprites of equal priority in the order they were made",
         {{Kind::Dib, 7, kChara}, {Kind::DibDc, 7, kBack}},
         kBack},
        {"texture sprites by priority, equal priorities in the order they were made",
         {{Kind::Texture, 40, kChara}, {Kind::Texture, 20, kBack}, {Kind::Texture, 40, kPart}},
         kPart},
    };
    ScreenSettings settings(kW, kH, kW, kH);
    for (const Stack& stack : stacks) {
        for (const bool moved : {false, true}) {
            SCOPED_TRACE(std::string(stack.name) + (moved ? ", through the screen layer" : ""));
            DeviceScope scope;
            std::vector<std::unique_ptr<CSprite, void (*)(CSprite*)>> parts;
            std::unique_ptr<CFadeSprite> fade;
            for (const Sprite& s : stack.sprites) {
                ILayer* layer = nullptr;
                CSprite* sprite = nullptr;
                if (s.kind == Kind::Fade) {
                    fade = std::make_unique<CFadeSprite>();
                    fade->Init();
                    layer = fade->GetLayer();
                    sprite = fade.get();
                } else {
                    const int32_t kind = s.kind == Kind::Dib     ? kLayerDIB
                                         : s.kind == Kind::DibDc ? kLayerDIBDC
                                                                 : kLayerTexture;
                    sprite = CreatePart(0, 0, kW, kH, s.priority, kind, 0);
                    ASSERT_NE(sprite, nullptr);
                    parts.emplace_back(sprite, [](CSprite* p) { FreePart(p); });
                    layer = dynamic_cast<ILayer*>(sprite);
                    if (s.kind == Kind::Additive)
                        static_cast<CSpriteTexture*>(sprite)->SetAdditive(1);
                }
                ASSERT_NE(layer, nullptr);
                layer->FillRect(0, 0, kW, kH, s.colour, 1);
                sprite->SetAlpha(255);
                sprite->SetVisibleFlag(1);
            }
            if (moved) scope.d3d->GetScreenSprite()->SetPosition(1, 0);
            scope.d3d->RenderFrame();
            const uint32_t shown = PresentedFrame(scope.d3d)[kH / 2 * kW + kW / 2];
            EXPECT_EQ(shown, stack.shown) << std::hex << shown << " instead of " << stack.shown;
        }
    }
}

// A software sprite that moves (or is hidden) leaves nothing behind where no
// other sprite covers the screen.
TEST(DrawPass, AMovedSoftwareSpriteLeavesNoTrail) {
    ScreenSettings settings(kW, kH, kW, kH);
    DeviceScope scope;
    SoftwareSprite s = MakeSoftware(0, 0, 40, 30, 2, 255, 51);
    scope.d3d->RenderFrame();
    s.sprite->SetPosition(100, 50);
    scope.d3d->RenderFrame();
    std::vector<uint32_t> expected(kW * kH, 0xFF000000u);
    RefSoftware(expected, s.pic, 40, 30, 100, 50, 255);
    ExpectPresented(scope.d3d, expected);
    s.sprite->SetVisibleFlag(0);
    scope.d3d->RenderFrame();
    ExpectPresented(scope.d3d, std::vector<uint32_t>(kW * kH, 0xFF000000u));
}

// While the screen sprite shows the screen layer unchanged the bottom
// software sprites are composed straight into the back buffer, with texture
// sprites over them or not: the screen layer, which would hold the same
// picture again, is never written (its store stays untouched memory). A
// texture sprite shown and hidden again, partial frames included: every
// frame is the reference composition.
TEST(DrawPass, BottomSoftwareSpritesAreComposedStraightIntoTheBackBuffer) {
    ScreenSettings settings(kW, kH, kW, kH);
    DeviceScope scope;
    CDirect3DClass* d3d = scope.d3d;
    SoftwareSprite back = MakeSoftware(0, 0, kW, kH, 1, 255, 91);
    SoftwareSprite soft = MakeSoftware(20, 10, 50, 40, 2, 200, 92);
    TextureSprite over = MakeTexture(80, 30, 40, 30, 5, 255, 93);
    over.sprite->SetVisibleFlag(0);
    auto screenLayerUntouched = [&] {
        CTextureLayer* layer = d3d->GetScreenLayer();
        const auto* px = reinterpret_cast<const uint32_t*>(layer->GetBits());
        return std::all_of(px, px + size_t(layer->GetWidth()) * layer->GetHeight(),
                           [](uint32_t v) { return v == 0; });
    };
    auto expect = [&](int softX, int softY, bool overShown) {
        std::vector<uint32_t> expected(kW * kH, 0xFF000000u);
        RefSoftware(expected, back.pic, kW, kH, 0, 0, 255);
        RefSoftware(expected, soft.pic, 50, 40, softX, softY, 200);
        if (overShown) RefTexture(expected, over.pic, 40, 30, 80, 30, 255, false);
        ExpectPresented(d3d, expected);
        EXPECT_TRUE(screenLayerUntouched());
    };
    const plat::PixelRect moved{20, 10, 140, 100};

    d3d->RenderFrame();
    expect(20, 10, false);
    soft.sprite->SetPosition(90, 60);
    d3d->RenderFrame(moved);
    expect(90, 60, false);

    over.sprite->SetVisibleFlag(1);
    d3d->RenderFrame(plat::PixelRect{80, 30, 120, 60});
    expect(90, 60, true);
    soft.sprite->SetPosition(20, 10);
    d3d->RenderFrame(moved);
    expect(20, 10, true);

    over.sprite->SetVisibleFlag(0);
    d3d->RenderFrame(plat::PixelRect{80, 30, 120, 60});
    expect(20, 10, false);
    soft.sprite->SetPosition(90, 60);
    d3d->RenderFrame(moved);
    expect(90, 60, false);
}

TEST(DrawPass, PriorityMinusOneAndHiddenSpritesAreNotDrawnAndListingIsIdempotent) {
    ScreenSettings settings(kW, kH, kW, kH);
    DeviceScope scope;
    CSpriteManager* manager = scope.d3d->GetSpriteManager();
    TextureSprite a = MakeTexture(0, 0, 20, 20, 5, 255, 1);
    TextureSprite b = MakeTexture(0, 0, 20, 20, 5, 255, 2);
    a.sprite->SetPriority(5);  // listed already: nothing changes
    ASSERT_EQ(manager->GetDisplayList(), (std::vector<CSprite*>{scope.d3d->GetScreenSprite(),
                                                                a.sprite.get(), b.sprite.get()}));
    EXPECT_FLOAT_EQ(a.sprite->GetLayerDepth(), 0.05f);
    b.sprite->SetPriority(-1);
    EXPECT_EQ(manager->GetDisplayList().size(), 2u);
    a.sprite->SetVisibleFlag(0);
    scope.d3d->RenderFrame();
    for (uint32_t px : PresentedFrame(scope.d3d)) ASSERT_EQ(px, 0xFF000000u);
}

// Texel (x, y) has red x and green y, so a sampled colour tells where it
// came from.
TEST(DrawPass, RotatedAndScaledSpriteFollowsItsGeometry) {
    constexpr int kScreenW = 400, kScreenH = 300;
    ScreenSettings settings(kScreenW, kScreenH, kScreenW, kScreenH);
    DeviceScope scope;
    const struct {
        float x, y, scale, scaleCx, scaleCy, degrees, rotCx, rotCy;
    } cases[] = {
        {0, 0, 2.0f, 100, 50, 0, 0, 0},      // the scale centre stays put: drawn at (-100, -50)
        {150, 100, 1.0f, 0, 0, 30, 50, 25},  // turned around its rotation centre
        {150, 80, 1.5f, 100, 50, -45, 60, 40},
    };
    for (const auto& c : cases) {
        auto sprite = std::make_unique<CSpriteTexture>();
        sprite->Create(nullptr, c.x, c.y, RECT{0, 0, 200, 100}, 10, 0);
        PaintLayer(sprite.get(), [](int x, int y) {
            return 0xFF000000u | static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8;
        });
        sprite->SetVisibleFlag(1);
        sprite->SetScale(c.scale, c.scale);
        sprite->SetScaleCenter(c.scaleCx, c.scaleCy);
        sprite->SetRotation(c.degrees);
        sprite->SetRotationCenter(c.rotCx, c.rotCy);
        scope.d3d->RenderFrame();
        const std::vector<uint32_t> got = PresentedFrame(scope.d3d);

        // Screen point of texel t: P + R(θ)((t − o) × s), P = position −
        // scale centre × (s − 1), o the rotation centre.
        const double th = c.degrees * 3.14159265358979 / 180.0;
        const double px = c.x - c.scaleCx * (c.scale - 1), py = c.y - c.scaleCy * (c.scale - 1);
        int checked = 0, bad = 0;
        for (int y = 0; y < kScreenH && bad < 5; ++y)
            for (int x = 0; x < kScreenW && bad < 5; ++x) {
                const double qx = x + 0.5 - px, qy = y + 0.5 - py;
                const double u = (std::cos(th) * qx + std::sin(th) * qy) / c.scale + c.rotCx;
                const double v = (-std::sin(th) * qx + std::cos(th) * qy) / c.scale + c.rotCy;
                const uint32_t px32 = got[y * kScreenW + x];
                if (u < 2 || v < 2 || u > 198 || v > 98) {
                    if (u < -1 || v < -1 || u > 201 || v > 101)
                        if (px32 != 0xFF000000u)
                            ++bad, ADD_FAILURE() << "outside " << x << "," << y;
                    continue;
                }
                ++checked;
                const double r = Ch(px32, 2), g = Ch(px32, 1);
                if (std::fabs(r - (u - 0.5)) > 1.0 || std::fabs(g - (v - 0.5)) > 1.0)
                    ++bad, ADD_FAILURE() << "at " << x << "," << y << " red " << r << " green " << g
                                         << " expected " << u - 0.5 << "," << v - 0.5;
            }
        EXPECT_GT(checked, 1000);
        if (c.scale == 2.0f && c.degrees == 0) {
            // The scale centre's screen point shows texel (100, 50).
            const uint32_t at = got[50 * kScreenW + 100];
            EXPECT_NEAR(Ch(at, 2), 100, 1);
            EXPECT_NEAR(Ch(at, 1), 50, 1);
        }
        sprite->Release();
    }
}

TEST(DrawPass, ContainerClearsItsRegionSoARedrawGivesTheSamePicture) {
    ScreenSettings settings(kW, kH, kW, kH);
    DeviceScope scope;
    CSpriteContainer container;
    container.Create(nullptr, 10.0f, 10.0f, 0, 0, 100, 60, 30, 0);
    container.SetVisibleFlag(1);
    SoftwareSprite one = MakeSoftware(0, 0, 60, 40, 8, 200, 41);
    SoftwareSprite two = MakeSoftware(30, 20, 60, 40, 6, 255, 42);
    SoftwareSprite three = MakeSoftware(5, 5, 10, 10, 6, 255, 43);
    SoftwareSprite off = MakeSoftware(5, 5, 10, 10, -1, 255, 44);
    container.AddChild(one.sprite.get());
    container.AddChild(two.sprite.get());
    container.AddChild(one.sprite.get());  // held once
    container.AddChild(three.sprite.get());
    container.AddChild(off.sprite.get());  // priority -1: not taken
    // Children leave the display list and keep priority order, equal
    // priorities in the order of adding.
    EXPECT_EQ(container.GetChildren(),
              (std::vector<CSprite*>{two.sprite.get(), three.sprite.get(), one.sprite.get()}));
    EXPECT_EQ(scope.d3d->GetSpriteManager()->GetDisplayList().size(), 2u);

    scope.d3d->RenderFrame();
    const std::vector<uint32_t> first = PresentedFrame(scope.d3d);
    EXPECT_EQ(one.sprite->IsLayerModified(), 0);
    // Untouched children: the texture stays as it is.
    scope.d3d->RenderFrame();
    EXPECT_EQ(PresentedFrame(scope.d3d), first);
    // Every child marked changed: composed again, the same picture.
    for (CSprite* child : container.GetChildren()) child->Invalidate(1, child->GetRect());
    scope.d3d->RenderFrame();
    EXPECT_EQ(PresentedFrame(scope.d3d), first);

    // The picture is the children over a cleared texture at the container's place.
    std::vector<uint32_t> tex(100 * 60, 0);
    auto over = [&](const SoftwareSprite& s, int sx, int sy, int w, int h, int opacity) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (sx + x >= 100 || sy + y >= 60) continue;
                CDIB src, dst;
                src.Create(1, 1);
                dst.Create(1, 1);
                *reinterpret_cast<uint32_t*>(src.GetBits()) = s.pic[y * w + x];
                *reinterpret_cast<uint32_t*>(dst.GetBits()) = tex[(sy + y) * 100 + sx + x];
                dst.BltAlphaOver(0, 0, 1, 1, &src, 0, 0, opacity);
                tex[(sy + y) * 100 + sx + x] = *reinterpret_cast<uint32_t*>(dst.GetBits());
            }
    };
    over(two, 30, 20, 60, 40, 255);
    over(three, 5, 5, 10, 10, 255);
    over(one, 0, 0, 60, 40, 200);
    std::vector<uint32_t> expected(kW * kH, 0xFF000000u);
    RefTexture(expected, tex, 100, 60, 10, 10, 255, false);
    EXPECT_EQ(first, expected);
}

TEST(DrawPass, FadeSpriteStartsHiddenAtPriorityFifteenOverTheWholeScreen) {
    ScreenSettings settings(kW, kH, kW, kH);
    DeviceScope scope;
    CFadeSprite fade;
    fade.Init();
    EXPECT_EQ(fade.IsVisible(), 0);
    EXPECT_EQ(fade.GetPriority(), 15);
    EXPECT_FLOAT_EQ(fade.GetLayerDepth(), 0.15f);
    EXPECT_EQ(fade.GetRect(), (RECT{0, 0, kW, kH}));
    EXPECT_EQ(fade.GetAlpha(), 255);
    EXPECT_EQ(fade.GetTextureLayer()->IsRenderTarget(), 1);
    const auto list = scope.d3d->GetSpriteManager()->GetDisplayList();
    EXPECT_NE(std::find(list.begin(), list.end(), &fade), list.end());
    fade.Release();
    EXPECT_EQ(scope.d3d->GetSpriteManager()->GetDisplayList().size(), 1u);
}

// The fade sprite wipes in and out through a mask frame: the frames
// composed at each tick show every mask level at its own alpha.
TEST(DrawPass, MaskStepsWipeTheFadeSpriteFrameByFrame) {
    ScreenSettings settings(kW, kH, kW, kH);
    DeviceScope scope;
    // Mask levels by column: 0 on the left third, 100 in the middle, 255 on
    // the right.
    auto level = [](int x) { return x < kW / 3 ? 0 : (x < 2 * kW / 3 ? 1 : 2); };
    const uint8_t kLevels[] = {0, 100, 255};
    std::string mask(static_cast<size_t>(kW) * kH, '\0');
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) mask[y * kW + x] = static_cast<char>(kLevels[level(x)]);
    FrameArchive frames({{"05.BIN", mask}});
    // Five frames forwards: step 128, ramp 384, thresholds 128 to 512.
    struct Case {
        const char* name;
        int32_t visibleAtEnd;
        std::vector<std::array<int, 3>> alpha;  // by level, on ticks 1 to 4
    } cases[] = {
        {"in", 1, {{128, 28, 0}, {255, 156, 1}, {255, 255, 129}, {255, 255, 255}}},
        {"out", 0, {{127, 227, 255}, {0, 99, 254}, {0, 0, 126}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFadeSprite fade;
        fade.Init();
        std::vector<uint32_t> pic = Picture(kW, kH, 41);
        for (uint32_t& px : pic) px |= 0xFF000000u;
        Fill(fade.GetLayer(), pic, kW);
        fade.SetVisibleFlag(c.visibleAtEnd == 1 ? 0 : 1);
        SPRITE_ANIME_STEP step;
        SpriteAnimeStep_Init(step, 5);
        step.flags = kStepMask;
        step.maskVisibleAtEnd = c.visibleAtEnd;
        step.maskFrame = 5;
        fade.PushAnimeStep(step);
        TickedAnime anime(scope.d3d, fade);
        EXPECT_EQ(fade.IsVisible(), 1);
        for (size_t tick = 0; tick < c.alpha.size(); ++tick) {
            SCOPED_TRACE(tick + 1);
            anime.Tick();
            std::vector<uint32_t> shown = pic;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    uint32_t& px = shown[y * kW + x];
                    px = (px & 0x00FFFFFFu) | static_cast<uint32_t>(c.alpha[tick][level(x)]) << 24;
                }
            std::vector<uint32_t> expected(kW * kH, 0xFF000000u);
            RefTexture(expected, shown, kW, kH, 0, 0, 255, false);
            ExpectPresented(scope.d3d, expected);
        }
        anime.Tick();  // the end: the picture whole, shown or hidden
        EXPECT_FALSE(fade.IsAnimating());
        std::vector<uint32_t> expected(kW * kH, 0xFF000000u);
        if (c.visibleAtEnd == 1) RefTexture(expected, pic, kW, kH, 0, 0, 255, false);
        ExpectPresented(scope.d3d, expected);
    }
}

// A texture sprite cross-fades to another sprite's picture and scrolls its
// rows, as a sprite layer does, and the composed frames show it.
TEST(DrawPass, CrossFadeAndScrollStepsChangeTheTextureSpritesPicture) {
    ScreenSettings settings(kW, kH, kW, kH);
    DeviceScope scope;
    const int w = 60, h = 40, x = 10, y = 20;
    {
        TextureSprite t = MakeTexture(x, y, w, h, 5, 255, 51);
        SoftwareSprite source = MakeSoftware(0, 0, w, h, -1, 255, 52);
        CDIB base;
        base.Create(w, h);
        Fill(&base, t.pic, w);
        SPRITE_ANIME_STEP step;
        SpriteAnimeStep_Init(step, 4);
        step.flags = kStepCrossFade;
        step.crossFadeSource = source.sprite.get();
        step.crossFadeStart = 0;
        step.crossFadeEnd = 255;
        step.crossFadeRect = RECT{0, 0, w, h};
        t.sprite->PushAnimeStep(step);
        TickedAnime anime(scope.d3d, *t.sprite);
        std::vector<uint32_t> last;
        for (int opacity : {63, 127}) {
            SCOPED_TRACE(opacity);
            anime.Tick();
            CDIB mixed;  // the target's picture as each frame finds it
            mixed.Create(w, h);
            Fill(&mixed, opacity == 63 ? t.pic : last, w);
            mixed.BltCrossFade(0, 0, w, h, source.sprite->GetLayer(), 0, 0, opacity, &base);
            std::vector<uint32_t> pic(static_cast<size_t>(w) * h);
            for (int py = 0; py < h; ++py)
                for (int px = 0; px < w; ++px)
                    std::memcpy(&pic[py * w + px], mixed.GetPixelPtr(px, py), 4);
            EXPECT_NE(pic, t.pic);
            std::vector<uint32_t> expected(kW * kH, 0xFF000000u);
            RefTexture(expected, pic, w, h, x, y, 255, false);
            ExpectPresented(scope.d3d, expected);
            last = pic;
        }
    }
    {
        TextureSprite t = MakeTexture(x, y, w, h, 5, 255, 53);
        SoftwareSprite scratch = MakeSoftware(0, 0, w, h, -1, 255, 54);
        SPRITE_ANIME_STEP step;
        SpriteAnimeStep_Init(step, 2);
        step.flags = kStepScroll;
        step.scrollSource = scratch.sprite.get();
        step.scrollOffset = 10;
        t.sprite->PushAnimeStep(step);
        TickedAnime anime(scope.d3d, *t.sprite);
        anime.Tick();
        std::vector<uint32_t> pic(t.pic.size());
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px) pic[py * w + px] = t.pic[(py + 10) % h * w + px];
        std::vector<uint32_t> expected(kW * kH, 0xFF000000u);
        RefTexture(expected, pic, w, h, x, y, 255, false);
        ExpectPresented(scope.d3d, expected);
    }
}

// Blended as it is drawn (no copy of the old picture), a texture sprite's
// cross-fade shows frame by frame what one written into its layer shows:
// pixels seen in one picture only, a last frame at opacity 0 that leaves
// the frame before, a sprite scaled so that texels are mixed. The end
// leaves the source's picture in the layer either way.
TEST(DrawPass, ACrossFadeBlendedAsDrawnShowsTheFramesOfOneWrittenIntoTheLayer) {
    struct Case {
        const char* name;
        uint8_t from, to;
        int frames;
        float scale;
    };
    const Case cases[] = {
        {"in, over four frames", 0, 255, 4, 1.0f},
        {"from part way down to nothing", 200, 0, 3, 1.0f},
        {"scaled", 0, 255, 3, 1.5f},
    };
    ScreenSettings settings(kW, kH, kW, kH);
    DeviceScope scope;
    const int w = 60, h = 40;
    SoftwareSprite back = MakeSoftware(0, 0, kW, kH, 1, 255, 61);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<uint32_t>> shown[2];  // written, drawn
        for (int drawn = 0; drawn < 2; ++drawn) {
            TextureSprite t = MakeTexture(10, 20, w, h, 5, 255, 62);
            t.sprite->SetScale(c.scale, c.scale);
            t.sprite->SetCrossFadeWhenDrawn(drawn == 1);
            SoftwareSprite source = MakeSoftware(0, 0, w, h, -1, 255, 63);
            SPRITE_ANIME_STEP step;
            SpriteAnimeStep_Init(step, c.frames);
            step.flags = kStepCrossFade;
            step.crossFadeSource = source.sprite.get();
            step.crossFadeStart = c.from;
            step.crossFadeEnd = c.to;
            step.crossFadeRect = RECT{0, 0, w, h};
            t.sprite->PushAnimeStep(step);
            TickedAnime anime(scope.d3d, *t.sprite);
            for (int i = 0; i <= c.frames; ++i) {
                anime.Tick();
                shown[drawn].push_back(PresentedFrame(scope.d3d));
            }
            EXPECT_FALSE(t.sprite->IsAnimating());
            for (int py = 0; py < h; py += 7)
                for (int px = 0; px < w; px += 5)
                    ASSERT_EQ(*reinterpret_cast<const uint32_t*>(t.sprite->GetPixelPtr(px, py)),
                              source.pic[py * w + px]);
        }
        ASSERT_EQ(shown[0].size(), shown[1].size());
        for (size_t i = 0; i < shown[0].size(); ++i)
            EXPECT_TRUE(shown[0][i] == shown[1][i]) << "frame " << i + 1;
    }
}
TEST(DrawPass, RotationAndScaleStepsTurnAndGrowTheTextureSprite) {
    ScreenSettings settings(kW, kH, kW, kH);
    DeviceScope scope;
    TextureSprite t = MakeTexture(10, 10, 40, 20, 5, 255, 7);
    ManualClock clock(1000);
    CAppTask list;
    CSpriteAnime anime(&list, nullptr, nullptr);
    SPRITE_ANIME_STEP step;
    SpriteAnimeStep_Init(step, 4);
    step.flags = kStepRotate | kStepScale;
    step.rotateStart = 10;
    step.rotateEnd = 100;
    step.rotateCenterX = 20;
    step.rotateCenterY = 10;
    step.scaleStartX = step.scaleStartY = 1.0f;
    step.scaleEndX = 3.0f;
    step.scaleEndY = 2.0f;
    step.scaleCenterX = 5;
    step.scaleCenterY = 6;
    t.sprite->PushAnimeStep(step);
    anime.AddSprite(t.sprite.get());
    anime.Start(0, 0, 0);
    EXPECT_FLOAT_EQ(t.sprite->GetRotation(), 10 * 0.017453289f);
    EXPECT_FLOAT_EQ(t.sprite->GetRotationCenter().x, 20.0f);
    EXPECT_FLOAT_EQ(t.sprite->GetScaleCenter().y, 6.0f);
    const float degrees[] = {32.5f, 55.0f, 77.5f};
    for (int i = 1; i <= 3; ++i) {
        list.Run();
        clock.Advance(16);
        EXPECT_FLOAT_EQ(t.sprite->GetRotation(), degrees[i - 1] * 0.017453289f) << i;
        EXPECT_FLOAT_EQ(t.sprite->GetScale().x, 1.0f + 2.0f * i / 4) << i;
        EXPECT_FLOAT_EQ(t.sprite->GetScale().y, 1.0f + 1.0f * i / 4) << i;
    }
    for (int k = 0; k < 3; ++k, clock.Advance(16)) list.Run();
    EXPECT_FALSE(t.sprite->IsAnimating());
    EXPECT_FLOAT_EQ(t.sprite->GetRotation(), 100 * 0.017453289f);
    EXPECT_FLOAT_EQ(t.sprite->GetScale().x, 3.0f);
    EXPECT_FLOAT_EQ(t.sprite->GetScale().y, 2.0f);
    anime.Stop();
    list.Clear();
}

}  // namespace

// ---- frames composed in the declared part only ----

// A scene run through the task list with the device as its frame target:
// software and texture sprites overlapping (translucent, additive, turned),
// one software and one texture sprite moving, one fading and hiding, and
// the message window's prompt. Along the way the main thread moves a sprite
// under RenderLock without drawing and a priority changes: neither is
// declared. `whole` draws every frame whole. A presenter takes every other
// frame (one while the worker composes the next) and checks that the frame
// differs from the one it showed before only inside `changed`. Returns the
// newest presented frame after each pass.
std::vector<std::vector<uint32_t>> RunDamageScene(bool whole, int* partialFrames) {
    ScreenSettings settings(kW, kH, kW, kH);
    DeviceScope scope;
    CDirect3DClass* d3d = scope.d3d;
    plat::SwapChain& chain = *d3d->GetSwapChain();
    ManualClock clock(1000);
    CAppTask list;
    list.SetFrameTarget(d3d);

    SoftwareSprite back = MakeSoftware(0, 0, kW, kH, 1, 255, 61);
    SoftwareSprite glass = MakeSoftware(30, 20, 70, 50, 4, 160, 62);
    SoftwareSprite mover = MakeSoftware(10, 60, 24, 20, 3, 255, 63);
    TextureSprite low = MakeTexture(50, 10, 60, 40, 5, 200, 64);
    TextureSprite fader = MakeTexture(90, 40, 50, 40, 8, 255, 65);
    TextureSprite glow = MakeTexture(70, 30, 40, 30, 6, 255, 66);
    glow.sprite->SetAdditive(1);
    TextureSprite slider = MakeTexture(0, 0, 30, 30, 7, 230, 67);
    TextureSprite turned = MakeTexture(60, 20, 40, 30, 9, 255, 68);
    turned.sprite->SetRotation(20.0f);
    turned.sprite->SetScale(1.3f, 1.3f);

    // The prompt: 58 x 58 cells of a sheet in two columns into a software sprite.
    constexpr int kSide = CPronptAnm::kCellSide;
    CDIB sheet;
    sheet.Create(2 * kSide, 3 * kSide);
    Fill(&sheet, Picture(2 * kSide, 3 * kSide, 69), 2 * kSide);
    SoftwareSprite prompt = MakeSoftware(kW - kSide - 4, kH - kSide - 2, kSide, kSide, 10, 255, 70);
    CPronptAnm cells(&sheet, prompt.sprite.get(), prompt.sprite->GetLayer(), 0, 0, kSide, 0, 3);

    auto loopForever = [] {
        SPRITE_ANIME_STEP loop;
        SpriteAnimeStep_Init(loop, 1);
        loop.flags = kStepLoop;
        loop.loopCount = -1;
        loop.loopTarget = -1;
        return loop;
    };
    SPRITE_ANIME_STEP step;
    SpriteAnimeStep_Init(step, 12);
    step.flags = kStepMove;
    step.moveStartX = 10, step.moveStartY = 60, step.moveEndX = 120, step.moveEndY = 5;
    mover.sprite->PushAnimeStep(step);
    mover.sprite->PushAnimeStep(loopForever());
    SpriteAnimeStep_Init(step, 9);
    step.flags = kStepMove;
    step.moveStartX = 0, step.moveStartY = 0, step.moveEndX = 100, step.moveEndY = 70;
    slider.sprite->PushAnimeStep(step);
    slider.sprite->PushAnimeStep(loopForever());
    SpriteAnimeStep_Init(step, 6);
    step.flags = kStepFade;
    step.fadeStart = 255, step.fadeEnd = 40;
    fader.sprite->PushAnimeStep(step);
    SpriteAnimeStep_Init(step, 3);
    step.flags = kStepVisible | kStepDelay;
    step.delay = 2;
    step.visibleAtEnd = 0;
    fader.sprite->PushAnimeStep(step);
    SpriteAnimeStep_Init(step, 2);
    step.flags = kStepVisible;
    step.visibleAtEnd = 1;
    fader.sprite->PushAnimeStep(step);
    fader.sprite->PushAnimeStep(loopForever());
    SpriteAnimeStep_Init(step, 39);
    step.flags = kStepUser;
    step.userAnime = &cells;
    prompt.sprite->PushAnimeStep(step);
    prompt.sprite->PushAnimeStep(loopForever());

    CSpriteAnime moves(&list, nullptr, nullptr), fades(&list, nullptr, nullptr),
        prompts(&list, nullptr, nullptr);
    moves.interval = 15;
    fades.interval = 40;
    prompts.interval = 150;
    moves.AddSprite(mover.sprite.get());
    moves.AddSprite(slider.sprite.get());
    fades.AddSprite(fader.sprite.get());
    prompts.AddSprite(prompt.sprite.get());
    d3d->RenderFrame();
    for (CSpriteAnime* anime : {&moves, &fades, &prompts}) anime->Start(0, 0, 0);

    std::vector<std::vector<uint32_t>> frames;
    std::vector<uint32_t> shown;
    uint64_t shownSerial = 0;
    auto present = [&](const uint32_t* px, int w, int h, const plat::FrameInfo& info) {
        if (!shown.empty()) {
            int bad = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w && bad < 3; ++x) {
                    const bool inside = x >= info.changed.left && x < info.changed.right &&
                                        y >= info.changed.top && y < info.changed.bottom;
                    if (!inside && px[y * w + x] != shown[y * w + x])
                        ++bad, ADD_FAILURE() << "frame " << info.serial << " changed " << x << ","
                                             << y << " outside what it says changed";
                }
        }
        if (!(info.changed == plat::PixelRect{0, 0, w, h})) ++*partialFrames;
        shown.assign(px, px + static_cast<size_t>(w) * h);
        shownSerial = info.serial;
    };
    for (int pass = 0; pass < 160; ++pass) {
        clock.Advance(16);
        if (pass == 50) {
            // Moved by the main thread without a frame of its own.
            CLockGuard render(RenderLock);
            glass.sprite->SetPosition(45, 30);
        }
        if (pass == 90) low.sprite->SetPriority(11);
        if (whole) MarkUndeclaredChange();
        if (pass % 4 == 1) {
            // The presenter holds the newest frame while the next is composed.
            chain.UseNewest(shownSerial,
                            [&](const uint32_t* px, int w, int h, const plat::FrameInfo& info) {
                                present(px, w, h, info);
                                list.Run();
                            });
        } else {
            list.Run();
            if (pass % 2 == 0) chain.UseNewest(shownSerial, present);
        }
        frames.push_back(PresentedFrame(d3d));
    }
    for (CSpriteAnime* anime : {&moves, &fades, &prompts}) anime->Stop();
    list.Clear();
    return frames;
}

TEST(DrawPass, FramesComposedInTheirDamageEqualWholeFrames) {
    int partial = 0, wholeOnly = 0;
    const auto parts = RunDamageScene(false, &partial);
    const auto wholes = RunDamageScene(true, &wholeOnly);
    ExpectSameFrames(parts, wholes, kW);
    // The scene's steps declared their damage: most frames were partial.
    EXPECT_GT(partial, 20);
    EXPECT_EQ(wholeOnly, 0);
}

// The back buffer is cleared unless the screen sprite covers it opaquely:
// frames after a texture sprite moved show nothing of where it was.
TEST(DrawPass, BackBufferIsClearedWhereTheScreenSpriteDoesNotCoverIt) {
    ScreenSettings settings(kW, kH, kW, kH);
    const struct {
        const char* name;
        bool visible;
        int alpha;
    } cases[] = {{"hidden", false, 255}, {"translucent", true, 100}, {"opaque", true, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceScope scope;
        CSpriteTexture* screen = scope.d3d->GetScreenSprite();
        screen->SetVisibleFlag(c.visible ? 1 : 0);
        screen->SetAlpha(c.alpha);
        TextureSprite t = MakeTexture(10, 10, 40, 30, 5, 255, 81);
        for (int frame = 0; frame < 4; ++frame) {
            t.sprite->SetPosition(10 + 30 * frame, 10 + 15 * frame);
            scope.d3d->RenderFrame();
        }
        std::vector<uint32_t> expected(kW * kH, 0xFF000000u);
        if (c.visible) {
            const std::vector<uint32_t> black(kW * kH, 0xFF000000u);
            RefTexture(expected, black, kW, kH, 0, 0, c.alpha, false);
        }
        RefTexture(expected, t.pic, 40, 30, 100, 55, 255, false);
        ExpectPresented(scope.d3d, expected);
    }
}
