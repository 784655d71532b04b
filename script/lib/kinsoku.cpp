#include "script/lib/kinsoku.h"

#include <algorithm>
#include <iterator>

#include "script/lib/draw_text.h"

namespace {

constexpr uint32_t kClosing[] = {0xFF09, 0x3015, 0xFF3D, 0xFF5D, 0x3009, 0x300B, 0x300D, 0x300F,
                                 0x3011, 0x3002, 0x3001, 0x30FB, 0xFF1F, 0xFF01, 0x201D, 0x2019};
constexpr uint32_t kClosingAtLineEnd[] = {0xFF09, 0x3015, 0xFF3D, 0xFF5D, 0x3009, 0x300B,
                                          0x300D, 0x300F, 0xFF0C, 0x3011, 0x3002, 0x3001,
                                          0x30FB, 0xFF1F, 0xFF01, 0x201D, 0x2019};
constexpr uint32_t kOpening[] = {0xFF08, 0x3014, 0xFF3B, 0xFF5B, 0x3008,
                                 0x300A, 0x300C, 0x300E, 0x3010, 0x30FB};

template <size_t N>
bool In(const uint32_t (&list)[N], uint32_t c) {
    return std::find(std::begin(list), std::end(list), c) != std::end(list);
}

template <size_t N>
void LineEnd(const uint32_t (&closing)[N], uint32_t c, int32_t& x, int32_t& y, int32_t glyphWidth,
             int32_t lineHeight, int32_t boxLeft, int32_t boxRight, int32_t& state) {
    if (boxRight > x) return;
    if (state == 0 && In(closing, c)) {
        if (int64_t{x} == int64_t{boxRight} + glyphWidth) state = 1;
        return;
    }
    x = boxLeft;
    y = WrapInt(int64_t{y} + lineHeight);
    state = 0;
}

}  // namespace

void CheckKinsoku(uint32_t c, int32_t& x, int32_t& y, int32_t glyphWidth, int32_t lineHeight,
                  int32_t boxLeft, int32_t boxRight, int32_t& state, bool lineStartMode) {
    LineEnd(kClosing, c, x, y, glyphWidth, lineHeight, boxLeft, boxRight, state);
    if (!lineStartMode || x != boxLeft) return;
    if (state == 0 && In(kOpening, c)) {
        x = WrapInt(int64_t{boxLeft} - glyphWidth);
        state = 1;
    } else {
        state = 0;
    }
}

void CheckKinsokuAtLineEnd(uint32_t c, int32_t& x, int32_t& y, int32_t glyphWidth,
                           int32_t lineHeight, int32_t boxLeft, int32_t boxRight, int32_t& state) {
    LineEnd(kClosingAtLineEnd, c, x, y, glyphWidth, lineHeight, boxLeft, boxRight, state);
}
