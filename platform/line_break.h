// Where a line of text may break. The marks of Japanese punctuation that
// must not start a line (closing marks) or end one (opening marks), as the
// message window and the script's text drawing keep them, and the message
// boxes' breaking of a text into lines of a width.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace plat {

// Closing marks: "）〕］｝〉》」』】。、・？！”’".
bool IsClosingMark(char32_t c);
// The closing marks with the full-width comma "，": the list the engine's own
// language texts are laid out with.
bool IsLineEndClosingMark(char32_t c);
// Opening marks: "（〔［｛〈《「『【・" (the middle dot is in both lists).
bool IsOpeningMark(char32_t c);

// Breaks `text` into lines at most `width` wide, `advance` telling the width
// of each character. A new line ('\n', a "\r\n" too) always breaks; spaces
// at a break are dropped. Japanese and other ideographic text breaks
// between any two characters, except before a closing mark (the line-end
// list) and after an opening mark; other text breaks only after spaces, so
// a word or a file name ("Save/change.jnl") stays whole. Only a word wider
// than a line is cut, where it reaches the edge.
std::vector<std::u32string> BreakLines(const std::u32string& text, float width,
                                       const std::function<float(char32_t)>& advance);

}  // namespace plat
