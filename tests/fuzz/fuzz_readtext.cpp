// The read-text record ("onemes.dat"): loaded into records of a few sizes,
// marked and tested through the library as the game does.
#include "script/lib/func_onemes.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/script/library_fixture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietMessageBoxes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static LibraryDocument doc;
    doc.errors.clear();
    doc.boxes.clear();
    doc.dir.Write("onemes.dat", fuzz::Bytes(data, size));
    for (int32_t messages : {0, 9, 4096}) {
        doc.Manager().readText.assign((messages + 7) / 8, 0);
        CFuncOneMes record(doc);
        record.LoadReadText();
        for (int32_t n : {-1, 0, 7, 8, messages - 1, messages, messages + 100}) {
            record.IsRead(n);
            record.MarkRead(n);
        }
    }
    return 0;
}
