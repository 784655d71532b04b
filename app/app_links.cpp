/*
 * Routes the calls of the menu commands, the screen manager, the view, the window-settings dialog,
 * the mouse and the hot-spot lookup to the object that holds each answer: the application's view
 * and display-mode handler, the drawing device, the document and the screen manager. Nothing is
 * cached. Each lookup is repeated at every call, and most of them fall back to a neutral value
 * (null, zero, the window mode, an empty rectangle) when the object is not there. ConnectServices
 * puts this object and the application into process-wide slots, and DisconnectServices clears them
 * in reverse order. DisplaySide wraps a fresh CDeviceDisplayHost around the current device,
 * presenter and window for each call of the display-mode handler.
 */
#include "app/app_links.h"

#include "app/app.h"
#include "app/display.h"
#include "app/document.h"
#include "app/version.h"
#include "app/view_object.h"
#include "app/window_fit.h"
#include "core/config.h"
#include "platform/cursor.h"
#include "platform/menu.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "render/create_part.h"
#include "render/direct3d.h"

namespace {

// Adapts the application's ShowMessage, which takes the text first, to the argument order of the
// message-box route, and returns its result unchanged.
int RouteMessageBox(uint32_t type, const CStringUTF8& text) {
    return GetApp().ShowMessage(text, type);
}

// Where the picture is drawn in the main window's client area.
plat::Rect DrawnPicture() {
    CDirect3DClass* device = FindDirect3DClass();
    // With no drawing device the rectangle is empty, so PictureTop then reports 0 and the popup
    // menu gets an empty area.
    if (device == nullptr) return {};
    const plat::PixelRect r = device->GetPictureRect();
    return {r.left, r.top, r.right, r.bottom};
}

}  // namespace

void CAppLinks::ConnectServices() {
    SetSettingsHost(&app_);
    SetMessageBoxRoute(&RouteMessageBox);
    SetMessagePump(this);
    SetHotSpotViewport(this);
}

void CAppLinks::DisconnectServices() {
    SetHotSpotViewport(nullptr);
    SetMessagePump(nullptr);
    SetMessageBoxRoute(nullptr);
    // The settings host is cleared only while it still points at this application, so a host
    // installed elsewhere since ConnectServices stays in place.
    if (GetSettingsHost() == &app_) SetSettingsHost(nullptr);
}

bool CAppLinks::PumpOnce() {
    // One pass of the application's loop; a zero result from RunOnce reads as false.
    return app_.RunOnce() != 0;
}

void CAppLinks::WaitForMessages(uint32_t ms) {
    plat::WaitForMessages(ms);
}

// ---- the main window ------------------------------------------------------------------

uint32_t* CAppLinks::WindowStatus() {
    CVelmorView* v = app_.View();
    // Null until the view exists, so callers must check it before they write through it.
    return v != nullptr ? v->GetStatus() : nullptr;
}

void CAppLinks::ClosePopupMenu() {
    if (CVelmorView* v = app_.View()) v->ClosePopupMenu();
}

bool CAppLinks::PopupVisible() {
    CVelmorView* v = app_.View();
    // The short-circuit order matters: the popup menu is fetched only once the view is known, and
    // IsVisible is asked only when a menu exists.
    return v != nullptr && v->GetPopupMenu() != nullptr && v->GetPopupMenu()->IsVisible();
}

void CAppLinks::ShowPopupMenu() {
    CVelmorView* v = app_.View();
    if (v != nullptr && v->GetPopupMenu() != nullptr) v->GetPopupMenu()->Show(DrawnPicture());
}

plat::MenuId CAppLinks::GetMenu() {
    CVelmorView* v = app_.View();
    return v != nullptr ? v->GetMenu() : plat::MenuId(0);
}

plat::WindowId CAppLinks::MainWindow() {
    CVelmorView* v = app_.View();
    return v != nullptr ? v->GetHandle() : 0;
}

