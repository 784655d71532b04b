/*
 * Owns the one main game window, made on first use. The constructor puts the view's own Hook into
 * its hook list, so every message the window gets reaches the switch below. Create builds, in
 * order, the menu, the status word, the platform window, the pop-up menu window, and then places
 * the window. Placing takes two passes: PlaceWindow places the window at once, and
 * FitOnceFrameKnown checks it again on the first paint, size or move after the window is visible
 * and its frame extents can be read. Hook sets the active and destroyed bits in the status word;
 * outside code reads them through GetStatus.
 */
#include "app/view.h"

#include <new>

#include "app/view_object.h"
#include "app/window_fit.h"
#include "core/file.h"
#include "platform/system.h"
#include "resources/menus.h"

namespace {
// The single view. Only GetInstance and DeleteInstance write it.
CVelmorView* g_view = nullptr;
}  // namespace

CVelmorView::CVelmorView() {
    // The hook list is what CWindow::WindowProc dispatches to. Adding this object before any
    // window exists lets Hook see the window's WM_CREATE.
    hooks_.Add(this);
}

CVelmorView* CVelmorView::GetInstance() {
    if (g_view == nullptr) {
        // The nothrow form turns a failed allocation into a null check, so the caller gets the
        // program's own CExecException instead of std::bad_alloc.
        g_view = new (std::nothrow) CVelmorView();
        if (g_view == nullptr) throw CExecException("Failed to create the View Object");
    }
    return g_view;
}

void CVelmorView::DeleteInstance() {
    delete g_view;
    g_view = nullptr;
}

CVelmorView::~CVelmorView() {
    // The window is destroyed while status_ and popup_ still exist. A WM_DESTROY that reaches Hook
    // from here can still set its bit in the status word.
    Destroy();
    popup_.reset();
}

void CVelmorView::Create(const CStringUTF8& title, int32_t clientWidth, int32_t clientHeight) {
    resources::MenuResource res;
    plat::MenuId menu =
        resources::FindMenu(108, res) ? plat::CreateMenuFromTemplate(res.items, res.count) : 0;
    // The status word exists before the window, so activation messages sent during creation can
    // record their bits.
    status_.reset(new (std::nothrow) uint32_t(0));
    if (!status_) {
        // Until CWindow::Create succeeds, no window owns the menu, so each failure path here frees
        // it.
        plat::DestroyMenu(menu);
        throw CExecException("Failed to create the Window Status");
    }
    WINDOW_PARAMS params;
    params.className = "VELMOR";
    params.title = title;
    params.style = plat::WS_POPUP | plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_MINIMIZEBOX |
                   plat::WS_MAXIMIZEBOX;
    params.width = clientWidth;
    params.height = clientHeight;
    params.menu = menu;
    try {
        CWindow::Create(params);
    } catch (...) {
        plat::DestroyMenu(menu);
        throw;
    }
    popup_.reset(new (std::nothrow) CPopUpMenu());
    if (!popup_) throw CExecException("Failed to create the Popup Menu");
    // The pop-up menu window is created against handle_, so it can only be made after the main
    // window exists.
    popup_->Create(handle_);
    PlaceWindow(clientWidth, clientHeight);
}

void CVelmorView::PlaceWindow(int32_t clientWidth, int32_t clientHeight) {
    askedWidth_ = clientWidth;
    askedHeight_ = clientHeight;
    PlaceInWorkArea(handle_, clientWidth, clientHeight);
    // The window's frame cannot be read until it is shown. The flag keeps the check waiting for a
    // later paint, size or move. The call right after it covers a window that is already visible.
    fitPending_ = true;
    FitOnceFrameKnown();
}

void CVelmorView::FitOnceFrameKnown() {
    if (!fitPending_ || handle_ == 0) return;
    plat::Rect frame;
    // Both conditions leave the flag set, so the check is tried again on the next paint, size or
    // move.
    if (!plat::IsWindowVisible(handle_) || !plat::GetFrameExtents(handle_, frame)) return;
    // The flag is cleared before the display-mode test, so each PlaceWindow gets at most one
    // check, even in full-screen mode.
    fitPending_ = false;
    // Only the window display has the window's own size.
    if (host_ != nullptr && host_->DisplayMode() != 1) return;
    if (!FitsWorkArea(handle_, askedWidth_, askedHeight_))
        PlaceInWorkArea(handle_, askedWidth_, askedHeight_);
}

