/*
 * Shows the main window's picture: a swap chain of the picture's size, presented through a
 * presenter over the native window. The constructor fits the viewport before any frame is drawn;
 * DrawFrame clears the back buffer to black and presents the chain, and Present hands that to the
 * presenter.
 */
#include "app/frame_output.h"

#include <algorithm>

#include "core/string.h"
#include "platform/window.h"

CFrameOutput::CFrameOutput(plat::WindowId window, int width, int height)
    : window_(window), chain_(width, height) {
    void* native = plat::NativeWindow(window);
    if (native != nullptr) presenter_ = plat::Presenter::Create(native);
    if (!presenter_) throw CExecException("Failed to create the Frame Output");
    FitToClient();
}

CFrameOutput::~CFrameOutput() = default;

void CFrameOutput::FitToClient() {
    plat::Rect client;
    // A client area that can't be read or is empty leaves the viewport as it was.
    if (!plat::GetClientRect(window_, client) || client.Width() < 1 || client.Height() < 1) return;
    int w = client.Width(), h = client.Height();
    int pw = chain_.BackBuffer().Width(), ph = chain_.BackBuffer().Height();
    // The largest rectangle of the picture's shape that fits, centred.
    int64_t vw = w, vh = static_cast<int64_t>(w) * ph / pw;
    // For a 640x480 picture in a 1000x600 client, vh is 750, so vh becomes 600 and vw 800, which
    // puts the viewport 100 pixels in from the left.
    if (vh > h) {
        vh = h;
        vw = static_cast<int64_t>(h) * pw / ph;
    }
    plat::PixelRect vp;
    vp.left = static_cast<int32_t>((w - vw) / 2);
    vp.top = static_cast<int32_t>((h - vh) / 2);
    vp.right = vp.left + static_cast<int32_t>(vw);
    vp.bottom = vp.top + static_cast<int32_t>(vh);
    chain_.ResizeBuffers(w, h);
    chain_.SetViewport(vp);
}

void CFrameOutput::DrawFrame() {
    chain_.BackBuffer().Clear(0xFF000000u);
    chain_.Present();
}

bool CFrameOutput::Present(bool redraw) {
    if (!presenter_->Present(chain_, redraw)) return false;
    // Only frames the presenter reports shown are counted.
    ++shown_;
    return true;
}
