/*
 * Keeps the variable store's system flag word and integer system values, makes zeroed copies of a
 * store's shape, and turns a store into the FLAG file form and back. SerializeFlagObject writes
 * the name field and five counted arrays in a fixed order, and ParseFlagObject reads them back in
 * that same order, so the two must change together. Parsing fills a separate store and moves it
 * over the caller's only at the end.
 */
#include "script/flag.h"

#include <algorithm>
#include <cstring>

#include "core/file.h"
#include "core/folder_change.h"

void FLAG_OBJECT::SetSystemFlagBits(uint32_t mask) {
    if (systemValues.size() <= kSysFlags) return;
    SCRIPT_VALUE& v = systemValues[kSysFlags];
    v.type = kValueInteger;
    // The bits go through uint32_t so that masks with the top bit set work, and a value that held
    // text becomes an integer.
    v.integer = static_cast<int32_t>(static_cast<uint32_t>(v.integer) | mask);
}

void FLAG_OBJECT::ClearSystemFlagBits(uint32_t mask) {
    if (systemValues.size() <= kSysFlags) return;
    SCRIPT_VALUE& v = systemValues[kSysFlags];
    v.type = kValueInteger;
    v.integer = static_cast<int32_t>(static_cast<uint32_t>(v.integer) & ~mask);
}

int32_t SystemInt(const FLAG_OBJECT& store, uint32_t index) {
    return index < store.systemValues.size() ? store.systemValues[index].integer : 0;
}

void SetSystemInt(FLAG_OBJECT& store, uint32_t index, int32_t value) {
    if (index >= store.systemValues.size()) return;
    SCRIPT_VALUE& v = store.systemValues[index];
    v.type = kValueInteger;
    v.integer = value;
}

namespace {

void WriteValues(std::string& out, const std::vector<SCRIPT_VALUE>& values) {
    AppendU32(out, static_cast<uint32_t>(values.size()));
    for (const SCRIPT_VALUE& v : values) WriteValue(out, v);
}

bool ReadValues(CByteReader& in, std::vector<SCRIPT_VALUE>& values) {
    uint32_t count;
    // The count is checked against the bytes left before the vector is sized, so a corrupt count
    // fails here instead of allocating its length.
    if (!in.ReadU32(count) || !in.CanHold(count, kValueFileMinSize)) return false;
    values.assign(count, SCRIPT_VALUE());
    for (SCRIPT_VALUE& v : values)
        if (!ReadValue(in, v)) return false;
    return true;
}

}  // namespace

// Only the shape's lengths are taken; the system values are the defaults of a fresh FLAG_OBJECT,
// not the shape's.
FLAG_OBJECT ZeroedLike(const FLAG_OBJECT& shape) {
    FLAG_OBJECT s;
    s.byteFlags.assign(shape.byteFlags.size(), 0);
    s.wordFlags.assign(shape.wordFlags.size(), 0);
    s.flagBuffer.assign(shape.flagBuffer.size(), 0);
    s.values.assign(shape.values.size(), SCRIPT_VALUE());
    return s;
}

std::string SerializeFlagObject(const FLAG_OBJECT& store) {
    std::string out(kFlagNameSize, '\0');
    // A longer name is cut to the field (which then has no zero byte).
    const std::string& name = store.name.Str();
    // A name of 3 bytes fills 3 bytes of the field and leaves the other 257 zero.
    std::memcpy(out.data(), name.data(), std::min(name.size(), kFlagNameSize));
    WriteValues(out, store.systemValues);
    AppendU32(out, static_cast<uint32_t>(store.byteFlags.size()));
    out.append(reinterpret_cast<const char*>(store.byteFlags.data()), store.byteFlags.size());
    AppendU32(out, static_cast<uint32_t>(store.wordFlags.size()));
    for (uint16_t w : store.wordFlags) AppendU16(out, w);
    WriteValues(out, store.values);
    AppendU32(out, static_cast<uint32_t>(store.flagBuffer.size()));
    out.append(reinterpret_cast<const char*>(store.flagBuffer.data()), store.flagBuffer.size());
    return out;
}

bool ParseFlagObject(const std::string& bytes, FLAG_OBJECT& store) {
    CByteReader in(bytes);
    FLAG_OBJECT read;
    // The extra zero byte ends the name even when all 260 bytes are used.
    char name[kFlagNameSize + 1] = {};
    if (!in.ReadBytes(name, kFlagNameSize)) return false;
    read.name = std::string(name);
    // The engine reads system values up to 55 itself: a file with fewer is
    // refused; more are kept.
    if (!ReadValues(in, read.systemValues) || read.systemValues.size() < kSystemValueCount)
        return false;
    uint32_t count;
    // Checking that count bytes are left also covers the unchecked ReadBytes below; word flags
    // need 2 bytes each.
    if (!in.ReadU32(count) || !in.CanHold(count, 1)) return false;
    read.byteFlags.resize(count);
    in.ReadBytes(read.byteFlags.data(), count);
    if (!in.ReadU32(count) || !in.CanHold(count, 2)) return false;
    read.wordFlags.resize(count);
    for (uint16_t& w : read.wordFlags) in.ReadU16(w);
    if (!ReadValues(in, read.values)) return false;
    if (!in.ReadU32(count) || !in.CanHold(count, 1)) return false;
    read.flagBuffer.resize(count);
    in.ReadBytes(read.flagBuffer.data(), count);
    // The caller's store is touched only here, so any earlier return leaves it as it was.
    store = std::move(read);
    return true;
}

bool LoadFlagFile(const CStringUTF8& path, FLAG_OBJECT& store) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    return ParseFlagObject(bytes, store);
}

bool SaveFlagFile(const CStringUTF8& path, const FLAG_OBJECT& store) {
    std::string bytes = SerializeFlagObject(store);
    return WriteSettledFile(path, bytes.data(), static_cast<uint32_t>(bytes.size()));
}
