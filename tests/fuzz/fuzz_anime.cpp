// Animation data blocks: every entry of the block loaded and run, the whole
// manager ticked for a while, its commands drawing between small layers of
// a document (numbers 0 to 3; others are missing).
#include <map>
#include <memory>
#include <vector>

#include "core/task.h"
#include "render/anime_manager.h"
#include "render/sprite_layer.h"
#include "render/sprite_manager.h"

namespace {

class Document : public IAnimeDocument {
public:
    Document() {
        for (int32_t n = 0; n < 4; ++n) {
            auto layer = std::make_unique<CSpriteLayer>();
            layer->Create(0, 0, 16 + 8 * n, 12, -1);
            layers[n] = std::move(layer);
        }
    }
    CSpriteLayer* FindSpriteLayer(int32_t number) override {
        auto it = layers.find(number);
        return it == layers.end() ? nullptr : it->second.get();
    }
    bool IsScriptAnimating() override { return true; }
    CArchiveManager* GetDataArchive() override { return nullptr; }

    std::map<int32_t, std::unique_ptr<CSpriteLayer>> layers;
};

class FrameTarget : public IFrameTarget {
public:
    FrameTarget() { SetDisplayDevice(nullptr, this); }
    ~FrameTarget() override { SetDisplayDevice(nullptr, nullptr); }
    bool HasDrawingObjects() override { return true; }
    bool IsReadyToDraw() override { return true; }
    void DrawFrame() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A heap copy of exactly the input's size, so that a read past it is seen.
    const std::vector<uint8_t> block(data, data + size);
    static Document document;
    static FrameTarget target;
    CAnimeManager manager(&document);
    manager.SetData(block.data(), block.size());
    for (int32_t g = 0; g < CAnimeBase::kGroups; ++g) {
        for (int32_t i = 0; i < CAnimeBase::kEntries; ++i) {
            manager.LoadEntry(g, i);
            if ((g + i) % 2)
                manager.RunEntry(g, i);
            else
                manager.RunEntryToHold(g, i);
        }
    }
    for (int n = 0; n < 64; ++n) manager.Tick();
    return 0;
}
