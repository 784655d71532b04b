// The system screens as the screen manager runs them: the confirmation
// dialogs and the long-lived screens of the chain, made once at start-up. A
// request for a screen that is not built ends at once.
#pragma once
#include <cstdint>
#include <memory>

#include "app/screen_manager.h"
#include "core/string.h"
#include "render/picture_prefetch.h"
#include "screens/config.h"
#include "screens/mode_base.h"
#include "screens/sound_config.h"
#include "ui/system_language.h"

class CLoadDialog;
class CSaveDialog;
class CNormalSelect;

// Makes a long-lived system screen and takes its hold on the shared parts;
// throws the screen's failure message when the parts cannot be had.
template <class Screen>
std::unique_ptr<Screen> MakeSystemScreen(const char* failure) {
    auto screen = std::make_unique<Screen>();
    if (screen->AcquireSharedParts() == 0) throw CExecException(failure);
    return screen;
}

class CBacklogScreen;

class CSystemScreens : public ISystemScreens {
public:
    CSystemScreens();
    ~CSystemScreens() override;
    // Makes the save and load screens and the choice window with their parts
    // ("Save Object Create Failed", "Load Object Create Failed", "Select Object
    // Create Failed").
    void CreateScreens() override;
    void ReleaseScreens() override;
    int32_t RunScreen(int32_t page) override;
    // The message window takes its colour settings again.
    void RefreshMessageWindow() override;
    uint32_t HideWindows() override;
    void ShowWindows(uint32_t hidden) override;
    // Builds the numbered CDialog at the depth and runs it: -1 when it could
    // not be made; 1 with the answer (0 yes, 1 no, -1 cancelled) otherwise.
    // A dialog switched off in the settings answers yes without showing.
    int32_t RunConfirmation(uint32_t number, int32_t depth, int32_t* answer) override;
    // A title made for the call with its twelve hit rectangles; the result
    // is 1 (start) when it cannot be made.
    bool RunTitle(int32_t startMode, SCRIPT_VALUE& result) override;
    // The title's parts picture is loaded ahead for the next title.
    void PrepareTitle() override;
    // The save slots' saves and loads (see ISaveLoad), through the save
    // and load screens; nothing before they are made.
    bool AutoSave() override;
    bool QuickSave() override;
    void QuickLoad() override;
    void LoadRecordedSlot() override;
    void RepairSystemFlagFiles(const std::vector<KEPT_COPY>& copies) override;
    // The choice window; false before CreateScreens.
    bool RunChoice(SCRIPT_VALUE& result) override;
    void KeepOpenSettings() override;
    IScriptExtraModes* ExtraModes() override { return &extraModes_; }

    CSaveDialog* SaveScreen() { return save_.get(); }
    CLoadDialog* LoadScreen() { return load_.get(); }

private:
    CExtraModes extraModes_;
    std::unique_ptr<CSaveDialog> save_;
    std::unique_ptr<CLoadDialog> load_;
    std::unique_ptr<CBacklogScreen> backlog_;
    int32_t lastBacklogResult_ = -1;
    std::unique_ptr<CNormalSelect> choice_;
    std::unique_ptr<CConfig> config_;
    std::unique_ptr<CSoundConfig> soundConfig_;
    // The settings page or the sound page while RunScreen runs it, else null.
    CONFIG_STATE* openSettings_ = nullptr;
    ISelect* openSettingsScreen_ = nullptr;
    CPicturePrefetch titleParts_;
};

// The maker the program hands the screen manager: the message-window
// subsystem's objects and these system screens.
class CSystemScreenFactory : public CScreenFactory {
public:
    ISystemScreens* SystemScreens() override { return &screens_; }

private:
    CSystemScreens screens_;
};
