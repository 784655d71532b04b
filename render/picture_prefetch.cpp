/*
 * Runs one load ahead of time on a worker thread and hands the result to a later request that
 * matches it. Start copies every load argument and the archive settings into request_. The worker
 * builds its own quiet CLayerFile from these and keeps the layer only when the load reported no
 * failure. Take and Drop join the thread before touching that result, so the layer and the
 * rectangle are never read while the worker can still write them.
 */
#include "render/picture_prefetch.h"

#include <system_error>

#include "core/archive.h"
#include "render/layer.h"
#include "render/layer_file.h"

CPicturePrefetch::CPicturePrefetch() = default;

// Joining here keeps the worker from running on after this object is destroyed, since it uses this
// object's request and result.
CPicturePrefetch::~CPicturePrefetch() {
    Drop();
}

bool CPicturePrefetch::Start(const CArchiveManager& files, const CStringUTF8& name, int32_t kind,
                             int32_t renderTarget, int32_t x, int32_t y, int32_t mode) {
    // Any earlier worker is joined before request_ is overwritten, since that worker reads it.
    Drop();
    if (kind != kLayerDIB) return false;
    request_ = Request{};
    request_.list = files.ArchiveList();
    request_.compressed = files.Compressed();
    request_.name = name;
    request_.kind = kind;
    request_.renderTarget = renderTarget;
    request_.x = x;
    request_.y = y;
    request_.mode = mode;
    // The shared update archive is read only here, on the calling thread:
    // the loading thread opens a copy of its own.
    if (CArchiveFile* update = CArchiveManager::UpdateArchive(); update && update->IsOpened()) {
        request_.update = true;
        request_.updateName = update->GetArchiveName();
        request_.updateCompressed = (update->Flags() & CArchiveFile::kCompressed) != 0;
    }
    try {
        // The thread starts only after every request field is set, so the worker sees the whole
        // request. If it cannot start, started_ stays false and Take gives null.
        thread_ = std::thread([this] { Load(); });
    } catch (const std::system_error&) {
        return false;
    }
    started_ = true;
    return true;
}

void CPicturePrefetch::Load() {
    // Any failure leaves nothing to take; the normal load meets it again and
    // reports it.
    try {
        CLayerFile reader(request_.list, request_.compressed, false);
        std::unique_ptr<CArchiveFile> update;
        if (request_.update) {
            update = std::make_unique<CArchiveFile>();
            update->OpenArchive(request_.updateName, request_.updateCompressed, false);
        }
        reader.UseOwnUpdateArchive(std::move(update));
        // Quiet, so the thread shows no message box; Failed then tells a load cut short from a
        // whole one.
        reader.SetQuiet(true);
        RECT rect{};
        std::unique_ptr<ILayer> layer(reader.LoadPicture(request_.name, nullptr, request_.kind,
                                                         request_.renderTarget, &rect, request_.x,
                                                         request_.y, request_.mode));
        // A layer returned after a failure is not kept: the unique_ptr frees it when this block
        // ends.
        if (layer && !reader.Failed()) {
            layer_ = std::move(layer);
            rect_ = rect;
        }
    } catch (...) {
        // The catch-all keeps an exception from leaving the thread function, which would end the
        // process through std::terminate.
        layer_.reset();
    }
}

ILayer* CPicturePrefetch::Take(const CStringUTF8& name, int32_t kind, int32_t renderTarget,
                               RECT* rectOut, int32_t x, int32_t y, int32_t mode) {
    if (!started_) return nullptr;
    // The join comes before layer_ and rect_ are read; only after it are the worker's writes
    // visible here.
    if (thread_.joinable()) thread_.join();
    started_ = false;
    const Request& r = request_;
    const bool same = name == r.name && kind == r.kind && renderTarget == r.renderTarget &&
                      x == r.x && y == r.y && mode == r.mode;
    // Moved out before the comparison, so a mismatched request still frees the loaded layer.
    std::unique_ptr<ILayer> layer = std::move(layer_);
    if (!same || !layer) return nullptr;
    if (rectOut != nullptr) *rectOut = rect_;
    return layer.release();
}

CSprite* CPicturePrefetch::TakeSprite(const CStringUTF8& name, int32_t kind, int32_t renderTarget,
                                      int32_t priority, RECT* rectOut, int32_t x, int32_t y,
                                      int32_t mode) {
    // The taken layer goes straight into a unique_ptr, so MakeSpriteAround frees it when no sprite
    // can be made.
    return MakeSpriteAround(
        std::unique_ptr<ILayer>(Take(name, kind, renderTarget, rectOut, x, y, mode)), kind,
        priority);
}

void CPicturePrefetch::Drop() {
    if (thread_.joinable()) thread_.join();
    started_ = false;
    layer_.reset();
}
