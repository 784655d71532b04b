/*
 * Handles the load screen's decide. A row loads its slot after checks, confirmation and the load
 * itself. Ids below kRows delete their row's slot, and anything else goes to ISaveLoad.
 */
#include "screens/load_dialog.h"

CLoadDialog::~CLoadDialog() = default;

void CLoadDialog::OnDecide() {
    const int32_t id = hovered;
    if (id >= kRowGroup && id < kRowGroup + kRows) {
        const int32_t row = id - kRowGroup;
        if (!RowEnabled(row)) return ISelect::OnDecide();
        PlayOkSound(kSoundChannel);
        Press(id);
        const uint32_t slot = SlotOfIndex(position + row);
        // A slot that cannot be loaded is named and the screen stays.
        if (!CheckSlot(slot)) return Unhover(id);
        // Each refusal or failure unhovers the row and keeps the screen.
        if (!Confirm(kDialogLoad)) return Unhover(id);
        currentSlot = slot;
        if (!LoadSlot(currentSlot, false)) return Unhover(id);
    }
    if (id >= 0 && id < kRows) return DeleteRow(id);
    ISaveLoad::OnDecide();
}
