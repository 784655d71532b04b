// The stored form of script values, written byte by byte for expected bytes in
// tests: a little-endian u32, and a value as its type, its integer and its
// text's length followed by the text.
#pragma once
#include <cstdint>
#include <string>

inline std::string U32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}
inline std::string IntValue(int32_t i) {
    return U32(0) + U32(static_cast<uint32_t>(i)) + U32(0);
}
inline std::string TextValue(const std::string& t) {
    return U32(1) + U32(0) + U32(static_cast<uint32_t>(t.size())) + t;
}
