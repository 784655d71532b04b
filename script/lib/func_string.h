// The text drawer: lays a text out character by character into a layer at
// the pen of a text record, one glyph cell at a time, and leaves the pen
// where the next text continues. The interpreter's text output, the value
// library, the backlog, the message window and the save screen share it.
#pragma once
#include <array>
#include <cstdint>

#include "script/lib/draw_text.h"

class CFontDIB;
class ILayer;

class CFuncString {
public:
    // fonts: the three fonts text is drawn with when the caller names none;
    // selector picks the current one (1 the second, 2 the third, anything
    // else the first). lineStartWord: the line-breaking rule's word, which
    // lives with the caller across texts. With sceneSkip nothing is drawn.
    CFuncString(const std::array<CFontDIB*, 3>& fonts, int32_t selector, int32_t& lineStartWord,
                bool sceneSkip);

    CFontDIB* CurrentFont() const;

    // Draws record.text at the record's pen into target with font (the
    // current font when null) and advances the pen. Each character takes
    // half a cell per column; a line feed, the right limit (without the
    // line-breaking rule) or the rule itself move the pen to the line start
    // one cell lower, and drawing stops where the next line would pass the
    // bottom limit. A glyph cell that lies wholly outside the target is not
    // drawn, but the pen still moves past it. Without a target nothing is
    // drawn and the record stays as it is; without a font the pen moves as
    // if the glyphs had been drawn.
    void DrawText(tagDRAW_TEXT_PARAM& record, ILayer* target, CFontDIB* font = nullptr);

private:
    std::array<CFontDIB*, 3> fonts_;
    int32_t selector_;
    int32_t& lineStart_;
    bool sceneSkip_;
};
