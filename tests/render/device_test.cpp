// The drawing device: creation and its driver fallback, the output geometry
// of the display states, the pointer mapping, the texture sizes and the
// screen capture.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/window.h"
#include "render/create_part.h"
#include "render/dib.h"
#include "render/layer_file.h"
#include "render/sprite_layer.h"
#include "tests/render/device_fixtures.h"
#include "tests/tools/akb_writer.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/temp_dir.h"

namespace {

TEST(Direct3D, CreateListsTheBlackScreenSpriteAndEndsInWindowDisplay) {
    ScreenSettings settings(320, 180, 640, 360);
    DeviceScope scope;
    CDirect3DClass* d3d = scope.d3d;
    EXPECT_TRUE(d3d->HasDrawingObjects());
    EXPECT_TRUE(d3d->IsReadyToDraw());
    EXPECT_EQ(d3d->GetDisplayState(), 0);
    EXPECT_EQ(d3d->GetDriverIndex(), 0);
    ASSERT_EQ(d3d->GetSpriteManager()->GetDisplayList().size(), 1u);
    CSpriteTexture* screen = d3d->GetScreenSprite();
    EXPECT_EQ(d3d->GetSpriteManager()->GetDisplayList()[0], screen);
    EXPECT_EQ(screen->GetPriority(), 0);
    EXPECT_EQ(screen->GetLayerDepth(), 0.0f);
    EXPECT_NE(screen->IsVisible(), 0);
    EXPECT_EQ(d3d->GetScreenLayer()->GetWidth(), 320);
    // Window display: the buffer is the window, the whole of it the viewport.
    EXPECT_EQ(d3d->GetSwapChain()->CurrentInfo().bufferWidth, 640);
    EXPECT_EQ(d3d->GetViewport(), (plat::PixelRect{0, 0, 640, 360}));
    // 0.5 is 320 original pixels over 640 window pixels.
    EXPECT_FLOAT_EQ(d3d->GetScaleX(), 0.5f);

    EXPECT_EQ(d3d->RenderFrame(), 0);
    // With only the black screen sprite listed, every presented pixel is opaque black.
    for (uint32_t px : PresentedFrame(d3d)) ASSERT_EQ(px, 0xFF000000u);
}

TEST(Direct3D, DriverTypesFallBackAndTheLastFailureIsADirectXError) {
    ScreenSettings settings(64, 36, 64, 36);
    // Resets the failing driver types on every way out of the test, failed assertions and
    // exceptions included, so later tests get working drivers.
    struct Restore {
        ~Restore() { plat::Device::SetFailingDriverTypesForTesting(0); }
    } restore;
    const struct {
        uint32_t failing;
        int index;
    } cases[] = {{1, 1}, {3, 2}};
    for (const auto& c : cases) {
        plat::Device::SetFailingDriverTypesForTesting(c.failing);
        DeviceScope scope;
        EXPECT_EQ(scope.d3d->GetDriverIndex(), c.index) << c.failing;
    }
    // With 7 set, Create is expected to throw; no DeviceScope owns this device, so
    // DeleteDirect3DClass below removes it.
    plat::Device::SetFailingDriverTypesForTesting(7);
    try {
        GetDirect3DClass()->Create();
        ADD_FAILURE() << "no exception";
    } catch (const tagDirect3DExecException& e) {
        EXPECT_EQ(e, CStringUTF8("\nDirectX Error\nThe requested functionality is not supported "
                                 "by the device or the driver."));
        EXPECT_EQ(e.record.hr, plat::kErrUnsupported);
        EXPECT_EQ(e.record.text, e);
    }
    DeleteDirect3DClass();
    EXPECT_EQ(tagDirect3DExecException(0x12345).record.text, CStringUTF8("\nDirectX Error\n"));
}

TEST(Direct3D, OutputSizeOfEveryDrawModeOnSeveralMonitors) {
    const struct {
        int mw, mh;
        int w[5], h[5];  // modes 0..4
    } cases[] = {
        {1920, 1200, {1920, 1920, 1920, 2133, 1920}, {1080, 1080, 1080, 1200, 1200}},
        {2560, 1440, {1920, 2560, 2560, 2560, 2560}, {1080, 1440, 1440, 1440, 1440}},
        {1280, 1024, {1920, 1280, 1280, 1820, 1280}, {1080, 720, 720, 1024, 1024}},
        {3840, 1600, {1920, 2844, 3840, 2844, 3840}, {1080, 1600, 2160, 1600, 1600}},
    };
    // By the table, mode 0 keeps 1920 × 1080, mode 4 takes the monitor size, mode 2 scales to the
    // monitor width and mode 3 to its height at 16:9, and mode 1 takes the smaller of those two;
    // for 1280 × 1024, mode 3 gives 1024 × 16 / 9 = 1820.4, expected as 1820.
    for (const auto& c : cases) {
        for (int mode = 0; mode < 5; ++mode) {
            int w = 0, h = 0;
            ComputeOutputSize(mode, 1920, 1080, c.mw, c.mh, &w, &h);
            EXPECT_EQ(w, c.w[mode]) << c.mw << "x" << c.mh << " mode " << mode;
            EXPECT_EQ(h, c.h[mode]) << c.mw << "x" << c.mh << " mode " << mode;
        }
    }
    int w = 0, h = 0;
    // Mode 9 is outside 0 .. 4 and gives the unscaled source size.
    ComputeOutputSize(9, 1920, 1080, 3840, 2160, &w, &h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
}

TEST(Direct3D, VirtualFullScreenCentresTheOutputAndMapsThePointerBothWays) {
    const struct {
        int mw, mh, mode;
        plat::PixelRect viewport;
    } cases[] = {
        {1920, 1200, 1, {0, 60, 1920, 1140}},     // unscaled, centred vertically
        {1920, 1200, 2, {0, 60, 1920, 1140}},     // bars above and below
        {3840, 1600, 3, {498, 0, 3342, 1600}},    // bars left and right
        {1280, 1024, 4, {0, 0, 1280, 1024}},      // fills the monitor
        {2560, 1440, 0, {320, 180, 2240, 1260}},  // unscaled
    };
    for (const auto& c : cases) {
        // Original 1920 × 1080 in a 1280 × 720 window; the case's mode decides the full-screen
        // output size.
        ScreenSettings settings(1920, 1080, 1280, 720, c.mode);
        DeviceScope scope;
        CDirect3DClass* d3d = scope.d3d;
        // The single output replaces the adapter list before SetFullScreen, so the buffer takes
        // the case's monitor size.
        d3d->GetStruct()->adapters = {ADAPTER_RECORD{0, {{}}, {RECT{0, 0, c.mw, c.mh}}}};
        d3d->SetFullScreen(0);
        ASSERT_EQ(d3d->GetDisplayState(), 2);
        // The viewport is the output size centred in the monitor: for mode 3 on 3840 × 1600 the
        // output is 2844 wide, (3840 - 2844) / 2 = 498, and 498 + 2844 = 3342.
        EXPECT_EQ(d3d->GetViewport(), c.viewport) << c.mw << "x" << c.mh << " mode " << c.mode;
        const plat::FrameInfo info = d3d->GetSwapChain()->CurrentInfo();
        EXPECT_EQ(info.bufferWidth, c.mw);
        EXPECT_EQ(info.bufferHeight, c.mh);
        EXPECT_EQ(info.viewport, c.viewport);
        // The scales map viewport pixels to virtual ones, e.g. 1920 / 2844 for that case.
        EXPECT_FLOAT_EQ(d3d->GetScaleX(), 1920.0f / c.viewport.Width());
        EXPECT_FLOAT_EQ(d3d->GetScaleY(), 1080.0f / c.viewport.Height());
        // The corner and the centre of the picture, both ways.
        const plat::Point corner = d3d->ClientToVirtual({c.viewport.left, c.viewport.top});
        EXPECT_EQ(corner.x, 0);
        EXPECT_EQ(corner.y, 0);
        const plat::Point centre = d3d->VirtualToClient({960, 540});
        // The tolerance is 1 pixel for one mapping and 2 for the round trip, which rounds twice.
        EXPECT_NEAR(centre.x, c.viewport.left + c.viewport.Width() / 2, 1);
        EXPECT_NEAR(centre.y, c.viewport.top + c.viewport.Height() / 2, 1);
        const plat::Point back = d3d->ClientToVirtual(centre);
        EXPECT_NEAR(back.x, 960, 2);
        EXPECT_NEAR(back.y, 540, 2);

        // And back to the window.
        d3d->SetFullScreen(1);
        EXPECT_EQ(d3d->GetDisplayState(), 0);
        EXPECT_EQ(d3d->GetViewport(), (plat::PixelRect{0, 0, 1280, 720}));
        // In the window the scale is 1920 / 1280 = 1.5, so client 640 maps to virtual 960 and
        // virtual 540 to client 360.
        EXPECT_EQ(d3d->ClientToVirtual({640, 360}).x, 960);
        EXPECT_EQ(d3d->VirtualToClient({960, 540}).y, 360);
        EXPECT_TRUE(d3d->IsReadyToDraw());
    }
}

TEST(Direct3D, OutputRectIsTheMonitorNearestToThePoint) {
    const RECT left{0, 0, 1920, 1080}, right{1920, 0, 4480, 1440}, none{0, 0, 11, 22};
    const std::vector<ADAPTER_RECORD> adapters = {ADAPTER_RECORD{0, {{}, {}}, {left, right}}};
    const struct {
        int x, y;
        RECT expected;
    } cases[] = {
        {100, 100, left},       {3000, 500, right}, {1919, 540, left},
        {2300, 700, right},     {100000, 0, left},  // nothing within reach: the first
        {-30000, -30000, left},
    };
    // 1919 is the last column of the left rect, which ends at 1920; points far from both rects
    // fall back to the first.
    for (const auto& c : cases)
        EXPECT_EQ(FindOutputRect(adapters, 0, c.x, c.y, none), c.expected) << c.x << "," << c.y;
    // Adapter index 1 does not exist and the default-constructed record has no outputs; both
    // answer the fallback `none`.
    EXPECT_EQ(FindOutputRect(adapters, 1, 0, 0, none), none);
    EXPECT_EQ(FindOutputRect({ADAPTER_RECORD{}}, 0, 0, 0, none), none);

    // The class reads the adapter of the driver that succeeded; with no
    // outputs it answers the primary screen's size.
    ScreenSettings settings(64, 36, 64, 36);
    DeviceScope scope;
    scope.d3d->GetStruct()->adapters = adapters;
    RECT out;
    scope.d3d->GetOutputRect(&out, 3000, 500);
    EXPECT_EQ(out, right);
    scope.d3d->GetStruct()->adapters.clear();
    scope.d3d->GetOutputRect(&out, 3000, 500);
    EXPECT_EQ(out, (RECT{0, 0, plat::GetSystemMetrics(plat::SM_CXSCREEN),
                         plat::GetSystemMetrics(plat::SM_CYSCREEN)}));
}

TEST(Direct3D, TextureSizeFollowsTheFeatureLevel) {
    const struct {
        uint32_t level;
        int requested, side;
    } cases[] = {
        {plat::kFeatureLevel9_3, 1920, 2048},    {plat::kFeatureLevel9_3, 1080, 2048},
        {plat::kFeatureLevel9_3, 5000, 4096},    {plat::kFeatureLevel9_1, 1, 2},
        {plat::kFeatureLevel9_2, 3000, 2048},    {plat::kFeatureLevel9_1, 64, 64},
        {plat::kFeatureLevel10_0, 9000, 8192},   {plat::kFeatureLevel10_1, 1000, 1000},
        {plat::kFeatureLevel11_0, 1920, 1920},   {plat::kFeatureLevel11_0, 20000, 16384},
        {plat::kFeatureLevel11_1, 16385, 16384},
    };
    // From the table: at 9_x levels sides round up to a power of two (1920 and 1080 to 2048, 1 to
    // 2) with caps of 2048 at 9_2 and 4096 at 9_3; from 10_1 up sizes stay as asked (1000, 1920)
    // below the 16384 cap, and 10_0 caps at 8192.
    for (const auto& c : cases)
        EXPECT_EQ(CTextureLayer::TextureSide(c.level, c.requested), c.side)
            << std::hex << c.level << std::dec << " " << c.requested;

    ScreenSettings settings(64, 36, 64, 36);
    DeviceScope scope;
    CTextureLayer layer;
    ASSERT_EQ(layer.CreateTexture(1920, 1080, 0, nullptr), plat::kOk);
    EXPECT_EQ(layer.GetWidth(), 1920);
    EXPECT_EQ(layer.GetHeight(), 1080);
    // A 20000-wide request gets a 16384-wide texture, while the bitmap info keeps the 20000 asked
    // for.
    ASSERT_EQ(layer.CreateTexture(20000, 1, 0, nullptr), plat::kOk);
    EXPECT_EQ(layer.GetWidth(), 16384);
    EXPECT_EQ(layer.GetBitmapInfo()->biWidth, 20000);
    EXPECT_LT(layer.CreateTexture(0, 10, 0, nullptr), 0);
}

TEST(Direct3D, CaptureOfA1280x720ScreenIsAnOpaque1920x1080Layer) {
    ScreenSettings settings(1280, 720, 1280, 720);
    DeviceScope scope;
    CDirect3DClass* d3d = scope.d3d;
    // Red everywhere, a blue square in the top-left quarter, drawn by a
    // software sprite over the whole screen.
    CSpriteLayer picture(kLayerDIB);
    picture.Create(0, 0, 1280, 720, 1);
    PaintLayer(picture.GetLayer(), [](int x, int y) {
        return (x >= 100 && x < 300 && y >= 100 && y < 300) ? 0xFF0000FFu : 0xFFFF0000u;
    });
    picture.SetVisibleFlag(1);
    d3d->RenderFrame();
    CDIB target;
    target.Create(1920, 1080);
    // The target is 1920 × 1080, 1.5 times the screen in each direction, and every sampled pixel,
    // taken every 7th row and column, must be opaque.
    d3d->CaptureScreen(&target);
    auto pixel = [&](int x, int y) {
        return *reinterpret_cast<const uint32_t*>(target.GetPixelPtr(x, y));
    };
    for (int y = 0; y < 1080; y += 7)
        for (int x = 0; x < 1920; x += 7) ASSERT_EQ(pixel(x, y) >> 24, 0xFFu) << x << "," << y;
    EXPECT_EQ(pixel(960, 540), 0xFFFF0000u);
    EXPECT_EQ(pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(pixel(1919, 1079), 0xFFFF0000u);
    // The square scaled by 1.5: (150, 150)-(450, 450).
    EXPECT_EQ(pixel(300, 300), 0xFF0000FFu);
    // Points 2 pixels inside the scaled edges must be blue and 3 pixels outside red, leaving the
    // edge pixels themselves unchecked.
    EXPECT_EQ(pixel(152, 448), 0xFF0000FFu);
    EXPECT_EQ(pixel(147, 300), 0xFFFF0000u);
    EXPECT_EQ(pixel(453, 300), 0xFFFF0000u);
    // Nothing listed was left behind by the capture.
    EXPECT_EQ(d3d->GetSpriteManager()->GetDisplayList().size(), 2u);
}

TEST(Direct3D, CreatePartMakesEachKind) {
    ScreenSettings settings(64, 36, 64, 36);
    DeviceScope scope;
    CSpriteManager* manager = scope.d3d->GetSpriteManager();
    for (int kind = 0; kind < 3; ++kind) {
        // Kind runs from 0 to 2; priority 7 with last argument 0 puts the part in the display list
        // next to the screen sprite, giving 2 entries.
        std::unique_ptr<CSprite> listed(CreatePart(5, 6, 30, 20, 7, kind, 0));
        ASSERT_NE(listed, nullptr) << kind;
        auto* layer = dynamic_cast<ILayer*>(listed.get());
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->GetKind(), kind);
        EXPECT_GE(layer->GetWidth(), 30);
        // The rect is x, y, x + w, y + h: 5 + 30 = 35 and 6 + 20 = 26.
        EXPECT_EQ(listed->GetRect(), (RECT{5, 6, 35, 26}));
        EXPECT_EQ(manager->GetDisplayList().size(), 2u);
        // Priority -1 with last argument 1 leaves the list at 2 entries.
        std::unique_ptr<CSprite> unlisted(CreatePart(0, 0, 8, 8, -1, kind, 1));
        ASSERT_NE(unlisted, nullptr);
        EXPECT_EQ(manager->GetDisplayList().size(), 2u);
        // Release takes the listed part out of the display list, back to the screen sprite alone.
        listed->Release();
        EXPECT_EQ(manager->GetDisplayList().size(), 1u);
    }
    // Kind 3 is outside 0 .. 2 and a zero width is refused; both give nullptr.
    EXPECT_EQ(CreatePart(0, 0, 8, 8, 1, 3, 0), nullptr);
    EXPECT_EQ(CreatePart(0, 0, 0, 8, 1, 2, 0), nullptr);
}

TEST(Direct3D, PicturesOfKindTwoLoadIntoTextureLayers) {
    std::vector<uint32_t> pixels(12 * 5);
    // Alpha 0x80 with each pixel's index in the low bits makes every pixel distinct, so any
    // misplaced or flipped row fails.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x80000000u | static_cast<uint32_t>(i);
    ArchiveWriter writer;
    writer.Add("PIC.AKB", AkbPicture::Full(12, 5, pixels).Build());
    TempDir dir;
    const std::string path = dir.File("layer.arc");
    ASSERT_TRUE(writer.Save(path));
    CLayerFile files(CStringUTF8(path), false, true);
    {
        ScreenSettings settings(64, 36, 64, 36);
        DeviceScope scope;
        // The name asked for is lower case while the archive holds PIC.AKB, and kind 2 asks for a
        // texture layer.
        std::unique_ptr<ILayer> layer(
            files.LoadPicture("pic.akb", nullptr, 2, 0, nullptr, 0, 0, 0));
        ASSERT_NE(layer, nullptr);
        auto* texture = dynamic_cast<CTextureLayer*>(layer.get());
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->IsRenderTarget(), 0);
        ASSERT_EQ(texture->GetWidth(), 12);
        // Rows top-down, the picture's first row first.
        const uint32_t* rows = texture->GetTexture()->Pixels();
        // Comparing rows[i] with pixels[i] for i = 0 .. 59 checks that the 12 × 5 picture lands
        // top row first, with no padding between rows.
        for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(rows[i], pixels[i]) << i;
    }
    // Without the device no texture layer can be made.
    EXPECT_EQ(files.LoadPicture("pic.akb", nullptr, 2, 0, nullptr, 0, 0, 0), nullptr);
}

}  // namespace
