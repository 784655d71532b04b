// The program's dialogs: one dialog procedure forwards every message to the
// dialog object, whose OnMessage answers it. The information dialogs (the
// mode-change confirmation with its countdown, the version, the progress bar)
// live here; the window-settings dialog and its pages in window_mode_dialog.h.
#pragma once
#include <cstdint>

#include "app/window.h"
#include "platform/dialog.h"

class CApiDialog : public CWindow {
public:
    explicit CApiDialog(uint32_t templateId) : templateId_(templateId) {}

    // The OK step: ends the dialog with 1.
    virtual void EndModal(intptr_t result);
    // The cancel step: ends the dialog with 0.
    virtual void EndModalWith(intptr_t result);
    virtual intptr_t OnInitDialog();
    // WM_INITDIALOG goes to OnInitDialog; IDOK to EndModal(1); IDCANCEL and
    // SC_CLOSE to EndModalWith(1) (answered 1); anything else 0.
    virtual intptr_t OnMessage(plat::WindowId window, uint32_t message, plat::WParam wParam,
                               plat::LParam lParam);

    // Runs the dialog modally owned by `owner`; EndDialog's result, -1 when
    // the template or the dialog cannot be made.
    intptr_t DoModal(plat::WindowId owner);
    // Makes the dialog modeless inside `parent` at (x, y); false on failure.
    bool CreateModeless(plat::WindowId parent, int32_t x, int32_t y);

    uint32_t TemplateId() const { return templateId_; }

    // The procedure shared by every dialog: the object comes with
    // WM_INITDIALOG and is kept in the window's user data.
    static intptr_t DialogProc(plat::WindowId window, uint32_t message, plat::WParam wParam,
                               plat::LParam lParam);

protected:
    uint32_t templateId_;
};

// Template 115: "画面は正常に表示されていますか？" with a countdown of 15
// seconds; the dialog cancels itself on the sixteenth tick.
class CTimeOut : public CApiDialog {
public:
    static constexpr uint32_t kTimerId = 1;
    CTimeOut() : CApiDialog(115) {}
    intptr_t OnInitDialog() override;
    intptr_t OnMessage(plat::WindowId window, uint32_t message, plat::WParam wParam,
                       plat::LParam lParam) override;
    int32_t Remaining() const { return remaining_; }

private:
    int32_t remaining_ = 15;
};

// Template 120: the program's name and version, and a link to its web page.
class CVersion : public CApiDialog {
public:
    CVersion() : CApiDialog(120) {}
    intptr_t OnInitDialog() override;
    intptr_t OnMessage(plat::WindowId window, uint32_t message, plat::WParam wParam,
                       plat::LParam lParam) override;
};

// Template 131: a progress bar from 0 to 100.
class CProgress : public CApiDialog {
public:
    CProgress() : CApiDialog(131) {}
    intptr_t OnInitDialog() override;
    uint32_t counter = 0;
};
