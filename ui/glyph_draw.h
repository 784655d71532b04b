// Outlined glyphs of the message text, drawn from the glyph sheets: one cell
// is copied into a 40 x 60 scratch layer, tinted, and blended into the
// target nine times in the outline colour (in place and shifted by one pixel
// to all eight sides) and once more in the text colour.
//
// The sheets of each glyph size are filled on first use from the engine's
// own font of the face set here: a code the sheets lack is rendered into
// them when a text that holds it is prepared.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/string.h"

class ILayer;

// The width of the scratch layer, and so the largest glyph drawn whole.
constexpr int32_t kGlyphScratchSide = 40;
// Its height: room below a glyph of that size for the letters of a face
// whose cell reaches below its em (see GlyphSheets).
constexpr int32_t kGlyphScratchHeight = kGlyphScratchSide * 3 / 2;

// The glyph size the drawing uses (the height of every glyph; half-width
// codes are half as wide).
void SetGlyphSize(int32_t size);
int32_t GetGlyphSize();
// The face the sheets are rendered with; a change empties every sheet.
// Until set, "ＭＳ ゴシック".
void SetGlyphFace(const CStringUTF8& face);
// Makes sure the sheets of the current glyph size hold every code of the
// text. False when the sheets cannot be made (they are then empty and the
// glyphs draw nothing).
bool PrepareGlyphs(std::u16string_view text);

// Sheet selectors: 1 draws from the alternative (bold) sheet, any other
// value from the half-width or full-width sheet of the code.
enum : int32_t { kGlyphSheetAlternative = 1, kGlyphSheetOrdinary = 3 };

// Draws the code's glyph with the top-left corner of its cell at (x, y) in
// the text colour with a one-pixel outline (colours 0xRRGGBB). Codes below
// 256 and U+2014 are half-width. A code without a cell, or no target, draws
// nothing.
void DrawOutlinedGlyph(char16_t code, int32_t x, int32_t y, uint32_t textColour,
                       uint32_t outlineColour, ILayer* target, int32_t sheetSelector);
