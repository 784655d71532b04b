// Library 27: the slots' SaveData files and keyed access to the document's
// two script-state tables (the live one and the copy taken at the last
// checkpoint). A save writes the checkpoint copy; a load reads into the live
// table and copies it into the checkpoint copy.
#pragma once
#include <cstdint>

#include "script/lib/func.h"
#include "script/value_table.h"

class CFuncSave : public IFunc {
public:
    explicit CFuncSave(CScriptDocument& doc);
    void Execute(CScript& script) override;

    // Writes the checkpoint table through a temporary file; a failure is
    // reported and the old file kept.
    void WriteSaveData(uint32_t slot);
    // A missing file leaves both tables empty; a broken one is reported.
    void ReadSaveData(uint32_t slot);
    void RestoreValueTable(const VALUE_TABLE& table) { live_->Assign(table); }
    void RecordScriptPosition();

private:
    void FetchEntry(int32_t first, int32_t high, int32_t low);
    void ListGroup(int32_t first, int32_t group);
    void StoreEntry(int32_t first, int32_t count, int32_t high, int32_t low);
    void RemoveEntry(int32_t high, int32_t low);
    // True when general values first ... first + count - 1 exist; else reported.
    bool ValuesInside(int32_t first, int64_t count);

    VALUE_TABLE* live_;
    VALUE_TABLE* checkpoint_;
};
