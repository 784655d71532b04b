// The running game's variables: byte flags, word flags, the flag buffer,
// system values and general values. Copies serve as snapshots.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/string.h"
#include "script/system_values.h"
#include "script/value.h"

// The largest arrays a script may give the store (flag library, sub-command
// 0): byte flags, word flags and flag-buffer bytes up to 1,048,576 each,
// general values up to 65,536. A game uses a few thousand of each.
constexpr int32_t kMaxFlagArrayLength = 1 << 20;
constexpr int32_t kMaxFlagValues = 1 << 16;

struct FLAG_OBJECT {
    CStringUTF8 name;
    std::vector<uint8_t> byteFlags;
    std::vector<uint16_t> wordFlags;
    std::vector<uint8_t> flagBuffer;
    std::vector<SCRIPT_VALUE> systemValues = std::vector<SCRIPT_VALUE>(kSystemValueCount);
    std::vector<SCRIPT_VALUE> values;

    // When system value 55 exists: it becomes an integer and gains the bits.
    void SetSystemFlagBits(uint32_t mask);
    void ClearSystemFlagBits(uint32_t mask);
    // The integer of system value 55, 0 when the store has none.
    uint32_t SystemFlags() const {
        return systemValues.size() > kSysFlags
                   ? static_cast<uint32_t>(systemValues[kSysFlags].integer)
                   : 0;
    }
};

// A store with every array of the shape's lengths, all zero (values:
// integer 0, empty text), no name and the default system values.
FLAG_OBJECT ZeroedLike(const FLAG_OBJECT& shape);

// The integer of a system value, 0 when the store has none at the index.
int32_t SystemInt(const FLAG_OBJECT& store, uint32_t index);
// Sets a system value to an integer (type integer), when it exists.
void SetSystemInt(FLAG_OBJECT& store, uint32_t index, int32_t value);

// The FLAG file form: a 260-byte name, then counted arrays of system values,
// byte flags, word flags, general values and flag-buffer bytes.
constexpr size_t kFlagNameSize = 260;
std::string SerializeFlagObject(const FLAG_OBJECT& store);
// Replaces the store only when the whole form parses and holds at least the
// 56 system values; false otherwise.
bool ParseFlagObject(const std::string& bytes, FLAG_OBJECT& store);
// Whole-file helpers: the write goes to a temporary file renamed over the
// old one; a failed read or write returns false and changes nothing.
bool LoadFlagFile(const CStringUTF8& path, FLAG_OBJECT& store);
bool SaveFlagFile(const CStringUTF8& path, const FLAG_OBJECT& store);
