/*
 * Holds the single screen manager and the objects it owns, and turns the bits of the document's
 * request word into confirmations and settings screens. CreateScreens makes the status words and,
 * through the screen factory, the language table, the message window and the system screens;
 * ReleaseScreens drops them. DispatchSystemRequests picks the highest-priority pending request and
 * runs its handler. Each handler locks its bit in the lock-status word while it runs and unlocks
 * it on every way out, including a thrown document code. A null document or window is swapped for
 * an object whose calls do nothing, so call sites never test for null.
 */
#include "app/screen_manager.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/config.h"
#include "render/sprite_layer.h"
#include "render/user_anime.h"
#include "script/lib/anime_list.h"
#include "script/document_code.h"

namespace {
IScreenFactory* g_screenFactory = nullptr;

// The one instance GetInstance hands out. DeleteInstance deletes it and resets it to null, so the
// next GetInstance makes a new one.
CScreenManager* g_manager = nullptr;

// Depth of the confirmation dialogs over the screens.
constexpr int32_t kConfirmDepth = 200;
// The exit confirmation's dialog number.
constexpr uint32_t kExitDialog = 1;
// Dialogs numbered from here on cannot be switched off in the settings.
constexpr uint32_t kSwitchableDialogs = 9;

struct TitleRow {
    uint32_t dialog;
    const char* script;
    const char* place;
};
constexpr TitleRow kTitleRows[2] = {
    {0, "main.mes", "タイトル"},
    {2, "omake.mes", "シーン回想選択"},
};

// System value of the variable store that a confirmed return to the title resets.
constexpr uint32_t kReturnValue = 2;

// Stand-ins while no document or window is handed over: every operation does
// nothing.
IScreenManagerDocument g_noDocument;
IScreenManagerWindow g_noWindow;

}  // namespace

// doc_ and window_ are never null: they start at the do-nothing objects, and the setters return to
// them whenever they are given null.
CScreenManager::CScreenManager() : doc_(&g_noDocument), window_(&g_noWindow) {}

CScreenManager::~CScreenManager() = default;

void CScreenManager::SetDocument(IScreenManagerDocument* document) {
    doc_ = document != nullptr ? document : &g_noDocument;
}

void CScreenManager::SetWindow(IScreenManagerWindow* window) {
    window_ = window != nullptr ? window : &g_noWindow;
}

CScreenManager* CScreenManager::GetInstance() {
    if (g_manager == nullptr) {
        // nothrow new turns a failed allocation into the CExecException below instead of
        // std::bad_alloc.
        g_manager = new (std::nothrow) CScreenManager();
        if (g_manager == nullptr) throw CExecException("Failed to create the Document Object");
    }
    return g_manager;
}

void CScreenManager::DeleteInstance() {
    // Only screens that went through CreateScreens (created_) are told to release theirs; screens
    // set with SetScreens but never created are not.
    if (g_manager != nullptr && g_manager->created_ != nullptr)
        g_manager->created_->ReleaseScreens();
    delete g_manager;
    g_manager = nullptr;
}

