// FLAG files (a save slot's variable store): parsed, written back and parsed
// again to the same bytes.
#include "script/flag.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FLAG_OBJECT store;
    if (!ParseFlagObject(fuzz::Bytes(data, size), store)) return 0;
    const std::string written = SerializeFlagObject(store);
    FLAG_OBJECT back;
    if (!ParseFlagObject(written, back) || SerializeFlagObject(back) != written) __builtin_trap();
    return 0;
}
