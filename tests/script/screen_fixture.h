// The screen objects of a game document for library tests: the numbered
// sprites, a picture archive, five fonts, a fade sprite, a mouse and a
// device that composes every frame into a small screen layer and counts it.
#pragma once
#include <memory>
#include <string>

#include "render/anime_manager.h"
#include "render/dib.h"
#include "render/font_dib.h"
#include "render/layer_file.h"
#include "render/sprite_layer.h"
#include "render/sprite_layer_map.h"
#include "render/sprite_manager.h"
#include "script/lib/screen_services.h"
#include "tests/render/sprite_fixtures.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/temp_dir.h"

constexpr int kScreenW = 64;
constexpr int kScreenH = 48;

// Clears the screen layer and composes the display list into it.
class ComposingDevice : public IFrameTarget {
public:
    ComposingDevice() {
        screen.Create(kScreenW, kScreenH);
        SetDisplayDevice(&manager, this);
    }
    ~ComposingDevice() override { SetDisplayDevice(nullptr, nullptr); }
    bool HasDrawingObjects() override { return true; }
    bool IsReadyToDraw() override { return true; }
    void DrawFrame() override {
        screen.ClearAll();
        manager.PrepareFrame();
        manager.DrawAll(&screen);
        ++frames;
    }
    // 0xRRGGBB of a screen pixel, y counted from the top.
    uint32_t Pixel(int x, int y) {
        const uint8_t* p = screen.GetPixelPtr(x, y);
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    CSpriteManager manager;
    CDIB screen;
    std::atomic<int> frames{0};
};

class FakeMouse : public IScriptMouse {
public:
    void ShowCursor() override { shown = true; }
    void HideCursor() override { shown = false; }
    void GetCursorPos(int32_t& px, int32_t& py) override {
        px = x;
        py = y;
    }
    void SetCursorPos(int32_t px, int32_t py) override {
        x = px;
        y = py;
    }
    int32_t GetWheel() override { return wheel; }
    void SetWheel(int32_t v) override { wheel = v; }
    bool shown = true;
    int32_t x = 0, y = 0, wheel = 0;
};

// The document's screen objects, also as the picture steps see them.
class ScreenHost : public IScriptScreen, public IAnimeDocument {
public:
    ScreenHost() {
        fade.Create(0, 0, kScreenW, kScreenH, 15);
        fade.SetVisibleFlag(0);
        for (auto& f : fonts) f = std::make_unique<CFontDIB>();
        SetAnimeDocument(this);
    }
    ~ScreenHost() override {
        SetAnimeDocument(nullptr);
        map.Clear();
    }
    CSpriteLayer* FindSpriteLayer(int32_t number) override { return map.Find(number); }
    bool IsScriptAnimating() override { return false; }
    CArchiveManager* GetDataArchive() override { return nullptr; }
    CLayerFile* GetLayerArchive() override { return pictures.get(); }
    CAppTask* GetTaskList() override { return tasks; }
    CSpriteLayerMap& SpriteLayers() override { return map; }
    CSpriteLayerFile* LayerFile() override { return pictures.get(); }
    CAppTask* TaskList() override { return tasks; }
    CFontDIB* Font(int32_t i) override { return i >= 0 && i < 5 ? fonts[i].get() : nullptr; }
    CSpriteLayer* FadeSprite() override { return &fade; }
    IScriptMouse* Mouse() override { return &mouse; }
    SCREEN_PLACEMENT ScreenPlacement() override { return placement; }
    // Writes the archive of pictures and opens it.
    void OpenPictures(const ArchiveWriter& writer) {
        const std::string path = dir.File("layer.arc");
        writer.Save(path);
        pictures = std::make_unique<CSpriteLayerFile>(CStringUTF8(path), false, true);
    }

    TempDir dir;
    CSpriteLayerMap map;
    std::unique_ptr<CSpriteLayerFile> pictures;
    CAppTask* tasks = nullptr;
    CSpriteLayer fade;
    std::unique_ptr<CFontDIB> fonts[5];
    FakeMouse mouse;
    SCREEN_PLACEMENT placement;
};
