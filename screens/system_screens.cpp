#include "screens/system_screens.h"

#include <cstdio>

#include "screens/title.h"
#include "screens/save_load.h"
#include "ui/dialog.h"

void CSystemScreens::CreateScreens() {
    config_ = MakeSystemScreen<CConfig>("Config Object Create Failed");
}

void CSystemScreens::ReleaseScreens() {
    config_.reset();
}

int32_t CSystemScreens::RunScreen(int32_t page) {
    SCRIPT_VALUE result;
    if (page == ISystemParts::kScreenSettings && config_) return config_->Run(result).integer;
    std::fprintf(stderr, "system screens: screen %d is not part of this build\n", page);
    return -1;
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

bool CSystemScreens::RunTitle(int32_t startMode, SCRIPT_VALUE& result) {
    CTitle title;
    title.hotSpots = CTitle::MakeHotSpots();
    if (title.Create() != 1) {
        result = SCRIPT_VALUE(1);
        return true;
    }
    title.Run(result, startMode);
    return true;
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
