// CLoadDialog: the load screen. A row of a used slot loads it after
// confirmation 4 (the load does not return: document code 3); a delete
// control removes its slot after confirmation 7, except on the auto-save tab
// where saves cannot be deleted.
#pragma once
#include "screens/save_load.h"

class CLoadDialog : public ISaveLoad {
public:
    CLoadDialog() : ISaveLoad(kScreenLoad) {}
    ~CLoadDialog() override;
    void OnDecide() override;
};
