/*
 * Gives SCRIPT_VALUE its addition and equality, and moves values and little-endian integers to and
 * from bytes. WriteValue lays out the type, the integer and the text length with AppendU32, then
 * the text bytes. ReadValue takes the same fields back through a CByteReader, whose reads fail
 * rather than run past the end of the data.
 */
#include "script/value.h"

#include <cstring>

SCRIPT_VALUE operator+(const SCRIPT_VALUE& left, const SCRIPT_VALUE& right) {
    SCRIPT_VALUE r;
    if (left.type == kValueInteger) {
        // Wraps like the machine the scripts were written for.
        r.integer = static_cast<int32_t>(static_cast<uint32_t>(left.integer) +
                                         static_cast<uint32_t>(right.integer));
    } else if (left.type == kValueText) {
        r.type = kValueText;
        // Example: texts of 40000 and 30000 bytes make 70000, more than 65536, so r keeps the
        // 40000-byte left text.
        r.text = left.CanAppend(right) ? left.text + right.text : left.text;
    }
    return r;
}

bool operator==(const SCRIPT_VALUE& a, const SCRIPT_VALUE& b) {
    if (a.type != b.type) return false;
    if (a.type == kValueInteger) return a.integer == b.integer;
    if (a.type == kValueText) return a.text.Str() == b.text.Str();
    // Two values of the same other type compare equal whatever their fields hold.
    return true;
}

bool CByteReader::ReadBytes(void* out, size_t n) {
    // A failed read leaves pos_ where it was.
    if (n > Left()) return false;
    if (n) std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
}

bool CByteReader::Skip(size_t n) {
    if (n > Left()) return false;
    pos_ += n;
    return true;
}

bool CByteReader::ReadU32(uint32_t& v) {
    uint8_t b[4];
    if (!ReadBytes(b, 4)) return false;
    // Byte 3 is widened before the shift, because a byte above 0x7F shifted 24 places as an int
    // would overflow; bytes 01 00 00 80 give 0x80000001.
    v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool CByteReader::ReadU16(uint16_t& v) {
    uint8_t b[2];
    if (!ReadBytes(b, 2)) return false;
    v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

void AppendU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void AppendU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void WriteValue(std::string& out, const SCRIPT_VALUE& v) {
    AppendU32(out, static_cast<uint32_t>(v.type));
    AppendU32(out, static_cast<uint32_t>(v.integer));
    AppendU32(out, static_cast<uint32_t>(v.text.Str().size()));
    out += v.text.Str();
}

bool ReadValue(CByteReader& in, SCRIPT_VALUE& v) {
    uint32_t type, integer, length;
    if (!in.ReadU32(type) || !in.ReadU32(integer) || !in.ReadU32(length)) return false;
    // The length is checked before the string is allocated, so a damaged length fails without
    // reserving up to 4 GiB.
    if (length > in.Left()) return false;
    std::string text(length, '\0');
    if (!in.ReadBytes(text.data(), length)) return false;
    // The fields are set only after every read has succeeded, so a failed read leaves v unchanged.
    v.type = static_cast<int32_t>(type);
    v.integer = static_cast<int32_t>(integer);
    // The text ends at its first zero byte, as a zero-terminated buffer would.
    v.text = std::string(text.c_str());
    return true;
}
