// Settings and a created drawing device for the device tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/config.h"
#include "core/xml.h"
#include "platform/gpu.h"
#include "render/direct3d.h"
#include "render/sprite_manager.h"
#include "render/texture_layer.h"
#include "tests/tools/fake_settings.h"

// config.xml in memory with the screen sizes and draw mode the test asks for.
class ScreenSettings : public FakeSettings {
public:
    ScreenSettings(int width, int height, int windowWidth, int windowHeight, int drawMode = 1) {
        Set("/Screen/Original/Width", width);
        Set("/Screen/Original/Height", height);
        Set("/Screen/Window/Width", windowWidth);
        Set("/Screen/Window/Height", windowHeight);
        Set("/Screen/Full/DrawMode", drawMode);
    }
};

// The device made for one test and deleted after it.
class DeviceScope {
public:
    explicit DeviceScope(plat::WindowId window = 0) {
        d3d = GetDirect3DClass();
        d3d->SetMainWindow(window);
        d3d->Create();
    }
    ~DeviceScope() { DeleteDirect3DClass(); }
    CDirect3DClass* d3d;
};

// The newest presented frame as pixels.
inline std::vector<uint32_t> PresentedFrame(CDirect3DClass* d3d) {
    plat::Texture& back = d3d->GetSwapChain()->BackBuffer();
    plat::Texture copy(back.Width(), back.Height(), plat::TextureUsage::Staging);
    EXPECT_TRUE(d3d->GetSwapChain()->CopyPresented(&copy));
    return std::vector<uint32_t>(copy.Pixels(),
                                 copy.Pixels() + static_cast<size_t>(back.Width()) * back.Height());
}

// Two runs' frames (of `width` pixels a row) compared frame by frame: fails on
// the first few pixels of the first frame that differs.
inline void ExpectSameFrames(const std::vector<std::vector<uint32_t>>& a,
                             const std::vector<std::vector<uint32_t>>& b, int width) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t frame = 0; frame < a.size(); ++frame) {
        ASSERT_EQ(a[frame].size(), b[frame].size());
        int bad = 0;
        for (size_t i = 0; i < a[frame].size() && bad < 3; ++i)
            if (a[frame][i] != b[frame][i])
                ++bad, ADD_FAILURE()
                           << "frame " << frame << " pixel " << i % width << "," << i / width
                           << ": " << std::hex << a[frame][i] << " != " << b[frame][i];
        if (bad != 0) return;
    }
}

// Writes a picture into a layer through its pixel addresses: colour(x, y).
template <class F>
void PaintLayer(ILayer* layer, F&& colour) {
    for (int32_t y = 0; y < layer->GetHeight(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(layer->GetPixelPtr(0, y));
        for (int32_t x = 0; x < layer->GetWidth(); ++x) row[x] = colour(x, y);
    }
    layer->SetModified(1);
    layer->Unlock();
}
