/*
 * Makes and drives a popup window that carries a menu strip for an owner window. The constructor
 * registers the object with hooks_. Create loads the menu and sizes the window to the owner's
 * client width and one menu-bar height. Show later places it over the picture, and Hook posts the
 * menu and close commands on to the owner.
 */
#include "app/popup_menu.h"

#include <algorithm>

#include "resources/menus.h"

CPopUpMenu::CPopUpMenu() {
    hooks_.Add(this);
}

CPopUpMenu::~CPopUpMenu() {
    Destroy();
}

void CPopUpMenu::Create(plat::WindowId owner) {
    owner_ = owner;
    resources::MenuResource res;
    plat::MenuId menu =
        resources::FindMenu(105, res) ? plat::CreateMenuFromTemplate(res.items, res.count) : 0;
    plat::Rect client;
    plat::Point origin{0, 0};
    // On any failure a menu already made is destroyed before the throw, so it never outlives a
    // failed Create.
    if (menu == 0 || !plat::GetClientRect(owner, client) || !plat::ClientToScreen(owner, origin)) {
        if (menu != 0) plat::DestroyMenu(menu);
        throw CExecException("Failed to create the Popup Menu");
    }
    WINDOW_PARAMS params;
    params.className = "PopUpMenuWindow_CLASS";
    params.style = plat::WS_POPUP;
    params.x = origin.x;
    params.y = origin.y;
    params.width = client.Width();
    params.height = plat::GetSystemMetrics(plat::SM_CYMENU);
    params.parent = owner;
    params.menu = menu;
    try {
        CWindow::Create(params);
    } catch (const CExecException&) {
        plat::DestroyMenu(menu);
        throw CExecException("Failed to create the Popup Menu");
    }
}

void CPopUpMenu::Show(const plat::Rect& picture) {
    if (handle_ == 0 || IsVisible()) return;
    plat::Rect client;
    plat::GetClientRect(owner_, client);
    plat::Point corner{std::max(picture.left, 0), std::max(picture.top, 0)};
    plat::ClientToScreen(owner_, corner);
    int32_t width = std::min(picture.Width(), client.Width());
    SetPos(plat::HWND_TOPMOST, corner.x, corner.y, width, plat::GetSystemMetrics(plat::SM_CYMENU),
           plat::SWP_SHOWWINDOW);
    SetForeground();
}

uint32_t CPopUpMenu::Hook(plat::WindowId, uint32_t message, plat::WParam wParam,
                          plat::LParam lParam) {
    if (message == plat::WM_COMMAND ||
        (message == plat::WM_SYSCOMMAND && (wParam & 0xFFF0) == plat::SC_CLOSE)) {
        plat::PostMessage(owner_, message, wParam, lParam);
        return 1;
    }
    return 0;
}
