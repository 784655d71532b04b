/*
 * Wraps a platform window whose procedure is WindowProc. Create registers the class, makes the
 * window with this object as the creation parameter, and then stores the object in the window's
 * user data. WindowProc finds the object from the creation parameter on WM_CREATE and from the
 * user data afterwards. It hands each message to the hook list and falls back to the default
 * procedure when no hook returns non-zero.
 */
#include "app/window.h"

#include "platform/cursor.h"

CWindow::~CWindow() {
    if (handle_ != 0 && plat::IsWindow(handle_) &&
        plat::GetWindowLongPtr(handle_, plat::GWLP_USERDATA) == reinterpret_cast<intptr_t>(this)) {
        plat::SetWindowLongPtr(handle_, plat::GWLP_USERDATA, 0);
    }
}

uint32_t CWindow::Hook(plat::WindowId, uint32_t, plat::WParam, plat::LParam) {
    // The base hook consumes nothing.
    return 0;
}

uint16_t CWindow::RegisterClass(const WINDOW_PARAMS& params) {
    plat::WindowClass cls;
    cls.name = params.className.Str();
    // With these class styles, any resize repaints the whole window.
    cls.style = plat::CS_HREDRAW | plat::CS_VREDRAW;
    cls.proc = &CWindow::WindowProc;
    cls.cursor = plat::IDC_ARROW;
    return plat::RegisterWindowClass(cls);
}

void CWindow::Create(const WINDOW_PARAMS& params) {
    params_ = params;
    atom_ = RegisterClass(params);
    if (atom_ == 0) throw CExecException("Failed to create the Register Window");
    plat::WindowId handle = plat::CreateWindowEx(
        params.exStyle, params.className.Str(), params.title.Str(), params.style, params.x,
        params.y, params.width, params.height, params.parent, params.menu, this);
    if (handle == 0) {
        // A failed window also takes its class registration back, so atom_ is left at 0.
        plat::UnregisterWindowClass(params.className.Str());
        atom_ = 0;
        throw CExecException("Failed to create the Create Window Object");
    }
    handle_ = handle;
    // The style is cached for PlaceClient to size the frame.
    style_ = static_cast<uint32_t>(plat::GetWindowLongPtr(handle, plat::GWL_STYLE));
    // The user data is set only after CreateWindowEx returns. Messages during creation other than
    // WM_CREATE find no object and get the default handling.
    plat::SetWindowLongPtr(handle, plat::GWLP_USERDATA, reinterpret_cast<intptr_t>(this));
}

void CWindow::Destroy() {
    if (handle_ != 0) plat::DestroyWindow(handle_);
    if (atom_ != 0) plat::UnregisterWindowClass(params_.className.Str());
    atom_ = 0;
}

bool CWindow::PlaceClient(int32_t width, int32_t height) {
    plat::Rect rect{0, 0, width, height};
    // AdjustWindowRect grows the client rectangle by the frame, caption and, when present, menu
    // strip. SWP_NOMOVE then keeps the window's position while the size changes.
    plat::AdjustWindowRect(rect, style_, HasMenu());
    return plat::SetWindowPos(handle_, plat::HWND_TOP, 0, 0, rect.Width(), rect.Height(),
                              plat::SWP_NOMOVE | plat::SWP_NOZORDER | plat::SWP_NOACTIVATE);
}

plat::LResult CWindow::WindowProc(plat::WindowId window, uint32_t message, plat::WParam wParam,
                                  plat::LParam lParam) {
    CWindow* self = nullptr;
    if (message == plat::WM_CREATE) {
        auto* cs = reinterpret_cast<const plat::CreateStruct*>(lParam);
        // On WM_CREATE the user data is not set yet, so the object comes from the pointer passed
        // to CreateWindowEx.
        self = cs != nullptr ? static_cast<CWindow*>(cs->createParams) : nullptr;
    } else {
        self = reinterpret_cast<CWindow*>(plat::GetWindowLongPtr(window, plat::GWLP_USERDATA));
    }
    if (self != nullptr) {
        uint32_t result = self->hooks_.Dispatch(window, message, wParam, lParam);
        if (result != 0) return static_cast<plat::LResult>(result);
    }
    return plat::DefWindowProc(window, message, wParam, lParam);
}
