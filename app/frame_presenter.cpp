#include "app/frame_presenter.h"

#include "platform/window.h"

CFramePresenter::~CFramePresenter() {
    // The strip lets go of the renderer's textures before the renderer goes.
    menuStrip_.reset();
    presenter_.reset();
}

bool CFramePresenter::Present(bool redraw) {
    plat::SwapChain* chain = device_.GetSwapChain();
    if (chain == nullptr || window_ == 0) return false;
    if (!presenter_) {
        void* native = plat::NativeWindow(window_);
        if (native == nullptr) return false;
        presenter_ = plat::Presenter::Create(native);
        if (!presenter_) return false;
        menuStrip_ = std::make_unique<plat::MenuStrip>(window_);
        presenter_->SetOverlay(
            [strip = menuStrip_.get()](void* renderer) { strip->Draw(renderer); });
    }
    // The picture goes below the menu strip, when the window has one.
    plat::Rect window;
    plat::Point client{0, 0};
    if (plat::GetWindowRect(window_, window) && plat::ClientToScreen(window_, client))
        presenter_->SetClientTop(client.y - window.top);
    const bool stripWantsFrame = menuStrip_ && menuStrip_->TakeFrameRequest();
    // Frames are drawn whole while menus or dialogs lie over the picture.
    presenter_->SetOverlayOverPicture(menuStrip_ && menuStrip_->CoversPicture());
    const bool shown = presenter_->Present(*chain, redraw || stripWantsFrame);
    // The player's clicks on dialog controls are answered once the frame is
    // shown: an answer may resize the window and present again.
    if (menuStrip_) menuStrip_->RunPendingActions();
    return shown;
}

void CFramePresenter::TakeWindow() {
    savedMenu_ = plat::GetMenu(window_);
    savedStyle_ = plat::GetWindowLongPtr(window_, plat::GWL_STYLE);
    windowTaken_ = true;
    plat::SetMenu(window_, 0);
    plat::SetWindowLongPtr(window_, plat::GWL_STYLE, plat::WS_POPUP | plat::WS_VISIBLE);
}

void CFramePresenter::GiveWindowBack() {
    if (!windowTaken_) return;
    plat::SetWindowLongPtr(window_, plat::GWL_STYLE, savedStyle_);
    if (savedMenu_ != 0) plat::SetMenu(window_, savedMenu_);
    windowTaken_ = false;
}
