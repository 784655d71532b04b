// The system screens as the screen manager runs them. So far only the
// confirmation dialogs exist; the settings, sound settings, save, load and
// backlog screens are not built, and a request for one ends at once.
#pragma once
#include <cstdint>

#include "app/screen_manager.h"
#include "ui/system_language.h"

class CSystemScreens : public ISystemScreens {
public:
    int32_t RunScreen(int32_t page) override;
    // The message window takes its colour settings again.
    void RefreshMessageWindow() override;
    uint32_t HideWindows() override;
    void ShowWindows(uint32_t hidden) override;
    // Builds the numbered CDialog at the depth and runs it: -1 when it could
    // not be made; 1 with the answer (0 yes, 1 no, -1 cancelled) otherwise.
    // A dialog switched off in the settings answers yes without showing.
    int32_t RunConfirmation(uint32_t number, int32_t depth, int32_t* answer) override;
    // The save slots' saves and loads (see ISaveLoad).
    bool AutoSave() override;
    bool QuickSave() override;
    void QuickLoad() override;
    void LoadRecordedSlot() override;
};

// The maker the program hands the screen manager: the message-window
// subsystem's objects and these system screens.
class CSystemScreenFactory : public CScreenFactory {
public:
    ISystemScreens* SystemScreens() override { return &screens_; }

private:
    CSystemScreens screens_;
};
