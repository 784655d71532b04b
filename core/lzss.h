// The LZSS coding of compressed archive entries and pictures.
//
// The stream is a sequence of groups: one flag byte, then up to eight items
// whose kinds are given by the flag bits from the least significant bit up.
// A set bit is a literal byte. A clear bit is a two-byte reference b0 b1 into
// a 4096-byte ring of the most recent output: ring position
// b0 | ((b1 & 0xF0) << 4), length (b1 & 0x0F) + 3 (3 to 18 bytes). The ring
// starts zeroed and its write position starts at 0xFEE, so position
// (0xFEE + k) & 0xFFF holds output byte k once it has been written. A copy may
// overlap the bytes it is writing (a short run repeats).
#pragma once
#include <cstddef>
#include <cstdint>

// Ring size and the ring position of the first output byte.
constexpr size_t kLzssRingSize = 4096;
constexpr size_t kLzssRingStart = 0xFEE;
// Longest reference: 0x0F + 3.
constexpr size_t kLzssMaxMatch = 18;
constexpr size_t kLzssMinMatch = 3;
// Most output n input bytes can give: a two-byte reference yields at most
// 18 bytes, so no input byte stands for more than 9 output bytes.
constexpr uint64_t LzssMaxDecodedSize(uint64_t srcLen) {
    return srcLen * (kLzssMaxMatch / 2);
}

// Decodes srcLen bytes of src into dst, which holds dstLen bytes. The output
// is always the start of a stream (the ring starts zeroed).
//
// Returns true when every input byte was used, no item was cut short and the
// output fitted into dstLen bytes. Returns false, without writing past dstLen
// or reading past srcLen, when a reference would write beyond dstLen or when
// the input ends inside an item (a flag byte with nothing after it, or one
// byte of a reference). *produced, when given, receives the number of output
// bytes written in both cases; a successful decode may produce fewer than
// dstLen bytes, which the caller checks when it expects an exact size.
//
// Thread-safe: the decoder keeps no state between calls.
bool LzssDecode(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstLen,
                size_t* produced = nullptr);