void CScreenManager::CreateScreens() {
    // Each object is made with nothrow new and checked at once, so a failure leaves as a
    // CExecException with its own message. Objects made before it stay until ReleaseScreens or
    // destruction.
    status_.reset(new (std::nothrow) uint32_t(0));
    if (!status_) throw CExecException("Status Object Create Failed");
    lockStatus_.reset(new (std::nothrow) uint32_t(0));
    if (!lockStatus_) throw CExecException("Lock Status Object Create Failed");
    if (g_screenFactory != nullptr) {
        try {
            // A std::bad_alloc from the factory is turned into the same null result as a null
            // return, so both end in the exception below.
            language_ = g_screenFactory->CreateSystemLanguage();
        } catch (const std::bad_alloc&) {
            language_.reset();
        }
        if (!language_) throw CExecException("Sytem Language Object Create Failed");
        try {
            messageWindow_ = g_screenFactory->CreateMessageWindow();
        } catch (const std::bad_alloc&) {
            messageWindow_.reset();
            throw CExecException("Message Frame Object Create Failed");
        }
        // The factory may give no message window at all; only a window it does give must load its
        // parts.
        if (messageWindow_ && !messageWindow_->LoadParts()) {
            messageWindow_.reset();
            throw CExecException("Message Frame Object Create Failed");
        }
        // Screens already given by SetScreens take precedence over the factory's.
        if (screens_ == nullptr) screens_ = g_screenFactory->SystemScreens();
    }
    itemView_.reset(new (std::nothrow) uint32_t(0));
    if (!itemView_) throw CExecException("Item View Object Create Failed");
    try {
        character_ = std::make_unique<USER_ANIME_LAYERS>();
        // A bad_alloc from make_unique or from filling the layers discards the half-made object
        // before the exception.
        CreateDocumentLayer(*character_);
    } catch (const std::bad_alloc&) {
        character_.reset();
        throw CExecException("Character Object Create Failed");
    }
    animeList_ = std::make_unique<CAnimeList>();
    movieVolume_.reset(new (std::nothrow) MOVIE_VOLUME());
    if (!movieVolume_) throw CExecException("Failed to create movie volume object.");
    cgFlags_.reset(new (std::nothrow) CCGFlagTable());
    if (!cgFlags_) throw CExecException("Failed to create CGFlag object.");
    // The table is read from the archive the document gives; with no document set, DataArchive
    // answers null.
    cgFlags_->LoadCGFlagTable(doc_->DataArchive());
    // notedNoScreens_ limits the note to once per manager, however often CreateScreens runs.
    if (screens_ == nullptr && !notedNoScreens_) {
        notedNoScreens_ = true;
        std::fprintf(stderr,
                     "screen manager: the system screens (settings, sound settings, save, load, "
                     "backlog, confirmations) are not part of this build; their requests end "
                     "at once\n");
    }
    if (screens_ != nullptr) {
        screens_->CreateScreens();
        created_ = screens_;
    }
}

void CScreenManager::SetScreenFactory(IScreenFactory* factory) {
    g_screenFactory = factory;
}

// screens_ is only forgotten here, not released; the long-lived screens are released in
// DeleteInstance through created_. menuCounter_ goes back to 0 for the next CreateScreens.
void CScreenManager::ReleaseScreens() {
    screens_ = nullptr;
    messageWindow_.reset();
    language_.reset();
    lockStatus_.reset();
    status_.reset();
    movieVolume_.reset();
    cgFlags_.reset();
    animeList_.reset();
    character_.reset();
    itemView_.reset();
    menuCounter_ = 0;
}

uint32_t* CScreenManager::Requests() const {
    return doc_->RequestWord();
}

void CScreenManager::ClearRequest(uint32_t bits) {
    if (uint32_t* word = Requests()) *word &= ~bits;
}

bool CScreenManager::TestRequestMask(uint32_t bits) const {
    // Before CreateScreens there is no lock-status word, so nothing counts as locked.
    return lockStatus_ && (*lockStatus_ & bits) != 0;
}

void CScreenManager::Lock(uint32_t bits) {
    if (lockStatus_) *lockStatus_ |= bits;
}

void CScreenManager::Unlock(uint32_t bits) {
    if (lockStatus_) *lockStatus_ &= ~bits;
}

bool CScreenManager::SystemValues() const {
    return doc_->HasSystemValues();
}

uint32_t CScreenManager::Flags() const {
    return SystemValues() ? doc_->GetSystemFlags() : 0;
}

void CScreenManager::SetFlags(uint32_t flags) {
    if (SystemValues()) doc_->SetSystemFlags(flags);
}

void CScreenManager::ClosePopup() {
    window_->ClosePopupMenu();
}

void CScreenManager::EnableClose(bool enabled) {
    window_->EnableCloseCommand(enabled);
}

void CScreenManager::ResetWheel() {
    window_->ResetWheel();
}

void CScreenManager::Redraw() {
    window_->RedrawAndPresent();
}

