/*
 * Keeps the table's entries in a vector in key order. Set, Remove, RemoveGroup and Assign re-sort
 * after a change, and the sort is stable. Find is a linear scan. Serialize and Parse convert the
 * table to and from its byte form, and LoadFile and SaveFile pass those bytes through the core
 * file helpers.
 */
#include "script/value_table.h"

#include <algorithm>

#include "core/file.h"
#include "core/folder_change.h"

void VALUE_TABLE::Sort() {
    // Being stable, the sort keeps entries with the same key, which Parse can bring in, in their
    // existing order.
    std::stable_sort(
        entries_.begin(), entries_.end(),
        [](const VALUE_TABLE_ENTRY& a, const VALUE_TABLE_ENTRY& b) { return a.key < b.key; });
}

void VALUE_TABLE::Set(const VALUE_TABLE_ENTRY& entry) {
    // Only the first entry with the key gets the new values.
    for (VALUE_TABLE_ENTRY& e : entries_) {
        if (e.key == entry.key) {
            e.values = entry.values;
            return;
        }
    }
    entries_.push_back(entry);
    Sort();
}

void VALUE_TABLE::Remove(uint32_t key) {
    if (std::erase_if(entries_, [key](const VALUE_TABLE_ENTRY& e) { return e.key == key; }) != 0)
        Sort();
}

// Example: high 0xFFFF removes keys 0xFFFF0000 through 0xFFFFFFFF.
void VALUE_TABLE::RemoveGroup(uint16_t high) {
    auto it = std::remove_if(entries_.begin(), entries_.end(),
                             [high](const VALUE_TABLE_ENTRY& e) { return (e.key >> 16) == high; });
    // Nothing matched, so neither the erase nor the sort runs.
    if (it == entries_.end()) return;
    entries_.erase(it, entries_.end());
    Sort();
}

void VALUE_TABLE::Assign(const VALUE_TABLE& other) {
    if (this == &other) return;
    entries_ = other.entries_;
    Sort();
}

const VALUE_TABLE_ENTRY* VALUE_TABLE::Find(uint32_t key) const {
    for (const VALUE_TABLE_ENTRY& e : entries_)
        if (e.key == key) return &e;
    return nullptr;
}

std::string VALUE_TABLE::Serialize() const {
    std::string out;
    AppendU32(out, static_cast<uint32_t>(entries_.size()));
    for (const VALUE_TABLE_ENTRY& e : entries_) {
        AppendU32(out, e.key);
        AppendU32(out, static_cast<uint32_t>(e.values.size()));
        for (const SCRIPT_VALUE& v : e.values) WriteValue(out, v);
    }
    return out;
}

bool VALUE_TABLE::Parse(const std::string& bytes) {
    CByteReader in(bytes);
    uint32_t count;
    // Each entry needs at least 8 bytes for its key and value count. A count of 1000 with 100
    // bytes left fails here, before 1000 entries are allocated.
    if (!in.ReadU32(count) || !in.CanHold(count, 8)) return false;
    std::vector<VALUE_TABLE_ENTRY> read(count);
    for (VALUE_TABLE_ENTRY& e : read) {
        uint32_t n;
        if (!in.ReadU32(e.key) || !in.ReadU32(n) || !in.CanHold(n, kValueFileMinSize)) return false;
        e.values.resize(n);
        for (SCRIPT_VALUE& v : e.values)
            if (!ReadValue(in, v)) return false;
    }
    // The entries are read into a local vector, so any failure leaves the old table in place. The
    // order read is not re-sorted.
    entries_ = std::move(read);
    return true;
}

bool VALUE_TABLE::LoadFile(const CStringUTF8& path) {
    std::string bytes;
    // Parse runs only after a successful read.
    return ReadWholeFile(path, bytes) && Parse(bytes);
}

bool VALUE_TABLE::SaveFile(const CStringUTF8& path) const {
    std::string bytes = Serialize();
    return WriteSettledFile(path, bytes.data(), static_cast<uint32_t>(bytes.size()));
}
