/*
 * Implements the shared dialog base and three dialogs built on it: a countdown confirmation, a
 * version box and a progress bar. DialogProc is the one procedure given to the platform; it binds
 * the window to its dialog object at WM_INITDIALOG and forwards every later message to the
 * object's virtual OnMessage. Subclasses handle their own messages and pass the rest to
 * CApiDialog::OnMessage, which maps OK, Cancel and the close command to the two end steps. DoModal
 * and CreateModeless pass `this` as the creation parameter that DialogProc unpacks.
 */
#include "app/api_dialog.h"

#include <cstdio>

#include "app/version.h"
#include "core/string.h"
#include "platform/shell.h"
#include "resources/dialogs.h"
#include "resources/string_table.h"

// The argument is not used: the dialog's result is always 1.
void CApiDialog::EndModal(intptr_t) {
    plat::EndDialog(handle_, 1);
}

// The argument is not used: the dialog's result is always 0.
void CApiDialog::EndModalWith(intptr_t) {
    plat::EndDialog(handle_, 0);
}

intptr_t CApiDialog::OnInitDialog() {
    return 1;
}

intptr_t CApiDialog::OnMessage(plat::WindowId, uint32_t message, plat::WParam wParam,
                               plat::LParam) {
    switch (message) {
        case plat::WM_INITDIALOG:
            return OnInitDialog();
        case plat::WM_COMMAND:
            if (plat::LoWord(wParam) == plat::IDOK) {
                EndModal(1);
                return 1;
            }
            if (plat::LoWord(wParam) == plat::IDCANCEL) {
                EndModalWith(1);
                return 1;
            }
            return 0;
        case plat::WM_SYSCOMMAND:
            // The low four bits of a system command's wParam are used by the platform, so they are
            // masked off before the comparison.
            if ((wParam & 0xFFF0) == plat::SC_CLOSE) {
                EndModalWith(1);
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}

intptr_t CApiDialog::DialogProc(plat::WindowId window, uint32_t message, plat::WParam wParam,
                                plat::LParam lParam) {
    // The object pointer is stored before anything is forwarded, so that WM_INITDIALOG itself
    // reaches OnInitDialog. Messages that arrive earlier find no user data and get 0.
    if (message == plat::WM_INITDIALOG) {
        auto* self = reinterpret_cast<CApiDialog*>(lParam);
        plat::SetWindowLongPtr(window, plat::GWLP_USERDATA, lParam);
        if (self != nullptr) self->SetHandle(window);
    }
    auto* self = reinterpret_cast<CApiDialog*>(plat::GetWindowLongPtr(window, plat::GWLP_USERDATA));
    if (self == nullptr) return 0;
    // The link is cleared at the window's last message, so no later message reaches an object
    // whose window is gone.
    if (message == plat::WM_NCDESTROY) {
        plat::SetWindowLongPtr(window, plat::GWLP_USERDATA, 0);
        self->SetHandle(0);
        return 0;
    }
    return self->OnMessage(window, message, wParam, lParam);
}

intptr_t CApiDialog::DoModal(plat::WindowId owner) {
    const plat::DialogTemplate* tpl = resources::FindDialogTemplate(templateId_);
    // -1 is also what DialogBoxParam reports when it cannot make the dialog, so callers see one
    // failure value.
    if (tpl == nullptr) return -1;
    return plat::DialogBoxParam(*tpl, owner, &CApiDialog::DialogProc,
                                reinterpret_cast<plat::LParam>(this));
}

bool CApiDialog::CreateModeless(plat::WindowId parent, int32_t x, int32_t y) {
    const plat::DialogTemplate* tpl = resources::FindDialogTemplate(templateId_);
    if (tpl == nullptr) return false;
    return plat::CreateDialogParam(*tpl, parent, x, y, &CApiDialog::DialogProc,
                                   reinterpret_cast<plat::LParam>(this)) != 0;
}

// ---- the countdown -----------------------------------------------------------------------

intptr_t CTimeOut::OnInitDialog() {
    // The timer only starts once the window is shown. Ticks 1 to 15 display 15 down to 1, and tick
    // 16 finds 0 and cancels.
    remaining_ = 15;
    plat::SetDlgItemText(handle_, 1059,
                         "画面は正常に表示されていますか？\n"
                         "問題なく表示されましたら、決定ボタンをクリックして下さい。");
    plat::SetDlgItemText(handle_, plat::IDOK, "OK");
    plat::SetDlgItemText(handle_, plat::IDCANCEL, "Cancel");
    plat::SetDlgItemText(handle_, 1019, "15秒後に自動的に元に戻ります。");
    return 1;
}

intptr_t CTimeOut::OnMessage(plat::WindowId window, uint32_t message, plat::WParam wParam,
                             plat::LParam lParam) {
    if (message == plat::WM_SHOWWINDOW && wParam != 0) {
        plat::SetTimer(window, kTimerId, 1000);
        return 0;
    }
    if (message == plat::WM_TIMER && wParam == kTimerId) {
        // The first tick shows 15 again, the same value set at init, before counting down.
        if (remaining_ != 0) {
            CStringUTF8 text;
            text.Format("%d秒後に自動的に元に戻ります。", remaining_);
            plat::SetDlgItemText(window, 1019, text.Str());
            --remaining_;
        } else {
            plat::KillTimer(window, kTimerId);
            EndModalWith(1);
        }
        return 1;
    }
    return CApiDialog::OnMessage(window, message, wParam, lParam);
}

// ---- version -------------------------------------------------------------------------------

intptr_t CVersion::OnInitDialog() {
    plat::SetWindowText(handle_, "バージョン情報");
    plat::SetDlgItemText(handle_, 1039, "タヴロセルリメイク");
    // The program's version has up to four numbers; missing ones are 0.
    int v[4] = {0, 0, 0, 0};
    // The result of sscanf is ignored: fields it cannot parse keep their 0, so a non-numeric
    // version shows 0.0.0.0.
    std::sscanf(kProgramVersion, "%d.%d.%d.%d", &v[0], &v[1], &v[2], &v[3]);
    CStringUTF8 text;
    text.Format("%d.%d.%d.%d", v[0], v[1], v[2], v[3]);
    plat::SetDlgItemText(handle_, 1040, text.Str());
    return 1;
}

intptr_t CVersion::OnMessage(plat::WindowId window, uint32_t message, plat::WParam wParam,
                             plat::LParam lParam) {
    if (message == plat::WM_COMMAND && plat::LoWord(wParam) == 1030) {
        // The web page of string-table entry 103, when the program has one.
        if (const char* page = resources::FindString(103)) plat::OpenUrl(page);
        // The click is answered as handled even when no page is found.
        return 1;
    }
    return CApiDialog::OnMessage(window, message, wParam, lParam);
}

// ---- progress ------------------------------------------------------------------------------

intptr_t CProgress::OnInitDialog() {
    // MakeLParam packs the minimum (0) in the low word and the maximum (100) in the high word.
    plat::SendDlgItemMessage(handle_, 1027, plat::PBM_SETRANGE, 0, plat::MakeLParam(0, 100));
    plat::SendDlgItemMessage(handle_, 1027, plat::PBM_SETPOS, 0, 0);
    counter = 0;
    return 1;
}
