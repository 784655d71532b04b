#include "screens/load_dialog.h"

CLoadDialog::~CLoadDialog() = default;

void CLoadDialog::OnDecide() {
    const int32_t id = hovered;
    if (id >= kRowGroup && id < kRowGroup + kRows) {
        const int32_t row = id - kRowGroup;
        if (!RowEnabled(row)) return ISelect::OnDecide();
        PlayOkSound(kSoundChannel);
        Press(id);
        if (!Confirm(kDialogLoad)) return Unhover(id);
        currentSlot = SlotOfIndex(position + row);
        LoadSlot(currentSlot, false);
    }
    if (id >= 0 && id < kRows) return DeleteRow(id);
    ISaveLoad::OnDecide();
}
