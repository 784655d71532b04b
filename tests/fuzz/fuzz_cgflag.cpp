// The gallery flag table "cgflag.json": parsed into entries, every entry
// read as the gallery and its viewer read it, and pictures marked as seen in
// a store with fewer byte flags than the table may name. The table's log
// lines and message boxes are silenced: every input would add some.
#include "script/flag.h"
#include "script/lib/cg_flag.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietMessageBoxes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CCGFlagTable table;
    table.logs = false;
    table.Parse(CStringUTF8(fuzz::Bytes(data, size)));
    FLAG_OBJECT store;
    store.byteFlags.assign(4100, 0);
    for (size_t n = 0; n <= table.Count(); ++n) {
        const CCGFlagTable::ENTRY* entry = table.GetAt(n);
        if (entry == nullptr) continue;
        for (const auto& [base, over] : entry->variants) (void)(base + over);
        table.MarkCGViewed(entry->name + ".akb", store);
    }
    table.MarkCGViewed("ev000", store);
    return 0;
}
