// The one datum of the script byte code: stack slots, variables, library
// arguments and results, screen results.
#pragma once
#include <cstdint>
#include <string>

#include "core/string.h"

enum : int32_t { kValueInteger = 0, kValueText = 1 };

// The longest text a concatenation makes. A script that joins texts in a
// loop would otherwise double its text until memory runs out.
constexpr size_t kMaxTextBytes = 1 << 16;

struct SCRIPT_VALUE {
    int32_t type = kValueInteger;
    int32_t integer = 0;
    CStringUTF8 text;

    SCRIPT_VALUE() = default;
    explicit SCRIPT_VALUE(int32_t i) : integer(i) {}
    static SCRIPT_VALUE Text(const CStringUTF8& s) {
        SCRIPT_VALUE v;
        v.type = kValueText;
        v.text = s;
        return v;
    }
    bool IsText() const { return type == kValueText; }
    // Whether right's text may be appended to this one's.
    bool CanAppend(const SCRIPT_VALUE& right) const {
        return text.Str().size() + right.text.Str().size() <= kMaxTextBytes;
    }

    // Left's type decides: integers add (right's integer whatever its type),
    // texts concatenate (a result longer than kMaxTextBytes keeps left's
    // text); any other type gives integer 0.
    friend SCRIPT_VALUE operator+(const SCRIPT_VALUE& left, const SCRIPT_VALUE& right);
    // Equal types, then equal integers (integer) or byte-wise equal texts (text).
    friend bool operator==(const SCRIPT_VALUE& a, const SCRIPT_VALUE& b);
};

// Bounded reading of little-endian file forms. Every read checks what is
// left, so a count or length that runs past the data fails instead of reading on.
class CByteReader {
public:
    CByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit CByteReader(const std::string& bytes)
        : CByteReader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) {}

    size_t Left() const { return size_ - pos_; }
    bool ReadU32(uint32_t& v);
    bool ReadU16(uint16_t& v);
    bool ReadBytes(void* out, size_t n);
    bool Skip(size_t n);
    // True when count records of at least minSize bytes each can still follow.
    bool CanHold(uint32_t count, size_t minSize) const {
        return static_cast<uint64_t>(count) * minSize <= Left();
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

void AppendU32(std::string& out, uint32_t v);
void AppendU16(std::string& out, uint16_t v);

// File form: u32 type, u32 integer, u32 byte length n, n bytes of UTF-8.
constexpr size_t kValueFileMinSize = 12;
void WriteValue(std::string& out, const SCRIPT_VALUE& v);
bool ReadValue(CByteReader& in, SCRIPT_VALUE& v);
