/*
 * Runs the window-settings dialog: a tab host that creates two modeless pages at the same offset
 * and shows one at a time, a full-screen page and a window-size page. Each page copies the stored
 * settings into its members on WM_INITDIALOG and keeps that opening copy. Full-screen clicks
 * change only the members until OK, Test or Cancel, while the size page stores and applies each
 * new size at once. OK (EndModal) calls the full page's Apply and then the size page's Ok; Cancel
 * (EndModalWith) has each page write its opening values back. The pages reach the display, main
 * window and messages only through IWindowDialogHost, and skip those steps when the host pointer
 * is null.
 */
#include "app/window_mode_dialog.h"

#include <algorithm>

#include "app/display.h"
#include "app/screen_manager.h"
#include "core/config.h"
#include "platform/window.h"

namespace {

// The defaults button is handled both by the size page and by the tab host.
constexpr uint32_t kDefaultsButton = 1011;
constexpr uint32_t kTestButton = 1010;
// The index of a radio in its array is the mode value it stands for, so the order of ids must
// match the modes.
constexpr uint32_t kChangeRadios[2] = {1004, 1005};
constexpr uint32_t kDrawRadios[5] = {1003, 1007, 1008, 1009, 1012};
constexpr uint32_t kSizeText = 1019;
// Where the pages stand in the tab host's client area.
constexpr int32_t kPageX = 16, kPageY = 40;

// Both pages measure against this original size, so the trackbar percent and the defaults agree.
std::pair<int, int> Original() {
    return GetScreenOriginalSize(true);
}

}  // namespace

// Example: 1920 × 1080 at scale 0.75 gives width 1440 and height 1080 / 1920 × 1440 = 810; the
// height follows the truncated width, not the scale. An original width of zero or less gives
// height 0 instead of dividing by zero.
void ScaledWindowSize(int32_t originalWidth, int32_t originalHeight, double scale, int32_t* width,
                      int32_t* height) {
    *width = static_cast<int32_t>(originalWidth * scale);
    *height =
        originalWidth > 0
            ? static_cast<int32_t>(static_cast<double>(originalHeight) / originalWidth * *width)
            : 0;
}

CStringUTF8 FullScreenReport(int32_t changeMode, int32_t drawMode, int32_t width, int32_t height) {
    // One line per draw mode, indexed like kDrawRadios.
    static const char* const kDrawLines[5] = {
        "「ディスプレイ解像度に合わせて拡大縮小しないで表示。」\r\n",
        "「ディスプレイ解像度に合わせて表示。（相対縦横比を維持）」\r\n",
        "「ディスプレイ解像度の横幅に合わせて表示。（相対縦横比を維持）」\r\n",
        "「ディスプレイ解像度の縦幅に合わせて表示。（相対縦横比を維持）」\r\n",
        "「ディスプレイ解像度と同じ大きさで表示。（相対縦横比を無視）」\r\n",
    };
    CStringUTF8 text;
    // Change mode 1 reports the video mode with the full-screen width and height; any other value
    // reports the other switching method with no size.
    if (changeMode == 1) {
        text.Format(
            "■切り替え方法\r\n「フルスクリーン」\r\n■ビデオモード\r\n「%4u × %4u 32 bit（ True "
            "Color ）」\r\n",
            static_cast<unsigned>(width), static_cast<unsigned>(height));
    } else {
        text = "■切り替え方法\r\n「仮想フルスクリーン」\r\n";
    }
    text += "■表示方法\r\n";
    // A draw mode outside 0–4 adds no line, so the report goes straight to the closing phrase.
    if (drawMode >= 0 && drawMode < 5) text += kDrawLines[drawMode];
    text += "に設定しました。";
    return text;
}

// The countdown is modal over the main window, so Test blocks here until it ends.
void IWindowDialogHost::RunTimeOut() {
    CTimeOut().DoModal(MainWindow());
}

// ---- the full-screen page -------------------------------------------------------------------

