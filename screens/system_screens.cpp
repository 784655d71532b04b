#include "screens/system_screens.h"

#include <cstdio>

#include "screens/save_load.h"
#include "ui/dialog.h"
#include "ui/normal_select.h"

CSystemScreens::CSystemScreens() = default;
CSystemScreens::~CSystemScreens() = default;

void CSystemScreens::CreateScreens() {
    auto choice = std::make_unique<CNormalSelect>();
    if (choice->LoadParts() == 0) throw CExecException("Select Object Create Failed");
    choice_ = std::move(choice);
}

void CSystemScreens::ReleaseScreens() {
    choice_.reset();
}

int32_t CSystemScreens::RunScreen(int32_t page) {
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

bool CSystemScreens::RunChoice(SCRIPT_VALUE& result) {
    if (!choice_) return false;
    choice_->Run(result);
    return true;
}

uint32_t CSystemScreens::HideWindows() {
    uint32_t hidden = 0;
    if (choice_ && choice_->GetState() != 0) {
        choice_->HideChoices(true);
        hidden |= 2;
    }
    return hidden;
}

void CSystemScreens::ShowWindows(uint32_t hidden) {
    if ((hidden & 2) != 0 && choice_) choice_->Show();
}