// Calls nest, and each -1 before a modal run is paired with a +1 after it. A settings screen that
// opens the exit confirmation moves the counter from 0 to -1, then -2, then back up. The settings
// bit stays clear until the counter is at 0 again.
void CScreenManager::SetMenuEnabled(int32_t delta) {
    menuCounter_ += delta;
    if (SystemValues()) {
        uint32_t flags = Flags();
        SetFlags(menuCounter_ < 0 ? flags & ~kSysFlagSettingsEnabled
                                  : flags | kSysFlagSettingsEnabled);
    }
    window_->DrawMenuBar();
}

void CScreenManager::CaptureScreenOnce() {
    if (!status_) return;
    // The capture is taken at most once until ClearCaptured or ReleaseCapture clears
    // kStatusCaptured.
    if ((*status_ & kStatusCaptureWanted) && !(*status_ & kStatusCaptured)) {
        window_->CaptureScreen();
        *status_ |= kStatusCaptured;
    }
}

void CScreenManager::ClearCaptured() {
    if (status_) *status_ &= ~kStatusCaptured;
}

void CScreenManager::ReleaseCapture() {
    if (!status_) return;
    if (*status_ & kStatusCaptured) window_->ReleaseCapturedScreen();
    *status_ &= ~kStatusCaptured;
}

// ---- the dispatcher --------------------------------------------------------------------

void CScreenManager::DispatchSystemRequests() {
    // In priority order.
    static constexpr uint32_t kOrder[] = {kRequestQuit, kRequestTitle, kRequestSettings,
                                          kRequestSoundSettings, kRequestWindowSettings};
    bool heldBack = false;  // a locked request holds back the rest for this call
    // After a request is served the loop starts again, because the modal run may have left new
    // bits. It ends when the window is gone, or when nothing is served and the full-screen menu
    // needs nothing.
    for (;;) {
        uint32_t* window = window_->WindowStatus();
        // The status is read again each round, so a window destroyed while a request ran ends the
        // loop.
        if (window == nullptr || (*window & kWindowDestroyed)) return;
        uint32_t* requests = Requests();
        if ((*window & kWindowActive) && requests != nullptr && !heldBack) {
            uint32_t pending = 0;
            // Takes the first set bit in priority order. With quit and settings both pending, quit
            // is served now and settings on a later round.
            for (uint32_t bit : kOrder) {
                if (*requests & bit) {
                    pending = bit;
                    break;
                }
            }
            if (pending != 0) {
                ClosePopup();
                // A locked request is not served. heldBack then skips every request for the rest
                // of this call, while the full-screen menu is still served.
                if (!TestRequestMask(pending)) {
                    switch (pending) {
                        case kRequestQuit:
                            ConfirmExit();
                            break;
                        case kRequestTitle:
                            ConfirmReturnToTitle(0, 1);
                            break;
                        case kRequestSettings:
                            RunSettings(0);
                            break;
                        case kRequestSoundSettings:
                            RunSettings(1);
                            break;
                        default:
                            RunWindowSettings();
                            break;
                    }
                    continue;
                }
                heldBack = true;
            }
        }
        if (!ServeFullScreenMenu()) return;
    }
}

bool CScreenManager::ServeFullScreenMenu() {
    uint32_t* window = window_->WindowStatus();
    if (window == nullptr || (*window & kWindowDestroyed)) return false;
    // When the window-settings request is locked or popups are not allowed, kWindowOpenPopup stays
    // set and is tried again on a later call.
    if ((*window & kWindowOpenPopup) && !TestRequestMask(kRequestWindowSettings) &&
        SystemValues() && (Flags() & kSysFlagPopupAllowed)) {
        *window &= ~kWindowOpenPopup;
        if (!window_->PopupVisible()) window_->ShowPopupMenu();
        return true;
    }
    if (*window & kWindowClosePopup) {
        ClosePopup();
        *window &= ~kWindowClosePopup;
        return true;
    }
    return false;
}

// ---- confirmations ----------------------------------------------------------------------

