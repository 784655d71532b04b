#include "screens/system_screens.h"

#include <cstdio>

#include "screens/save_load.h"
#include "ui/dialog.h"

void CSystemScreens::CreateScreens() {}

void CSystemScreens::ReleaseScreens() {}

int32_t CSystemScreens::RunScreen(int32_t page) {
    std::fprintf(stderr, "system screens: screen %d is not part of this build\n", page);
    return -1;
}

void CSystemScreens::RefreshMessageWindow() {
    if (IScreenMessageWindow* window = CScreenManager::GetInstance()->GetMessageWindow())
        window->ApplyWindowColor();
}

uint32_t CSystemScreens::HideWindows() {
    uint32_t hidden = 0;
    IScreenMessageWindow* window = CScreenManager::GetInstance()->GetMessageWindow();
    if (window != nullptr && window->GetState() != 0) {
        window->Hide();
        hidden |= 1;
    }
    return hidden;
}

void CSystemScreens::ShowWindows(uint32_t hidden) {
    IScreenMessageWindow* window = CScreenManager::GetInstance()->GetMessageWindow();
    if (window != nullptr && (hidden & 1) != 0) window->Show();
}

int32_t CSystemScreens::RunConfirmation(uint32_t number, int32_t depth, int32_t* answer) {
    CDialog dialog;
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

bool CSystemScreens::AutoSave() {
    ISaveLoad slots;
    return slots.AutoSave();
}

bool CSystemScreens::QuickSave() {
    ISaveLoad slots;
    return slots.QuickSave();
}

void CSystemScreens::QuickLoad() {
    ISaveLoad slots;
    slots.QuickLoad();
}

void CSystemScreens::LoadRecordedSlot() {
    ISaveLoad slots;
    slots.LoadRecordedSlot();
}
