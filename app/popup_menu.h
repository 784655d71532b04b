// The menu window of full-screen mode: the menu strip shown over the top
// edge of the picture while the mouse is there.
#pragma once
#include "app/window.h"

class CPopUpMenu : public CWindow {
public:
    // The window's own Create stays callable beside the owner form below.
    using CWindow::Create;
    CPopUpMenu();
    ~CPopUpMenu() override;

    // Forwards the menu's commands and its close command to the owner.
    uint32_t Hook(plat::WindowId window, uint32_t message, plat::WParam wParam,
                  plat::LParam lParam) override;
    // Makes the hidden window over the owner's client area, with menu 105
    // ("Failed to create the Popup Menu").
    void Create(plat::WindowId owner);
    // Shows it, topmost, along the top edge of the drawn picture (the owner's
    // client coordinates; parts left of or above the client area are cut),
    // no wider than the client area, then brings it to the front.
    void Show(const plat::Rect& picture);
    using CWindow::Show;

private:
    plat::WindowId owner_ = 0;
};
