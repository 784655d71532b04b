// The keyed script state kept in save slots, backlog entries and choice
// records: entries {u32 key, values}, always in ascending key order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/string.h"
#include "script/value.h"

struct VALUE_TABLE_ENTRY {
    uint32_t key = 0;
    std::vector<SCRIPT_VALUE> values;
};

// key = low | high << 16
constexpr uint32_t MakeValueKey(uint16_t low, uint16_t high) {
    return static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16);
}
// The running scripts' group: key 0xFFFF0000 + depth.
constexpr uint16_t kRunningScriptGroup = 0xFFFF;

class VALUE_TABLE {
public:
    // Replaces the values of an entry with the same key, else inserts it.
    void Set(const VALUE_TABLE_ENTRY& entry);
    // Removes every entry of the key in one pass; re-sorts when something
    // was removed.
    void Remove(uint32_t key);
    // Removes every entry whose high 16 bits equal high.
    void RemoveGroup(uint16_t high);
    void Assign(const VALUE_TABLE& other);
    const VALUE_TABLE_ENTRY* Find(uint32_t key) const;
    void Clear() { entries_.clear(); }

    const std::vector<VALUE_TABLE_ENTRY>& Entries() const { return entries_; }

    // File form: u32 count; per entry u32 key, u32 value count, the values.
    std::string Serialize() const;
    // Replaces the table only when the whole form parses; the order read is kept.
    bool Parse(const std::string& bytes);
    bool LoadFile(const CStringUTF8& path);
    bool SaveFile(const CStringUTF8& path) const;

private:
    void Sort();
    std::vector<VALUE_TABLE_ENTRY> entries_;
};
