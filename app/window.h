// A thin wrapper over a platform window that owns the window's hook list:
// every message of the window goes through the list, and a message no hook
// consumes gets the default handling.
#pragma once
#include <cstdint>

#include "app/win_hook.h"
#include "core/string.h"
#include "platform/window.h"

struct WINDOW_PARAMS {
    uint32_t exStyle = 0;
    CStringUTF8 className;
    CStringUTF8 title;
    uint32_t style = 0;
    int32_t x = plat::kUseDefault;
    int32_t y = plat::kUseDefault;
    int32_t width = plat::kUseDefault;
    int32_t height = plat::kUseDefault;
    plat::WindowId parent = 0;
    plat::MenuId menu = 0;
    void* instance = nullptr;
};

class CWindow : public IWinHook {
public:
    CWindow() = default;
    // Detaches the object from a window that still exists, so that later
    // messages take the default handling instead of reaching a freed object.
    ~CWindow() override;
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    uint32_t Hook(plat::WindowId window, uint32_t message, plat::WParam wParam,
                  plat::LParam lParam) override;
    // Registers the class and makes the window; CExecException
    // "Failed to create the Register Window" / "Failed to create the Create Window Object".
    virtual void Create(const WINDOW_PARAMS& params);
    virtual void Destroy();
    virtual void SetHandle(plat::WindowId handle) { handle_ = handle; }
    virtual bool IsVisible() { return plat::IsWindowVisible(handle_); }
    virtual bool IsIconic() { return plat::IsIconic(handle_); }
    virtual bool IsZoomed() { return plat::IsZoomed(handle_); }
    virtual bool HasMenu() { return plat::GetMenu(handle_) != 0; }
    // Sizes the window so that its client area is width x height.
    virtual bool PlaceClient(int32_t width, int32_t height);
    virtual bool SetPos(plat::WindowId insertAfter, int32_t x, int32_t y, int32_t width,
                        int32_t height, uint32_t flags) {
        return plat::SetWindowPos(handle_, insertAfter, x, y, width, height, flags);
    }
    virtual bool Move(int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
        return plat::MoveWindow(handle_, x, y, width, height, repaint);
    }
    virtual bool Show(int command) { return plat::ShowWindow(handle_, command); }
    virtual bool SetMenu(plat::MenuId menu) { return plat::SetMenu(handle_, menu); }
    virtual bool SetForeground() { return plat::SetForegroundWindow(handle_); }
    virtual plat::WindowId SetFocus() { return plat::SetFocus(handle_); }
    virtual intptr_t SetStyle(uint32_t style) {
        return plat::SetWindowLongPtr(handle_, plat::GWL_STYLE, style);
    }
    virtual intptr_t SetExStyle(uint32_t exStyle) {
        return plat::SetWindowLongPtr(handle_, plat::GWL_EXSTYLE, exStyle);
    }
    virtual intptr_t SetLong(int index, intptr_t value) {
        return plat::SetWindowLongPtr(handle_, index, value);
    }
    virtual bool Update() { return plat::UpdateWindow(handle_); }
    virtual bool Invalidate() { return plat::InvalidateRect(handle_); }
    virtual bool GetClientRect(plat::Rect& rect) { return plat::GetClientRect(handle_, rect); }
    virtual bool GetWindowRect(plat::Rect& rect) { return plat::GetWindowRect(handle_, rect); }
    virtual bool ClientToScreen(plat::Point& pt) { return plat::ClientToScreen(handle_, pt); }
    virtual bool ScreenToClient(plat::Point& pt) { return plat::ScreenToClient(handle_, pt); }
    virtual plat::MenuId GetMenu() { return plat::GetMenu(handle_); }
    virtual plat::WindowId GetParent() { return plat::GetParent(handle_); }
    virtual uint16_t RegisterClass(const WINDOW_PARAMS& params);

    plat::WindowId GetHandle() const { return handle_; }
    CWinHookList& HookList() { return hooks_; }

    // The procedure of every window made here.
    static plat::LResult WindowProc(plat::WindowId window, uint32_t message, plat::WParam wParam,
                                    plat::LParam lParam);

protected:
    CWinHookList hooks_;
    WINDOW_PARAMS params_;
    plat::WindowId handle_ = 0;
    uint32_t style_ = 0;
    uint16_t atom_ = 0;
};
