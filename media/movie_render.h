// The movie graph's video renderer: copies every frame the graph hands it
// into the layer of a target sprite (upright, opaque, clipped to the layer),
// steps the target's alpha for cross-fades, and has the frame drawn.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/movie_graph.h"
#include "render/layer.h"

class CSprite;
class IMovieHost;

class CVideoRender : public plat::MovieRenderer {
public:
    enum : uint32_t { kDrawingEnabled = 0x4, kPendingTarget = 0x8 };

    // Frames go to the target's layer; a null target means sprite layer 0.
    // Nothing is drawn while `minimised` holds (the main window's state).
    CVideoRender(IMovieHost& host, const std::atomic<bool>& minimised, CSprite* target,
                 int32_t fadeStep);

    // The movie player's hand-over, taken at the next frame.
    void SetTarget(CSprite* target, int32_t step);
    void EnableDrawing() { flags_.fetch_or(kDrawingEnabled); }
    // Before the graph is released: a frame waiting for the render lock
    // gives up instead of waiting for a thread that may hold it.
    void BeginFlush() { flushing_.store(true); }

    // plat::MovieRenderer, the first two while the graph is built.
    bool CheckMediaType(const plat::MovieFormat& format) override;
    void SetMediaType(const plat::MovieFormat& format) override;
    // On the graph's thread.
    void DoRenderSample(const plat::MovieSample& sample) override;

    uint32_t Flags() const { return flags_.load(); }
    CSprite* Target() const { return target_; }
    int32_t FadeStep() const { return fadeStep_; }
    const BITMAPINFOHEADER& VideoHeader() const { return videoHeader_; }

private:
    // Enters RenderLock unless a flush begins first; true when entered.
    bool EnterRenderLock();
    CSprite* Resolve(CSprite* target);

    IMovieHost& host_;
    const std::atomic<bool>& minimised_;
    BITMAPINFOHEADER videoHeader_;
    BITMAPINFOHEADER targetHeader_;
    CSprite* target_;  // the graph's thread only, after construction
    int32_t fadeStep_;
    std::mutex pendingLock_;  // guards the hand-over from the main thread
    CSprite* pendingTarget_ = nullptr;
    int32_t pendingStep_ = 0;
    std::atomic<uint32_t> flags_{0};
    std::atomic<bool> flushing_{false};
};

// Copies a frame into the layer, row y to row y, every pixel opaque, the
// part that does not fit the layer left out.
void CopyFrameToLayer(const plat::MovieSample& sample, ILayer& layer);
