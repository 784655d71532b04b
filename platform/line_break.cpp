/*
 * Breaks text into lines no wider than a given width. BreakLines splits the text at '\n' and drops
 * a '\r' just before it. BreakParagraph then measures each paragraph with the caller's advance,
 * remembering the last place MayBreak allows, and the mark lists feed both MayBreak and the public
 * queries. An empty text or empty paragraph still adds one empty line.
 */
#include "platform/line_break.h"

#include <algorithm>
#include <iterator>

namespace plat {

namespace {

constexpr char32_t kClosing[] = {0xFF09, 0x3015, 0xFF3D, 0xFF5D, 0x3009, 0x300B, 0x300D, 0x300F,
                                 0x3011, 0x3002, 0x3001, 0x30FB, 0xFF1F, 0xFF01, 0x201D, 0x2019};
constexpr char32_t kFullWidthComma = 0xFF0C;
constexpr char32_t kOpening[] = {0xFF08, 0x3014, 0xFF3B, 0xFF5B, 0x3008,
                                 0x300A, 0x300C, 0x300E, 0x3010, 0x30FB};

template <size_t N>
bool In(const char32_t (&list)[N], char32_t c) {
    return std::find(std::begin(list), std::end(list), c) != std::end(list);
}

bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t';
}

// Ideographic text: CJK punctuation, kana, ideographs, Hangul and the
// full- and half-width forms.
bool BreaksAnywhere(char32_t c) {
    // Every code point from 0x2E80 up counts, not only the scripts named above.
    return c >= 0x2E80;
}

// A line may end between `before` and `after`.
bool MayBreak(char32_t before, char32_t after) {
    // The order matters. There is never a break before a space, because the space stays and is
    // trimmed from the line's end. There is always a break after a space. Next come the mark
    // vetoes, and only then the ideographic rule.
    if (IsSpace(after)) return false;
    if (IsSpace(before)) return true;
    if (IsOpeningMark(before) || IsLineEndClosingMark(after)) return false;
    return BreaksAnywhere(before) || BreaksAnywhere(after);
}

void TrimSpaces(std::u32string& line) {
    while (!line.empty() && IsSpace(line.back())) line.pop_back();
}

// One paragraph (text without new lines) into lines.
void BreakParagraph(const std::u32string& text, float width,
                    const std::function<float(char32_t)>& advance,
                    std::vector<std::u32string>& lines) {
    const size_t n = text.size();
    size_t begin = 0;
    do {
        float used = 0.0f;
        size_t breakAt = 0, i = begin;  // breakAt: the last place the line may end
        for (; i < n; ++i) {
            // A break point is recorded only past the line's first character, so a line is never
            // empty. If breakAt stays at or below begin, no break was seen.
            if (i > begin && MayBreak(text[i - 1], text[i])) breakAt = i;
            const float w = advance(text[i]);
            // Spaces may run past the edge: they go with the break.
            if (i > begin && !IsSpace(text[i]) && used + w > width) break;
            used += w;
        }
        // Width 5, advance 1, "ab cdefg": 'e' would reach 6 at i=5, and the last break point is 3.
        // The first line is "ab " trimmed to "ab", then the rest fits and "cdefg" runs to the end.
        // With no break point, the line is cut at i.
        const size_t end = i == n ? n : breakAt > begin ? breakAt : i;
        lines.push_back(text.substr(begin, end - begin));
        TrimSpaces(lines.back());
        // Spaces after the break are skipped, so the next line never starts with them.
        begin = end;
        while (begin < n && IsSpace(text[begin])) ++begin;
    } while (begin < n);
}

}  // namespace

bool IsClosingMark(char32_t c) {
    return In(kClosing, c);
}

bool IsLineEndClosingMark(char32_t c) {
    return c == kFullWidthComma || In(kClosing, c);
}

bool IsOpeningMark(char32_t c) {
    return In(kOpening, c);
}

std::vector<std::u32string> BreakLines(const std::u32string& text, float width,
                                       const std::function<float(char32_t)>& advance) {
    std::vector<std::u32string> lines;
    for (size_t start = 0;;) {
        const size_t end = text.find(U'\n', start);
        std::u32string paragraph =
            text.substr(start, end == std::u32string::npos ? end : end - start);
        if (!paragraph.empty() && paragraph.back() == U'\r') paragraph.pop_back();
        BreakParagraph(paragraph, width, advance, lines);
        if (end == std::u32string::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace plat
