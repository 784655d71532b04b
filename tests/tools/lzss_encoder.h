// An LZSS encoder for test fixtures and the sample game: the inverse of
// LzssDecode (core/lzss.h). It finds repeats within the last 4095 bytes
// through hash chains and writes them as references (overlapping ones
// included); everything else becomes literals.
#pragma once
#include <string>

// Encodes data; LzssDecode of the result gives data back.
std::string LzssEncode(const std::string& data);
// Encodes data with literals only (every flag byte 0xFF, except a shorter
// last group).
std::string LzssEncodeLiterals(const std::string& data);
