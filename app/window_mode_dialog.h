// The window-settings dialog (template 111) with its two tab pages: the
// full-screen settings (113) with the test switch and its countdown, and the
// window size (114) with its trackbar.
#pragma once
#include <cstdint>

#include "app/api_dialog.h"
#include "core/string.h"
#include "platform/messages.h"

class CDisplay;

// What the dialogs ask of the program around them. Each answer has a default
// for dialogs without it (the operation does nothing).
class IWindowDialogHost {
public:
    virtual ~IWindowDialogHost() = default;
    // The display-mode handler; null without one.
    virtual CDisplay* Display() { return nullptr; }
    virtual plat::WindowId MainWindow() { return 0; }
    virtual int ShowMessage(const CStringUTF8& /*text*/, uint32_t /*type*/) { return 0; }
    // Gives the main window a client area of width × height (the largest of
    // its shape that fits when it does not), centred in the work area of
    // the screen that holds it, then rebuilds the device's targets and
    // redraws.
    virtual void ResizeWindow(int32_t /*width*/, int32_t /*height*/) {}
    // The client size ResizeWindow gives the main window for width × height
    // (the size asked without a screen to fit).
    virtual void FittedWindowSize(int32_t width, int32_t height, int32_t* fitWidth,
                                  int32_t* fitHeight) {
        *fitWidth = width;
        *fitHeight = height;
    }
    // The countdown after a test switch, modal: CTimeOut owned by the main
    // window.
    virtual void RunTimeOut();
};

// The window size for a scale of the original size: width = original width
// × scale (truncated), height = original height ÷ original width × width
// (truncated).
void ScaledWindowSize(int32_t originalWidth, int32_t originalHeight, double scale, int32_t* width,
                      int32_t* height);
// The report of a full-screen setting change ("■切り替え方法 ..."に設定しました。").
CStringUTF8 FullScreenReport(int32_t changeMode, int32_t drawMode, int32_t width, int32_t height);

// Page 113.
class CFullScreenDLG : public CApiDialog {
public:
    explicit CFullScreenDLG(IWindowDialogHost* host) : CApiDialog(113), host_(host) {}
    intptr_t OnInitDialog() override;
    intptr_t OnMessage(plat::WindowId window, uint32_t message, plat::WParam wParam,
                       plat::LParam lParam) override;
    // Defaults: change mode 0, draw mode 1, full-screen size = the original
    // size (written at once); the radios follow.
    void Defaults();
    // The dialog's OK: writes the edited modes and, when something changed
    // or the change mode is 1, switches again and reports.
    void Apply();
    // The dialog's Cancel: the values of the opening written back.
    void Cancel();
    // The test button: switches with the edited settings, runs the countdown,
    // then goes back to the settings and the mode of the opening.
    void Test();

    int32_t changeMode = 0, drawMode = 1, fullWidth = 0, fullHeight = 0;
    int32_t openChangeMode = 0, openDrawMode = 1, openFullWidth = 0, openFullHeight = 0;

private:
    void CheckRadios();
    bool InFullScreen() const;
    IWindowDialogHost* host_;
};

// Page 114.
class CWindowSizeDLG : public CApiDialog {
public:
    static constexpr uint32_t kTrackbar = 1015;
    explicit CWindowSizeDLG(IWindowDialogHost* host) : CApiDialog(114), host_(host) {}
    intptr_t OnInitDialog() override;
    intptr_t OnMessage(plat::WindowId window, uint32_t message, plat::WParam wParam,
                       plat::LParam lParam) override;
    // Sizes the window for a scale of the original size and writes the size.
    void ApplyScale(double scale);
    // The trackbar at the window width in per cent of the original width.
    void SyncTrackbar();
    void Ok();
    // The size of the opening written back and, in a window, applied again.
    void Cancel();

    int32_t width = 0, height = 0;
    int32_t openWidth = 0, openHeight = 0;

private:
    void ApplySize(int32_t w, int32_t h);
    // Text 1019: the client size the window gets for the edited size (the
    // largest of its shape that fits the screen when it is larger).
    void ShowSize();
    IWindowDialogHost* host_;
};

// Template 111: the tab host.
class CWindowModeDLG : public CApiDialog {
public:
    static constexpr uint32_t kTab = 1001;
    // The system language table's text that titles the dialog.
    static constexpr int32_t kTitleTextId = 25;
    explicit CWindowModeDLG(IWindowDialogHost& host)
        : CApiDialog(111), host_(host), fullPage_(&host), sizePage_(&host) {}
    intptr_t OnInitDialog() override;
    intptr_t OnMessage(plat::WindowId window, uint32_t message, plat::WParam wParam,
                       plat::LParam lParam) override;
    void EndModal(intptr_t result) override;
    void EndModalWith(intptr_t result) override;

    CFullScreenDLG& FullScreenPage() { return fullPage_; }
    CWindowSizeDLG& WindowSizePage() { return sizePage_; }
    int32_t CurrentPage() const { return current_; }

private:
    void ShowPage(int32_t page);
    IWindowDialogHost& host_;
    CFullScreenDLG fullPage_;
    CWindowSizeDLG sizePage_;
    int32_t current_ = -1;
};