bool CScreenManager::Confirm(uint32_t number, const CStringUTF8& failureText) {
    // Dialogs numbered kSwitchableDialogs or higher are always shown. Lower ones answer yes at
    // once when the configuration switches them off.
    if (number < kSwitchableDialogs && !GetConfigDialogEnable(number)) return true;
    int32_t answer = 0;
    // Without screens the dialog counts as not made: the failure text is shown and the answer is
    // yes.
    int32_t made =
        screens_ != nullptr ? screens_->RunConfirmation(number, kConfirmDepth, &answer) : -1;
    if (made < 0) {
        window_->ShowMessage(failureText, 0);
        return true;
    }
    return answer == 0;
}

void CScreenManager::ConfirmExit() {
    // The lock is taken before the request is cleared, so the dispatcher cannot start a second
    // exit confirmation from inside this dialog's modal loop.
    Lock(kRequestQuit);
    ClearRequest(kRequestQuit);
    ClosePopup();
    const bool values = SystemValues();
    // The flags are saved before any change, so the title permission is given back only if it was
    // set before the dialog.
    const uint32_t before = Flags();
    if (values) SetFlags(before & ~kSysFlagTitleAllowed);
    SetMenuEnabled(-1);
    EnableClose(false);

    bool yes = Confirm(kExitDialog, "終了ダイアログの作成に失敗しました。\n強制的に終了します。");

    EnableClose(true);
    if (values && (before & kSysFlagTitleAllowed)) SetFlags(Flags() | kSysFlagTitleAllowed);
    SetMenuEnabled(+1);
    // SetMenuEnabled(+1) sets the settings bit whenever the counter is at 0 or more, so the bit is
    // cleared again if it was clear before the dialog.
    if (values && !(before & kSysFlagSettingsEnabled)) {
        SetFlags(Flags() & ~kSysFlagSettingsEnabled);
        window_->DrawMenuBar();
    }
    ResetWheel();
    Unlock(kRequestQuit);
    if (!yes) return;
    // The persistent state is written before the document code is thrown to end the program.
    doc_->SavePersistentState();
    throw kDocEndProgram;
}

void CScreenManager::ConfirmReturnToTitle(int32_t target, int32_t reload) {
    // Target 1 picks the second row; every other value picks the first.
    const TitleRow& row = kTitleRows[target == 1 ? 1 : 0];
    Lock(kRequestTitle);
    ClearRequest(kRequestTitle);
    ClosePopup();
    const bool values = SystemValues();
    const uint32_t before = Flags();
    SetMenuEnabled(-1);
    if (values) SetFlags(Flags() & ~kSysFlagTitleAllowed);
    EnableClose(false);

    CStringUTF8 failure;
    failure.Format("ダイアログの作成に失敗しました。\n強制的に%sに戻ります。", row.place);
    bool yes = Confirm(row.dialog, failure);

    EnableClose(true);
    // Unlike ConfirmExit, the title permission is set afterwards whether or not it was set before.
    if (values) SetFlags(Flags() | kSysFlagTitleAllowed);
    SetMenuEnabled(+1);
    if (values && !(before & kSysFlagSettingsEnabled)) {
        SetFlags(Flags() & ~kSysFlagSettingsEnabled);
        window_->DrawMenuBar();
    }
    ResetWheel();
    Unlock(kRequestTitle);
    if (!yes) return;
    // With reload 0, a yes throws at once without loading a script.
    if (reload != 0) {
        SetFlags(Flags() | kSysFlagSettingsEnabled);
        doc_->SavePersistentState();
        if (values) doc_->SetSystemValue(kReturnValue, 0);
        doc_->LoadScript(row.script);
    }
    throw kDocBackToTitle;
}

// ---- the settings screens -----------------------------------------------------------------

