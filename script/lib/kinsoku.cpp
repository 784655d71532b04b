/*
 * Adjusts a pen position for the punctuation rule in place: x and y may move to the next line or
 * into the left margin, and the caller's state word records whether a mark hangs.
 */
#include "script/lib/kinsoku.h"

#include "platform/line_break.h"
#include "script/lib/draw_text.h"

namespace {

// The marks are the ones every line break of the program keeps.
void LineEnd(bool (*isClosing)(char32_t), uint32_t c, int32_t& x, int32_t& y, int32_t glyphWidth,
             int32_t lineHeight, int32_t boxLeft, int32_t boxRight, int32_t& state) {
    if (boxRight > x) return;
    if (state == 0 && isClosing(c)) {
        // Example: right limit 400, glyph 20, each mark advancing the pen 20. A closing mark at
        // 400 hangs with state 0, a second at 420 hangs and sets state 1, and a third at 440 wraps
        // to the next line.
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
    LineEnd(plat::IsClosingMark, c, x, y, glyphWidth, lineHeight, boxLeft, boxRight, state);
    if (!lineStartMode || x != boxLeft) return;
    if (state == 0 && plat::IsOpeningMark(c)) {
        // Example: a left limit of 40 and a glyph width of 20 draw the opening mark at x 20.
        x = WrapInt(int64_t{boxLeft} - glyphWidth);
        state = 1;
    } else {
        state = 0;
    }
}

void CheckKinsokuAtLineEnd(uint32_t c, int32_t& x, int32_t& y, int32_t glyphWidth,
                           int32_t lineHeight, int32_t boxLeft, int32_t boxRight, int32_t& state) {
    LineEnd(plat::IsLineEndClosingMark, c, x, y, glyphWidth, lineHeight, boxLeft, boxRight, state);
}