bool CFullScreenDLG::InFullScreen() const {
    // False with no host or no display handler, so callers skip their restore and maximize steps.
    return host_ != nullptr && host_->Display() != nullptr &&
           host_->Display()->GetMode() == CDisplay::kModeFullScreen;
}

// Change mode 1 checks the second radio, any other value the first; a draw mode outside 0–4 leaves
// all five draw radios unchecked.
void CFullScreenDLG::CheckRadios() {
    plat::CheckRadioButton(handle_, kChangeRadios[0], kChangeRadios[1],
                           kChangeRadios[changeMode == 1 ? 1 : 0]);
    for (int i = 0; i < 5; ++i) plat::CheckDlgButton(handle_, kDrawRadios[i], drawMode == i);
}

intptr_t CFullScreenDLG::OnInitDialog() {
    // The open* copies are what Cancel and Test write back.
    openChangeMode = changeMode = GetScreenChangeMode();
    openDrawMode = drawMode = GetScreenFullDrawMode();
    const auto full = GetScreenFullSize();
    openFullWidth = fullWidth = full.first;
    openFullHeight = fullHeight = full.second;
    CheckRadios();
    return 1;
}

// Only the full-screen size is written to the settings here; the two modes stay in the members
// until Apply or Test.
void CFullScreenDLG::Defaults() {
    changeMode = 0;
    drawMode = 1;
    const auto original = Original();
    fullWidth = original.first;
    fullHeight = original.second;
    SetScreenFullSize(fullWidth, fullHeight);
    CheckRadios();
}

void CFullScreenDLG::Apply() {
    SetScreenChangeMode(changeMode);
    SetScreenFullDrawMode(drawMode);
    const bool same = changeMode == openChangeMode && drawMode == openDrawMode &&
                      fullWidth == openFullWidth && fullHeight == openFullHeight;
    // Nothing changed and change mode 0: no switch and no report. Otherwise a display in full
    // screen is restored and maximized again, and the report is shown.
    if (same && changeMode == 0) return;
    if (InFullScreen()) {
        host_->Display()->Restore(true);
        host_->Display()->Maximize();
    }
    if (host_ != nullptr)
        host_->ShowMessage(FullScreenReport(changeMode, drawMode, fullWidth, fullHeight), 0);
}

void CFullScreenDLG::Cancel() {
    SetScreenFullSize(openFullWidth, openFullHeight);
    SetScreenChangeMode(openChangeMode);
    SetScreenFullDrawMode(openDrawMode);
}

void CFullScreenDLG::Test() {
    SetScreenChangeMode(changeMode);
    SetScreenFullDrawMode(drawMode);
    // The host window is hidden for the test and shown again at the end.
    const plat::WindowId host = plat::GetParent(handle_);
    if (host != 0) plat::ShowWindow(host, plat::SW_HIDE);
    CDisplay* display = host_ != nullptr ? host_->Display() : nullptr;
    const bool wasFull = InFullScreen();
    if (display != nullptr) {
        // The edited modes were written before this switch.
        if (wasFull) display->Restore(true);
        display->Maximize();
    }
    if (host_ != nullptr) {
        host_->RunTimeOut();
    } else {
        CTimeOut().DoModal(0);
    }
    // The opening settings are written back before the display is restored and, only if it was
    // full-screen, maximized again.
    SetScreenFullSize(openFullWidth, openFullHeight);
    SetScreenChangeMode(openChangeMode);
    SetScreenFullDrawMode(openDrawMode);
    if (display != nullptr) {
        display->Restore(true);
        if (wasFull) display->Maximize();
    }
    if (host != 0) plat::ShowWindow(host, plat::SW_SHOW);
}