void CVelmorView::Redraw() {
    if (host_ == nullptr) return;
    // Drawing the frame again changes nothing on screen.
    CDeclaredChanges redrawing;
    // Drawing happens under RenderLock, so this redraw cannot overlap other code that holds the
    // same lock.
    CLockGuard lock(RenderLock);
    host_->RedrawAndPresent();
}

plat::MenuId CVelmorView::GetMenu() {
    // This branch needs both a host reporting mode 2 and an existing pop-up. Otherwise the main
    // window's own menu is returned.
    if (host_ != nullptr && host_->DisplayMode() == 2 && popup_)
        return plat::GetMenu(popup_->GetHandle());
    return CWindow::GetMenu();
}

void CVelmorView::ClosePopupMenu() {
    // The close-request bit is cleared even when there is no pop-up window to hide.
    if (status_) *status_ &= ~kStatusClosePopup;
    if (popup_ && popup_->IsVisible()) {
        popup_->Show(plat::SW_HIDE);
        // Redrawing repaints the part of the frame the hidden pop-up covered.
        Redraw();
    }
}

uint32_t CVelmorView::Hook(plat::WindowId window, uint32_t message, plat::WParam wParam,
                           plat::LParam lParam) {
    switch (message) {
        case plat::WM_CREATE:
            // The accelerator table is copied once, at creation. A missing table leaves the vector
            // empty.
            if (const std::vector<plat::Accel>* table = resources::FindAccelerators(108))
                accelerators_ = *table;
            return 0;
        case plat::WM_DESTROY:
            plat::ShowWindow(window, plat::SW_HIDE);
            // Before the destroyed bit is set, the window is hidden, stripped to the plain popup
            // style and taken out of the topmost order.
            plat::SetWindowLongPtr(window, plat::GWL_STYLE, plat::WS_POPUP);
            plat::SetWindowPos(window, plat::HWND_NOTOPMOST, 0, 0, 0, 0,
                               plat::SWP_NOMOVE | plat::SWP_NOSIZE);
            if (status_) *status_ |= kStatusDestroyed;
            return 0;
        case plat::WM_ACTIVATE: {
            // The keyboard can still be null, for example before the input devices exist; each use
            // below checks for that.
            IKeyboard* keyboard = GetViewObject()->keyboard;
            uint32_t state = plat::LoWord(wParam);
            if (state == plat::WA_ACTIVE || state == plat::WA_CLICKACTIVE) {
                if (status_) *status_ |= kStatusActive;
                // On a click activation the window captures the mouse.
                if (state == plat::WA_CLICKACTIVE) plat::SetCapture(window);
                if (keyboard != nullptr) keyboard->Enable();
                Redraw();
            } else {
                if (status_) *status_ &= ~kStatusActive;
                if (keyboard != nullptr) keyboard->Disable();
            }
            return 0;
        }
        case plat::WM_PAINT: {
            FitOnceFrameKnown();
            plat::PaintStruct ps;
            // BeginPaint and EndPaint bracket the redraw so the dirty region is validated; without
            // them the platform keeps sending WM_PAINT.
            plat::BeginPaint(window, ps);
            Redraw();
            plat::EndPaint(window, ps);
            return 0;
        }
        case plat::WM_SIZE:
            // Minimising is not passed on, so the host is never told about a collapsed client
            // area.
            if (wParam != plat::SIZE_MINIMIZED && host_ != nullptr) host_->ClientResized();
            FitOnceFrameKnown();
            return 0;
        case plat::WM_MOVE:
            FitOnceFrameKnown();
            return 0;
        case plat::WM_NCLBUTTONDOWN:
        case plat::WM_NCLBUTTONDBLCLK:
            // No window menu from the title-bar icon, no close by double-click.
            return wParam == plat::HTSYSMENU ? 1 : 0;
        case plat::WM_SYSCOMMAND:
            // The low four bits of a system command are used by the system, so they are masked off
            // before comparing with SC_CLOSE.
            if ((wParam & 0xFFF0) == plat::SC_CLOSE) {
                // Closing the window asks to quit; the confirmation runs later.
                plat::SendMessage(window, plat::WM_COMMAND, kQuitCommand, 0);
                return 1;
            }
            return 0;
        default:
            (void)lParam;
            return 0;
    }
}

CStringUTF8 CVelmorView::GetManualPath() {
    CStringUTF8 page;
    page.LoadString(109);
    // No separator is added between the executable folder and "manual\\"; the string 109 page is
    // appended after that folder.
    return CStringUTF8(plat::ExecutableFolder()) + "manual\\" + page;
}
