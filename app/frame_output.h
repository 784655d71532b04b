// The picture of the main window: a frame of the original screen size
// composed in memory and shown, scaled into the client area, by the
// presenter on the main thread.
#pragma once
#include <cstdint>
#include <memory>

#include "core/task.h"
#include "platform/gpu.h"
#include "platform/messages.h"
#include "platform/presenter.h"

class CFrameOutput : public IFrameTarget {
public:
    // A swap chain of the picture's size and a presenter over the window;
    // CExecException "Failed to create the Frame Output" when either fails.
    CFrameOutput(plat::WindowId window, int width, int height);
    ~CFrameOutput() override;

    // IFrameTarget: composes the frame (clears it to black) and publishes it.
    bool HasDrawingObjects() override { return true; }
    bool IsReadyToDraw() override { return true; }
    void DrawFrame() override;

    // Main thread: shows the newest finished frame (again with `redraw`).
    // True when a frame was shown.
    bool Present(bool redraw);
    // Fits the viewport to the window's client area, keeping the aspect.
    void FitToClient();
    uint64_t FramesShown() const { return shown_; }
    plat::SwapChain& Chain() { return chain_; }

private:
    plat::WindowId window_;
    plat::SwapChain chain_;
    std::unique_ptr<plat::Presenter> presenter_;
    uint64_t shown_ = 0;
};
