// The choice history: one record per choice checkpoint with the variable
// store and the script state at that point, so that the game can return to
// an earlier choice. A record whose variables equal an earlier record's
// shares them through a link instead of holding a copy.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/string.h"
#include "script/flag.h"
#include "script/script.h"
#include "script/value.h"
#include "script/value_table.h"

struct SELECT_RECORD {
    VALUE_TABLE table;
    int32_t reserved = -1;
    CStringUTF8 name;
    std::vector<uint8_t> byteFlags;
    std::vector<uint16_t> wordFlags;
    std::vector<SCRIPT_VALUE> systemValues;
    std::vector<SCRIPT_VALUE> values;
    SCRIPT_VALUE choiceCheckpoint;  // system value 54 when the record was made
    const SELECT_RECORD* link = nullptr;

    // The record that holds this record's variables: the end of its link chain.
    const SELECT_RECORD& Data() const {
        const SELECT_RECORD* r = this;
        while (r->link) r = r->link;
        return *r;
    }
};

class CSelectBuffer {
public:
    // The record of a choice checkpoint: the store's variables (or a link to
    // an earlier record with the same ones) and a copy of the table with the
    // running scripts added. Throws "Failed to create the Select Buffer"
    // when the record cannot be made.
    void Add(const FLAG_OBJECT& store, const VALUE_TABLE& table,
             const std::vector<std::shared_ptr<CScript>>& running);
    void Clear();

    const std::vector<std::unique_ptr<SELECT_RECORD>>& Records() const { return records_; }
    int32_t Cursor() const { return cursor_; }

private:
    std::vector<std::unique_ptr<SELECT_RECORD>> records_;
    int32_t cursor_ = -1;
};
