// The text position record that text drawing reads and advances, filled from
// the text system values of the variable store.
#pragma once
#include <cstdint>

#include "core/string.h"
#include "script/flag.h"

struct tagDRAW_TEXT_PARAM {
    CStringUTF8 text;
    int32_t x = 0, y = 0;       // the pen, advanced by the drawing
    int32_t halfCellWidth = 0;  // the advance of a one-column character
    int32_t cellHeight = 0;     // the line height
    int32_t textColor = 0;      // handed to the glyph drawer unchanged
    int32_t edgeColor = 0;      // handed to the glyph drawer unchanged
    int32_t style = 0;          // handed to the glyph drawer unchanged
    int32_t lineStartX = 0, lineStartY = 0;
    int32_t rightLimit = 0, bottomLimit = 0;
    uint8_t lineBreakRule = 1;  // 1: apply the line-breaking rule
    int32_t layer = 0;          // the number of the sprite layer that receives the text
};

// Text arithmetic on script-set values wraps like the 32-bit integers it
// stands for instead of overflowing.
inline int32_t WrapInt(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// A record with the colours, style, line start, limits and target layer of
// the system values; the callers place the pen and the cell.
tagDRAW_TEXT_PARAM MakeTextRecord(const FLAG_OBJECT& store, const CStringUTF8& text);
