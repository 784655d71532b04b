// SaveData files (a save slot's script-state table): parsed, changed the ways
// the save library and the document change it, written back and parsed again.
#include "script/value_table.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VALUE_TABLE table;
    if (!table.Parse(fuzz::Bytes(data, size))) return 0;
    VALUE_TABLE copy;
    copy.Assign(table);
    if (!copy.Entries().empty()) {
        const uint32_t key = copy.Entries().front().key;
        copy.Find(key);
        copy.Remove(key);
        copy.Set({key, {SCRIPT_VALUE(1), SCRIPT_VALUE::Text("x")}});
        copy.RemoveGroup(static_cast<uint16_t>(key >> 16));
    }
    copy.RemoveGroup(kRunningScriptGroup);
    VALUE_TABLE back;
    if (!back.Parse(table.Serialize()) || back.Serialize() != table.Serialize()) __builtin_trap();
    return 0;
}