bool CAppLinks::CloseItemNormal() {
    const plat::WindowId window = MainWindow();
    // With no window, or no system menu, the item counts as normal, so only a grayed or disabled
    // Close item gives false.
    if (window == 0) return true;
    plat::MenuId sys = plat::GetSystemMenu(window, false);
    return sys == 0 || (plat::GetMenuState(sys, plat::SC_CLOSE, plat::MF_BYCOMMAND) &
                        (plat::MF_GRAYED | plat::MF_DISABLED)) == 0;
}

void CAppLinks::EnableCloseCommand(bool enabled) {
    const plat::WindowId window = MainWindow();
    if (window == 0) return;
    // MF_BYCOMMAND alone enables the item again, and adding MF_GRAYED greys it. Nothing happens
    // without a window or a system menu.
    if (plat::MenuId sys = plat::GetSystemMenu(window, false))
        plat::EnableMenuItem(sys, plat::SC_CLOSE,
                             plat::MF_BYCOMMAND | (enabled ? 0u : plat::MF_GRAYED));
}

int32_t CAppLinks::CursorY() {
    const plat::WindowId window = MainWindow();
    plat::Point pt;
    // The screen cursor position is converted to the main window's client coordinates. No window
    // or any failed step gives 0, never a partial value.
    if (window == 0 || !plat::GetScreenCursorPos(pt) || !plat::ScreenToClient(window, pt)) return 0;
    return pt.y;
}

int32_t CAppLinks::PictureTop() {
    return DrawnPicture().top;
}

int CAppLinks::ShowMessage(const CStringUTF8& text, uint32_t type) {
    return app_.ShowMessage(text, type);
}

void CAppLinks::ShowVersionDialog() {
    // The dialog is modal over the main window and is skipped when there is none.
    if (const plat::WindowId window = MainWindow()) CVersion().DoModal(window);
}

void CAppLinks::OpenManual() {
    plat::OpenUrl(CVelmorView::GetManualPath().Str());
}

int32_t CAppLinks::TopPage() {
    // Read from the config at each call, with 0 as the default.
    return GetConfigInt("/Config/TopPage", 0);
}

// ---- the document and the screen manager ----------------------------------------------

uint32_t* CAppLinks::RequestWord() {
    // Peek never creates the document, so the word is null before the document exists and after it
    // is deleted.
    CVelmorDoc* doc = CVelmorDoc::Peek();
    return doc != nullptr ? doc->RequestWord() : nullptr;
}

uint32_t CAppLinks::SystemFlags() {
    CVelmorDoc* doc = CVelmorDoc::Peek();
    return doc != nullptr ? doc->SystemFlags() : 0u;
}

uint32_t CAppLinks::LockStatus() {
    uint32_t* lock = CScreenManager::GetInstance()->GetLockStatus();
    // The lock word is returned by value, and is 0 when the screen manager has none.
    return lock != nullptr ? *lock : 0u;
}

// ---- the display-mode handler and the window settings --------------------------------

CDisplay* CAppLinks::Display() {
    return app_.Display();
}

int CAppLinks::DisplayMode() {
    CDisplay* display = app_.Display();
    // Reports the window mode while no display handler exists.
    return display != nullptr ? display->GetMode() : CDisplay::kModeWindow;
}

void CAppLinks::Minimize() {
    if (CDisplay* display = app_.Display()) display->Minimize();
}

void CAppLinks::EnterFullScreen() {
    // This goes through Maximize, not EnterFullScreen, so the handler's guard drops a second
    // maximise or restore request that arrives while the switch runs.
    if (CDisplay* display = app_.Display()) display->Maximize();
}

void CAppLinks::RestoreWindow() {
    // With toWindow true, a call made in full screen ends in the window instead of switching full
    // screen again.
    if (CDisplay* display = app_.Display()) display->Restore(true);
}

void CAppLinks::RunWindowSettings() {
    const plat::WindowId window = MainWindow();
    // The dialog gets this object as its host and runs modally over the main window.
    if (window != 0) CWindowModeDLG(*this).DoModal(window);
}

