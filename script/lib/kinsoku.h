// The line-breaking rule for Japanese punctuation: a closing mark arriving
// past the right edge hangs there instead of starting a line (two may hang,
// not a third), and in line-start mode an opening mark at the start of a
// line hangs one glyph into the left margin.
#pragma once
#include <cstdint>

// Applies the rule to the character about to be drawn at (x, y). state is
// the owner's word: 1 while a mark hangs, 0 after a wrap or a plain start.
void CheckKinsoku(uint32_t character, int32_t& x, int32_t& y, int32_t glyphWidth,
                  int32_t lineHeight, int32_t boxLeft, int32_t boxRight, int32_t& state,
                  bool lineStartMode);
// The line-end half alone, with its own list of closing marks (which adds
// the full-width comma); for the language-text layouters.
void CheckKinsokuAtLineEnd(uint32_t character, int32_t& x, int32_t& y, int32_t glyphWidth,
                           int32_t lineHeight, int32_t boxLeft, int32_t boxRight, int32_t& state);
