// CSaveDialog: the save screen. The new-save row writes a new save into slot
// 1 (older saves move one number up); a row of a used slot overwrites it:
// the slot leaves the list and the new save comes first. Either asks for a
// note first (CSaveNote), unless that confirmation is switched off. A
// delete control removes its slot after confirmation 7.
#pragma once
#include "screens/save_load.h"

class CSaveDialog : public ISaveLoad {
public:
    CSaveDialog() : ISaveLoad(kScreenSave) {}
    ~CSaveDialog() override;
    void OnDecide() override;

private:
    void SaveAt(int32_t index);
};
