/*
 * Owns the long-lived system screens and routes the screen manager's requests to them.
 * CreateScreens builds the save, load, backlog, settings and sound screens and the choice window,
 * throwing on the first failure, and ReleaseScreens drops them again. RunScreen dispatches a page
 * number to its screen, marking a settings page as open while it runs so KeepOpenSettings can
 * write it. HideWindows returns a bitmask that ShowWindows takes back. Calls that need a screen do
 * nothing, or return false, until CreateScreens has made it.
 */
#include "screens/system_screens.h"

#include <cstdio>

#include "screens/backlog_screen.h"
#include "screens/load_dialog.h"
#include "screens/save_dialog.h"
#include "screens/title.h"
#include "ui/dialog.h"
#include "ui/normal_select.h"

CSystemScreens::CSystemScreens() = default;
CSystemScreens::~CSystemScreens() = default;

void CSystemScreens::CreateScreens() {
    // A throw partway leaves the screens made before it in their members, so ReleaseScreens or the
    // destructor frees them.
    save_ = MakeSystemScreen<CSaveDialog>("Save Object Create Failed");
    load_ = MakeSystemScreen<CLoadDialog>("Load Object Create Failed");
    backlog_ = MakeSystemScreen<CBacklogScreen>("Log Object Create Failed");
    config_ = MakeSystemScreen<CConfig>("Config Object Create Failed");
    soundConfig_ = MakeSystemScreen<CSoundConfig>("Sound Config Object Create Failed");
    auto choice = std::make_unique<CNormalSelect>();
    if (choice->LoadParts() == 0) throw CExecException("Select Object Create Failed");
    // The choice window is stored only after its parts load, so choice_ is never left holding a
    // half-made window.
    choice_ = std::move(choice);
}

void CSystemScreens::ReleaseScreens() {
    // Frees in reverse order of creation, after dropping the prefetched title picture.
    titleParts_.Drop();
    choice_.reset();
    soundConfig_.reset();
    config_.reset();
    backlog_.reset();
    load_.reset();
    save_.reset();
}

int32_t CSystemScreens::RunScreen(int32_t page) {
    if (page == ISystemParts::kScreenBacklog && backlog_) {
        // Run again from where it was while it asks to be run again.
        const bool again = lastBacklogResult_ == 100 || lastBacklogResult_ == 101;
        SCRIPT_VALUE value;
        // Cleared before the run, so a code thrown out of RunModal leaves -1 and the next open
        // starts at scroll 0. After a result of 100 or 101, the next open resumes at
        // backlog_->scroll.
        lastBacklogResult_ = -1;
        backlog_->RunModal(value, again ? backlog_->scroll : 0);
        lastBacklogResult_ = value.integer;
        return value.integer;
    }
    SCRIPT_VALUE result;
    // The page open meanwhile, for KeepOpenSettings; its end, thrown codes
    // included, closes it.
    struct OpenPage {
        CSystemScreens& screens;
        OpenPage(CSystemScreens& s, CONFIG_STATE* state, ISelect* screen) : screens(s) {
            screens.openSettings_ = state;
            screens.openSettingsScreen_ = screen;
        }
        ~OpenPage() {
            screens.openSettings_ = nullptr;
            screens.openSettingsScreen_ = nullptr;
        }
    };
    if (page == ISystemParts::kScreenSettings && config_) {
        OpenPage open(*this, config_.get(), config_.get());
        return config_->Run(result).integer;
    }
    if (page == ISystemParts::kScreenSound && soundConfig_) {
        OpenPage open(*this, soundConfig_.get(), soundConfig_.get());
        return soundConfig_->Run(result).integer;
    }
    // Only pages 2 and 3 reach a save or load screen here. Any other page, including a settings,
    // sound or backlog page whose screen is not made, gets -1.
    ISaveLoad* screen = page == 2   ? static_cast<ISaveLoad*>(save_.get())
                        : page == 3 ? static_cast<ISaveLoad*>(load_.get())
                                    : nullptr;
    if (screen == nullptr) {
        std::fprintf(stderr, "system screens: screen %d is not part of this build\n", page);
        return -1;
    }
    return screen->Run(result).integer;
}

void CSystemScreens::KeepOpenSettings() {
    // Not left by its own buttons (they write as they leave).
    if (openSettings_ != nullptr && openSettingsScreen_->running != 0)
        WriteAllConfig(*openSettings_);
}

void CSystemScreens::RefreshMessageWindow() {
    if (IScreenMessageWindow* window = CScreenManager::GetInstance()->GetMessageWindow())
        window->ApplyWindowColor();
}

int32_t CSystemScreens::RunConfirmation(uint32_t number, int32_t depth, int32_t* answer) {
    CDialog dialog;
    // A negative result gives -1 and leaves *answer untouched. A result of 1 runs the dialog. Any
    // other result, such as 0, reports 1 with the answer 0 without showing anything.
    const int32_t made = dialog.Create(static_cast<int32_t>(number), depth);
    if (made < 0) return -1;
    int32_t value = 0;
    if (made == 1) {
        SCRIPT_VALUE result;
        value = dialog.Run(result).integer;
    }
    if (answer != nullptr) *answer = value;
    return 1;
}

bool CSystemScreens::RunTitle(int32_t startMode, SCRIPT_VALUE& result) {
    // The title is made for this call alone and its sprites are freed on return. The result is
    // true in every case.
    CTitle title;
    title.hotSpots = CTitle::MakeHotSpots();
    if (title.Create(&titleParts_) != 1) {
        result = SCRIPT_VALUE(1);
        return true;
    }
    title.Run(result, startMode);
    return true;
}

void CSystemScreens::PrepareTitle() {
    CTitle::PrepareParts(titleParts_);
}

bool CSystemScreens::AutoSave() {
    // False when the save screen is not made, without calling it.
    return save_ != nullptr && save_->AutoSave();
}

bool CSystemScreens::QuickSave() {
    return save_ != nullptr && save_->QuickSave();
}

void CSystemScreens::QuickLoad() {
    if (load_ != nullptr) load_->QuickLoad();
}

void CSystemScreens::LoadRecordedSlot() {
    if (load_ != nullptr) load_->LoadRecordedSlot();
}

void CSystemScreens::RepairSystemFlagFiles(const std::vector<KEPT_COPY>& copies) {
    if (save_ != nullptr) save_->RepairSystemFlagFiles(copies);
}

bool CSystemScreens::RunChoice(SCRIPT_VALUE& result) {
    if (!choice_) return false;
    choice_->Run(result);
    return true;
}

uint32_t CSystemScreens::HideWindows() {
    // Bit 1 is the message window and bit 2 the choice window, set only for windows that were
    // showing. With only the choice window up, the result is 2, so ShowWindows(2) leaves the
    // message window hidden.
    uint32_t hidden = 0;
    IScreenMessageWindow* window = CScreenManager::GetInstance()->GetMessageWindow();
    if (window != nullptr && window->GetState() != 0) {
        window->Hide();
        hidden |= 1;
    }
    if (choice_ && choice_->GetState() != 0) {
        choice_->HideChoices(true);
        hidden |= 2;
    }
    return hidden;
}

// Shows only the windows whose bits are set, so the mask from HideWindows restores exactly what it
// hid.
void CSystemScreens::ShowWindows(uint32_t hidden) {
    IScreenMessageWindow* window = CScreenManager::GetInstance()->GetMessageWindow();
    if (window != nullptr && (hidden & 1) != 0) window->Show();
    if ((hidden & 2) != 0 && choice_) choice_->Show();
}
