/*
 * Handles decide on the save screen: an enabled row saves at its list index, optionally asking
 * CSaveNote for a note; a delete control removes its row's slot.
 */
#include "screens/save_dialog.h"

#include "screens/save_note.h"

CSaveDialog::~CSaveDialog() = default;

void CSaveDialog::OnDecide() {
    const int32_t id = hovered;
    if (id >= kRowGroup && id < kRowGroup + kRows) {
        if (!RowEnabled(id - kRowGroup)) return ISelect::OnDecide();
        // Row ids map to list index position + row.
        return SaveAt(position + id - kRowGroup);
    }
    if (id >= 0 && id < kRows) return DeleteRow(id);
    ISaveLoad::OnDecide();
}

void CSaveDialog::SaveAt(int32_t index) {
    const int32_t row = index - position;
    PlayOkSound(kSoundChannel);
    Press(kRowGroup + row);
    const uint32_t slot = SlotOfIndex(index);
    const SAVE_SLOT_INFO record = GetRecord(slot);
    CStringUTF8 note;
    {
        CSaveNote editor;
        const int32_t made = editor.Create(CStringUTF8(record.note), record.used != 0);
        // A failed editor or a nonzero answer cancels through Unhover; other results skip the
        // editor and save with an unset note.
        if (made < 0) return Unhover(kRowGroup + row);
        if (made == 1) {
            SCRIPT_VALUE answer;
            if (editor.Run(answer).integer != 0) return Unhover(kRowGroup + row);
            note = editor.GetText();
        }
    }
    // Index 0, the new-save row, saves into slot 1 with kRoomShift; other rows overwrite their
    // slot and make it current.
    if (index == 0) {
        SaveInto(1, note, kRoomShift, 1);
    } else {
        SaveInto(1, note, kRoomTop, slot);
        currentSlot = slot;
    }
    Refresh();
    hovered = -1;
}