intptr_t CFullScreenDLG::OnMessage(plat::WindowId window, uint32_t message, plat::WParam wParam,
                                   plat::LParam lParam) {
    // Radio clicks only record the mode; nothing is written until Apply or Test.
    if (message == plat::WM_COMMAND) {
        const uint32_t id = plat::LoWord(wParam);
        for (int i = 0; i < 2; ++i) {
            if (id == kChangeRadios[i]) {
                changeMode = i;
                return 1;
            }
        }
        for (int i = 0; i < 5; ++i) {
            if (id == kDrawRadios[i]) {
                drawMode = i;
                return 1;
            }
        }
        if (id == kTestButton) {
            Test();
            return 1;
        }
        if (id == kDefaultsButton) {
            Defaults();
            return 1;
        }
    }
    // A page neither ends nor closes by itself.
    if (message == plat::WM_INITDIALOG) return OnInitDialog();
    (void)window, (void)lParam;
    return 0;
}

// ---- the window-size page ------------------------------------------------------------------

intptr_t CWindowSizeDLG::OnInitDialog() {
    const auto size = GetScreenWindowSize();
    openWidth = width = size.first;
    openHeight = height = size.second;
    // Range 50–200, read as per cent of the original width, so the scale spans 0.5 to 2.0.
    plat::SendDlgItemMessage(handle_, kTrackbar, plat::TBM_SETRANGE, 1, plat::MakeLParam(50, 200));
    SyncTrackbar();
    ShowSize();
    return 1;
}

void CWindowSizeDLG::ShowSize() {
    int32_t w = width, h = height;
    // Without a host the edited size is shown unchanged.
    if (host_ != nullptr) host_->FittedWindowSize(width, height, &w, &h);
    CStringUTF8 text;
    text.Format("%d x %d", w, h);
    plat::SetDlgItemText(handle_, kSizeText, text.Str());
}

void CWindowSizeDLG::SyncTrackbar() {
    const auto original = Original();
    // Example: width 1280 against an original 1920 gives 66 (truncated); without an original width
    // the trackbar sits at 100.
    const int32_t percent =
        original.first > 0 ? static_cast<int32_t>(static_cast<double>(width) / original.first * 100)
                           : 100;
    plat::SendDlgItemMessage(handle_, kTrackbar, plat::TBM_SETPOS, 1, percent);
}

// The size is shown, stored, then applied to the window through the host.
void CWindowSizeDLG::ApplySize(int32_t w, int32_t h) {
    width = w;
    height = h;
    ShowSize();
    SetScreenWindowSize(width, height);
    if (host_ != nullptr) host_->ResizeWindow(width, height);
}

void CWindowSizeDLG::ApplyScale(double scale) {
    const auto original = Original();
    int32_t w = 0, h = 0;
    ScaledWindowSize(original.first, original.second, scale, &w, &h);
    ApplySize(w, h);
}

// ApplySize has already stored each new size; this writes the current one once more.
void CWindowSizeDLG::Ok() {
    SetScreenWindowSize(width, height);
}

void CWindowSizeDLG::Cancel() {
    // The stored size of the opening comes back exactly; it is not rebuilt
    // from a percentage.
    SetScreenWindowSize(openWidth, openHeight);
    // In full screen the window is not resized back, only the stored size is restored; a window
    // already at the opening size is left alone.
    const bool full = host_ != nullptr && host_->Display() != nullptr &&
                      host_->Display()->GetMode() == CDisplay::kModeFullScreen;
    if (!full && (width != openWidth || height != openHeight)) ApplySize(openWidth, openHeight);
    width = openWidth;
    height = openHeight;
}