int32_t CScreenManager::RunPages(int32_t page, bool saveLoadOnly) {
    // Without screens RunPages returns -1, which neither caller acts on.
    if (screens_ == nullptr) return -1;
    for (;;) {
        // Each screen returns the next page, and the loop follows it until a page outside 0 to 4
        // ends it. For example, settings returning 4 opens the backlog, and a backlog returning 5
        // ends the loop with 5, which RunSettings turns into the title confirmation.
        switch (page) {
            case 0:
                // In save-and-load-only mode, only pages 2 and 3 run; reaching any other page
                // returns it at once.
                if (saveLoadOnly) return page;
                page = screens_->RunScreen(0);
                screens_->RefreshMessageWindow();
                break;
            case 1:
                if (saveLoadOnly) return page;
                page = screens_->RunScreen(1);
                break;
            case 2:
            case 3:
                page = screens_->RunScreen(page);
                break;
            case 4:
                if (saveLoadOnly) return page;
                do {
                    page = screens_->RunScreen(4);
                } while (page == 100 || page == 101);
                break;
            default:
                return page;
        }
    }
}

void CScreenManager::RunSettings(int32_t page) {
    CaptureScreenOnce();
    const uint32_t bits = kRequestSettings | kRequestSoundSettings;
    Lock(bits);
    ClearRequest(bits);
    // Hides the message and choice windows for the screens' run; on both ways out, exactly the
    // windows hidden here are shown again.
    const uint32_t hidden = screens_ != nullptr ? screens_->HideWindows() : 0;
    ClosePopup();
    SetMenuEnabled(-1);

    int32_t last;
    try {
        last = RunPages(page, false);
    } catch (tagDOCUMENT_CODE) {
        // A load or a resume from the backlog leaves through here: the same
        // clean-up as after the screens, so that the requests and the menu
        // items work again.
        SetMenuEnabled(+1);
        ResetWheel();
        Unlock(bits);
        if (screens_ != nullptr) screens_->ShowWindows(hidden);
        ClearCaptured();
        throw;
    }

    SetMenuEnabled(+1);
    ResetWheel();
    Unlock(bits);
    // The confirmations run after the unlock, so their own Lock and ClearRequest start clean. A
    // yes throws from here before the windows are shown again.
    if (last == 5) ConfirmReturnToTitle(0, 1);
    if (last == 6) ConfirmExit();
    if (screens_ != nullptr) screens_->ShowWindows(hidden);
    ClearCaptured();
    Redraw();
}

void CScreenManager::OpenSettingsAtTopPage() {
    RunSettings(window_->TopPage());
}

void CScreenManager::RunSaveLoad(int32_t page) {
    const uint32_t bits = kRequestSettings | kRequestSoundSettings;
    Lock(bits);
    ClearRequest(bits);
    ClosePopup();
    SetMenuEnabled(-1);
    try {
        // Any page but 2 or 3 becomes -1, which RunPages returns at once without running a screen.
        RunPages(page == 2 || page == 3 ? page : -1, true);
    } catch (tagDOCUMENT_CODE) {
        SetMenuEnabled(+1);
        Unlock(bits);
        ResetWheel();
        ClearCaptured();
        throw;
    }
    SetMenuEnabled(+1);
    Unlock(bits);
    ResetWheel();
    Redraw();
}

bool CScreenManager::QuickSave() {
    return screens_ != nullptr && screens_->QuickSave();
}

void CScreenManager::QuickLoad() {
    if (screens_ != nullptr) screens_->QuickLoad();
}

void CScreenManager::LoadRecordedSlot() {
    if (screens_ != nullptr) screens_->LoadRecordedSlot();
}

void CScreenManager::RunWindowSettings() {
    ClosePopup();
    Lock(kRequestWindowSettings);
    ClearRequest(kRequestWindowSettings);
    // Every exception, not only a document code, resets the wheel and unlocks before it passes on.
    try {
        window_->RunWindowSettings();
    } catch (...) {
        ResetWheel();
        Unlock(kRequestWindowSettings);
        throw;
    }
    ResetWheel();
    Unlock(kRequestWindowSettings);
}

void CScreenManager::AddActiveScreen(ISelect* screen) {
    // A screen already listed keeps its single entry at its first place.
    if (std::find(activeScreens_.begin(), activeScreens_.end(), screen) == activeScreens_.end())
        activeScreens_.push_back(screen);
}

void CScreenManager::RemoveActiveScreen(ISelect* screen) {
    auto it = std::find(activeScreens_.begin(), activeScreens_.end(), screen);
    if (it != activeScreens_.end()) activeScreens_.erase(it);
}
