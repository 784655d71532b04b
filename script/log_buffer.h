// The backlog's log buffer as the interpreter sees it: the current entry
// receives the recorded replay bytes and the displayed text.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/string.h"

struct LOG_ENTRY {
    // Kept ending in a zero byte, so that the bytes run as a script end with
    // the end-of-script code.
    std::vector<uint8_t> replay = {0};
    CStringUTF8 text;

    // Replaces the terminating zero by the byte and appends a new zero.
    void RecordByte(uint8_t b) {
        if (!replay.empty() && replay.back() == 0) replay.pop_back();
        replay.push_back(b);
        replay.push_back(0);
    }
};

class CLogBuffer {
public:
    std::vector<std::unique_ptr<LOG_ENTRY>> entries;
    int32_t cursor = 0;

    LOG_ENTRY* Current() {
        if (cursor < 0 || static_cast<size_t>(cursor) >= entries.size()) return nullptr;
        return entries[cursor].get();
    }
};