intptr_t CWindowSizeDLG::OnMessage(plat::WindowId, uint32_t message, plat::WParam wParam,
                                   plat::LParam lParam) {
    switch (message) {
        case plat::WM_INITDIALOG:
            return OnInitDialog();
        case plat::WM_HSCROLL:
            // Only the trackbar's scroll is handled; its position in per cent becomes the scale,
            // e.g. 75 gives 0.75.
            if (static_cast<uint32_t>(lParam) == kTrackbar) {
                const auto pos =
                    plat::SendDlgItemMessage(handle_, kTrackbar, plat::TBM_GETPOS, 0, 0);
                ApplyScale(static_cast<double>(pos) / 100.0);
                return 1;
            }
            return 0;
        case plat::WM_COMMAND:
            // ApplyScale does not move the trackbar, so it is synced after resetting to the
            // original size.
            if (plat::LoWord(wParam) == kDefaultsButton) {
                ApplyScale(1.0);
                SyncTrackbar();
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}

// ---- the tab host --------------------------------------------------------------------------

intptr_t CWindowModeDLG::OnInitDialog() {
    // The title is text 25 of the system language table when it has one.
    CStringUTF8 title = "ウィンドウ設定";
    // A missing language table or an empty text keeps the built-in title.
    if (ISystemLanguage* language = CScreenManager::GetInstance()->GetLanguage()) {
        const CStringUTF8 text = language->GetText(kTitleTextId);
        if (!text.IsEmpty()) title = text;
    }
    plat::SetWindowText(handle_, title.Str());
    plat::SendDlgItemMessage(handle_, kTab, plat::TCM_INSERTITEM, 0,
                             reinterpret_cast<plat::LParam>("フルスクリーンモード設定"));
    plat::SendDlgItemMessage(handle_, kTab, plat::TCM_INSERTITEM, 1,
                             reinterpret_cast<plat::LParam>("ウィンドウ設定"));
    // Both pages sit at the same offset; ShowPage decides which one is visible.
    fullPage_.CreateModeless(handle_, kPageX, kPageY);
    sizePage_.CreateModeless(handle_, kPageX, kPageY);
    plat::SendDlgItemMessage(handle_, kTab, plat::TCM_SETCURSEL, 0, 0);
    ShowPage(0);
    return 1;
}

// Hides the current page and shows the new one without activating it; an index outside 0–1 is
// still recorded but shows nothing.
void CWindowModeDLG::ShowPage(int32_t page) {
    CApiDialog* pages[2] = {&fullPage_, &sizePage_};
    if (current_ >= 0 && current_ < 2 && pages[current_]->GetHandle() != 0)
        plat::ShowWindow(pages[current_]->GetHandle(), plat::SW_HIDE);
    current_ = page;
    if (page >= 0 && page < 2 && pages[page]->GetHandle() != 0)
        plat::ShowWindow(pages[page]->GetHandle(), plat::SW_SHOWNA);
}

// OK: the full-screen page applies (and may switch and report) before the size is stored; the
// dialog ends with 1.
void CWindowModeDLG::EndModal(intptr_t) {
    fullPage_.Apply();
    sizePage_.Ok();
    plat::EndDialog(handle_, 1);
}

// Cancel: each page writes its opening values back; the dialog ends with 0.
void CWindowModeDLG::EndModalWith(intptr_t) {
    fullPage_.Cancel();
    sizePage_.Cancel();
    plat::EndDialog(handle_, 0);
}

intptr_t CWindowModeDLG::OnMessage(plat::WindowId window, uint32_t message, plat::WParam wParam,
                                   plat::LParam lParam) {
    if (message == plat::WM_NOTIFY) {
        const auto* header = reinterpret_cast<const plat::NmHdr*>(lParam);
        if (header != nullptr && header->idFrom == kTab && header->code == plat::TCN_SELCHANGE) {
            ShowPage(static_cast<int32_t>(
                plat::SendDlgItemMessage(handle_, kTab, plat::TCM_GETCURSEL, 0, 0)));
            return 1;
        }
        return 0;
    }
    if (message == plat::WM_COMMAND && plat::LoWord(wParam) == kDefaultsButton) {
        // The defaults are applied with the display out of full screen, then it is maximized again
        // only if it was full-screen before.
        CDisplay* display = host_.Display();
        const bool wasFull = display && display->GetMode() == CDisplay::kModeFullScreen;
        if (wasFull) display->Restore(true);
        fullPage_.Defaults();
        sizePage_.ApplyScale(1.0);
        sizePage_.SyncTrackbar();
        if (wasFull) display->Maximize();
        return 1;
    }
    return CApiDialog::OnMessage(window, message, wParam, lParam);
}
