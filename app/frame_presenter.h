// The main window's display side: shows the frames the drawing device
// composes, with the menu strip (and the dialogs it draws) over them, and
// styles the window while the picture takes the whole screen.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/menu.h"
#include "platform/menu_strip.h"
#include "platform/messages.h"
#include "platform/presenter.h"
#include "render/direct3d.h"

class CFramePresenter : public IFullScreenWindow {
public:
    CFramePresenter(CDirect3DClass& device, plat::WindowId window)
        : device_(device), window_(window) {}
    ~CFramePresenter() override;
    CFramePresenter(const CFramePresenter&) = delete;
    CFramePresenter& operator=(const CFramePresenter&) = delete;

    // Main thread: shows the device's newest finished frame in the window
    // (the presenter and the strip are made on first use) with the menu
    // strip over it; with redraw, or when the strip asks for a frame, the
    // shown frame again when nothing newer exists. True when a frame was
    // shown.
    bool Present(bool redraw = false);
    // The presenter, once Present has made it.
    plat::Presenter* GetPresenter() { return presenter_.get(); }

    // IFullScreenWindow: the menu bar and the style are kept while virtual
    // full screen has them.
    void TakeWindow() override;
    void GiveWindowBack() override;

private:
    CDirect3DClass& device_;
    plat::WindowId window_;
    std::unique_ptr<plat::Presenter> presenter_;
    std::unique_ptr<plat::MenuStrip> menuStrip_;  // draws with presenter_'s renderer
    plat::MenuId savedMenu_ = 0;
    intptr_t savedStyle_ = 0;
    bool windowTaken_ = false;
};