void CAppLinks::ResizeWindow(int32_t width, int32_t height) {
    // The device and the window are looked up now; ResizeMainWindow still places the window when
    // the device is null.
    ResizeMainWindow(FindDirect3DClass(), app_.Presenter(), MainWindow(), width, height);
}

void CAppLinks::FittedWindowSize(int32_t width, int32_t height, int32_t* fitWidth,
                                 int32_t* fitHeight) {
    FittedClientSize(MainWindow(), width, height, fitWidth, fitHeight);
}

// ---- input ----------------------------------------------------------------------------

void CAppLinks::EnableKeyboard() {
    // Nothing happens while the view object has no keyboard.
    if (IKeyboard* k = GetViewObject()->keyboard) k->Enable();
}

void CAppLinks::ResetWheel() {
    if (IMouse* m = GetViewObject()->mouse) m->SetWheel(0);
}

// ---- the drawing device ---------------------------------------------------------------

void CAppLinks::RedrawAndPresent() {
    ::RedrawAndPresent(FindDirect3DClass(), app_.Presenter());
}

void CAppLinks::ClientResized() {
    // Lets the device pick up the new client size; does nothing without a device.
    if (CDirect3DClass* device = FindDirect3DClass()) device->TrackClientSize();
}

void CAppLinks::CaptureScreen() {
    CDirect3DClass* device = FindDirect3DClass();
    CVelmorDoc* doc = CVelmorDoc::Peek();
    // Both the device and the document's stack layer are needed. The capture goes into the stack
    // layer, which the document creates at 2048 × 2048.
    if (device != nullptr && doc != nullptr && doc->stackLayer)
        device->CaptureScreen(doc->stackLayer.get());
}

void CAppLinks::ReleaseCapturedScreen() {
    CVelmorDoc* doc = CVelmorDoc::Peek();
    // Every row of the stack layer is released, from row 0 to its height.
    if (doc != nullptr && doc->stackLayer)
        ReleaseLayerRows(doc->stackLayer.get(), 0, doc->stackLayer->GetHeight());
}

int32_t CAppLinks::OutputHeight() {
    CDirect3DClass* device = FindDirect3DClass();
    plat::SwapChain* chain = device != nullptr ? device->GetSwapChain() : nullptr;
    // The mouse's output height is the swap chain's back-buffer height, or 0 without a device or a
    // chain.
    return chain != nullptr ? chain->CurrentInfo().bufferHeight : 0;
}

HotSpotViewport CAppLinks::CurrentViewport() {
    CDirect3DClass* device = FindDirect3DClass();
    if (device == nullptr) return {};
    const plat::Point offset = device->GetOutputOffset();
    // The picture's scale and output offset, or a default viewport when there is no device.
    return {device->GetScaleX(), device->GetScaleY(), offset.x, offset.y};
}

// ---- the display-mode handler's host --------------------------------------------------

CDeviceDisplayHost CAppLinks::DisplaySide::Device() {
    // A new host is made for each call, so the device, presenter and window are the current ones
    // even though the handler exists before the device.
    return CDeviceDisplayHost(FindDirect3DClass(), links_.app_.Presenter(), links_.MainWindow());
}

int32_t CAppLinks::DisplaySide::ColorDepth() {
    return Device().ColorDepth();
}

bool CAppLinks::DisplaySide::ToggleFullScreen(bool showWindow) {
    return Device().ToggleFullScreen(showWindow);
}

bool CAppLinks::DisplaySide::IsRealFullScreen() {
    return Device().IsRealFullScreen();
}

void CAppLinks::DisplaySide::RedrawAndPresent() {
    Device().RedrawAndPresent();
}

void CAppLinks::DisplaySide::DisableKeyboard() {
    // Reaches the view object directly, not through links_; nothing happens while it has no
    // keyboard.
    if (IKeyboard* k = GetViewObject()->keyboard) k->Disable();
}

void CAppLinks::DisplaySide::Sleep(uint32_t ms) {
    Device().Sleep(ms);
}
