/*
 * Lays out language texts for the script document. LayoutMessage reads the id's text, turns
 * ":myname:" into the player-name code and cuts the text at each backslash-r into ordinary and
 * ruby segments. Each segment goes to LayoutTextSegment. It reads the style and pen from system
 * values, then either only counts columns for a measuring run or draws under the render lock and
 * writes the pen back. Language 1 is drawn word by word and every other language character by
 * character. Both layouters share kinsokuState and stop at the bottom of the box.
 * GetLanguageTextUnits pre-wraps language 1 text by inserting backslash-n.
 */
#include "ui/message_text.h"

#include <array>

#include "core/config.h"
#include "core/file.h"
#include "render/glyph_sheets.h"
#include "script/lib/func_string.h"
#include "script/lib/kinsoku.h"
#include "script/lib/script_document.h"
#include "ui/glyph_draw.h"
#include "ui/language_table.h"

namespace {

constexpr char16_t kBackslash = u'\\';

bool IsHalf(char16_t c) {
    return GlyphSheets::IsHalfWidth(c);
}

// A backslash sequence that starts at i: 'n', 'i' or 'r'; 0 for none.
char16_t EscapeAt(std::u16string_view t, size_t i) {
    // A backslash in the last unit has no letter after it and stays an ordinary character.
    if (t[i] != kBackslash || i + 1 >= t.size()) return 0;
    const char16_t c = t[i + 1];
    return c == u'n' || c == u'i' || c == u'r' ? c : 0;
}

constexpr std::u16string_view kMyName = u":myname:";

}  // namespace

// doc_ is held by reference, so the document must outlive this object.
CMessageText::CMessageText(CScriptDocument& doc, const LANGUAGE_TABLE_HOLDER* table,
                           int32_t language)
    : doc_(doc), table_(table), language_(language) {}

int32_t CMessageText::Sys(uint32_t index) const {
    return SystemInt(doc_.variables, index);
}

// Example: "ab cd" gives "ab " and returns 3. "ab\ncd" gives "ab" and returns 2, and the next call
// then returns the two-unit "\n" on its own.
size_t CMessageText::ExtractWord(std::u16string_view text, std::u16string& word) {
    word.clear();
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == kPlayerNameCode || EscapeAt(text, i) != 0) {
            // The sequence is returned alone so that callers can recognise it by its size and
            // first unit.
            if (i == 0) {
                // A sequence at the start is a word of its own.
                const size_t n = text[0] == kPlayerNameCode ? 1 : 2;
                word.assign(text.substr(0, n));
                return n;
            }
            break;
        }
        word.push_back(text[i]);
        if (text[i++] == u' ') break;
    }
    return i;
}

// Example: "a\rxy\rb" counts a and b and nothing for xy, because units between the backslash-r
// pair add no columns.
int32_t CMessageText::CountColumns(std::u16string_view text) {
    int32_t columns = 0;
    bool inRuby = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (const char16_t e = EscapeAt(text, i)) {
            if (e == u'r') inRuby = !inRuby;
            ++i;
            continue;
        }
        if (!inRuby) columns += IsHalf(text[i]) ? 1 : 2;
    }
    return columns;
}

void CMessageText::LayoutMessage(int32_t id) {
    const char16_t* found = table_ != nullptr ? table_->GetTextPointer(language_, id) : nullptr;
    if (found == nullptr) return;
    const std::u16string_view text(found);

    // The log entry takes the id even when the scene is being skipped, since the skip test comes
    // after. It is not recorded while measuring, and only when both the record and entry-open
    // flags are set.
    const uint32_t flags = doc_.variables.SystemFlags();
    const bool measuring = flags & (kSysFlagMeasureTotal | kSysFlagMeasureLines);
    if (!measuring &&
        (flags & (kSysFlagRecord | kSysFlagEntryOpen)) == (kSysFlagRecord | kSysFlagEntryOpen)) {
        if (LOG_ENTRY* entry = doc_.Manager().log.Current()) entry->messageId = id;
    }
    if (doc_.IsSceneSkip()) return;

    std::u16string segment;
    bool ruby = false;
    int32_t saved[6] = {};
    // Empty segments are never laid out, for example at two adjacent backslash-r sequences.
    auto flush = [&] {
        if (!segment.empty()) LayoutTextSegment(segment, ruby);
        segment.clear();
    };
    for (size_t i = 0; i < text.size();) {
        const char16_t e = EscapeAt(text, i);
        // Backslash-n and backslash-i stay in the segment so that the layouters handle them.
        if (e == u'n' || e == u'i') {
            segment.append(text.substr(i, 2));
            i += 2;
        } else if (e == u'r') {
            // The segment is flushed before ruby is toggled, so the text gathered so far is laid
            // out in the mode it was written in.
            flush();
            ruby = !ruby;
            // The six consecutive system values starting at kSysLineStartX are saved when ruby
            // opens and restored when it closes. As a result a ruby segment leaves the box and pen
            // as they were after the base text. An unclosed ruby is laid out by the final flush
            // and nothing is restored.
            for (uint32_t k = 0; k < 6; ++k) {
                if (ruby) {
                    saved[k] = Sys(kSysLineStartX + k);
                } else {
                    SetSystemInt(doc_.variables, kSysLineStartX + k, saved[k]);
                }
            }
            i += 2;
        } else if (text.substr(i, kMyName.size()) == kMyName) {
            segment.push_back(kPlayerNameCode);
            i += kMyName.size();
        } else {
            segment.push_back(text[i++]);
        }
    }
    flush();
}

void CMessageText::LayoutTextSegment(std::u16string_view text, bool ruby) {
    const int32_t cell = Sys(kSysCellWidth);
    const int32_t glyph = ruby ? Sys(kSysRubyCellWidth) : Sys(kSysGlyphWidth);
    tagDRAW_TEXT_PARAM r;
    // The glyph is centred in its cell. Example: cell 32 and glyph 24 give pen+4. A ruby segment
    // uses half the cell, so cell 32 and ruby glyph 12 give (16-12)/2 = pen+2.
    r.x = ruby ? WrapInt((int64_t{cell} / 2 - glyph) / 2 + Sys(kSysPenX))
               : WrapInt((int64_t{cell} - glyph) / 2 + Sys(kSysPenX));
    r.y = Sys(kSysPenY);
    // Ruby advances a quarter cell for each half-width character, against half a cell for ordinary
    // text.
    r.halfCellWidth = ruby ? cell / 4 : cell / 2;
    r.cellHeight = Sys(kSysLineHeight);
    r.textColor = Sys(kSysTextColor);
    r.edgeColor = Sys(kSysEdgeColor);
    r.style = kGlyphSheetOrdinary;
    r.lineStartX = Sys(kSysLineStartX);
    r.lineStartY = Sys(kSysLineStartY);
    r.rightLimit = Sys(kSysRightLimit);
    r.bottomLimit = Sys(kSysBottomLimit);
    // Line-break rule 1 always applies here, so LayoutCharacters wraps through the kinsoku check
    // rather than at the right edge.
    r.lineBreakRule = 1;
    r.layer = Sys(kSysTextLayer);

    // A screen running a script to measure it: the width is counted, nothing
    // is drawn and the pen stays.
    if (doc_.variables.SystemFlags() & (kSysFlagMeasureTotal | kSysFlagMeasureLines)) {
        // Ruby adds no width to the measure. Ordinary text is added to the last line, which is
        // created at 0 if the list is empty, and to the total.
        if (!ruby) {
            const int32_t width = CountColumns(text);
            std::vector<int32_t>& lines = doc_.measure.lines;
            if (lines.empty()) lines.push_back(0);
            lines.back() = WrapInt(int64_t{lines.back()} + width);
            doc_.measure.total = WrapInt(int64_t{doc_.measure.total} + width);
        }
        return;
    }

    ILayer* target = doc_.TextLayer(r.layer);
    SetGlyphFace(GetFontFaceName(language_));
    SetGlyphSize(glyph);
    PrepareGlyphs(text);
    {
        CLockGuard render(RenderLock);
        // The word layouter starts at the bare pen, with no centring offset, and with a half cell
        // of half the glyph width.
        if (language_ == 1) {
            r.x = Sys(kSysPenX);
            r.halfCellWidth = Sys(kSysGlyphWidth) / 2;
            LayoutWords(r, text, glyph, target);
        } else {
            LayoutCharacters(r, text, glyph, target);
        }
    }
    // For ruby these pen values hold only until LayoutMessage restores the saved values at the
    // closing backslash-r.
    SetSystemInt(doc_.variables, kSysPenX,
                 ruby ? WrapInt(int64_t{r.x} - (int64_t{cell} - Sys(kSysGlyphWidth)) / 2) : r.x);
    SetSystemInt(doc_.variables, kSysPenY,
                 ruby ? WrapInt(int64_t{Sys(kSysGlyphHeight)} - Sys(kSysLineHeight) + r.y) : r.y);
}

bool CMessageText::LayoutCharacters(tagDRAW_TEXT_PARAM& r, std::u16string_view text,
                                    int32_t glyphSize, ILayer* target) {
    // This extra offset centres a glyph of glyphSize inside the half cell. Example: half cell 16
    // and glyph 24 give (16-12)/2 = 2.
    const int32_t centre = (r.halfCellWidth - glyphSize / 2) / 2;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Backslash-i and backslash-r are dropped here. Only backslash-n moves the pen, to the
        // start of the next line.
        if (const char16_t e = EscapeAt(text, i)) {
            if (e == u'n') {
                r.x = r.lineStartX;
                r.y = WrapInt(int64_t{r.y} + r.cellHeight);
            }
            ++i;
            continue;
        }
        if (c == kPlayerNameCode) {
            DrawPlayerName(r, target);
            continue;
        }
        const int32_t advance = IsHalf(c) ? r.halfCellWidth : WrapInt(int64_t{r.halfCellWidth} * 2);
        if (r.lineBreakRule == 1) {
            CheckKinsokuAtLineEnd(c, r.x, r.y, WrapInt(int64_t{r.halfCellWidth} * 2), r.cellHeight,
                                  r.lineStartX, r.rightLimit, kinsokuState);
        }
        // A line fits when its bottom reaches the box bottom exactly. Example: y 400, height 40
        // and bottom 440 still draw.
        if (int64_t{r.y} + r.cellHeight > r.bottomLimit) return false;
        DrawOutlinedGlyph(c, WrapInt(int64_t{r.x} + centre), r.y,
                          static_cast<uint32_t>(r.textColor), static_cast<uint32_t>(r.edgeColor),
                          target, r.style);
        r.x = WrapInt(int64_t{r.x} + advance);
        if (r.lineBreakRule == 0 && r.x >= r.rightLimit) {
            r.x = r.lineStartX;
            r.y = WrapInt(int64_t{r.y} + r.cellHeight);
            // This wrap uses >=, so a new line ending exactly at the bottom already stops the
            // layout.
            if (int64_t{r.y} + r.cellHeight >= r.bottomLimit) return false;
        }
    }
    return true;
}

bool CMessageText::LayoutWords(tagDRAW_TEXT_PARAM& r, std::u16string_view text, int32_t glyphSize,
                               ILayer* target) {
    const int32_t centre = (r.halfCellWidth - glyphSize / 2) / 2;
    bool bold = false;
    // The lambda returns false when the new line would pass the box bottom. Every wrap also clears
    // kinsokuState.
    auto newLine = [&r, this] {
        r.x = r.lineStartX;
        r.y = WrapInt(int64_t{r.y} + r.cellHeight);
        kinsokuState = 0;
        return int64_t{r.y} + r.cellHeight <= r.bottomLimit;
    };
    auto advanceOf = [&r](char16_t c) {
        return IsHalf(c) ? int64_t{r.halfCellWidth} : int64_t{r.halfCellWidth} * 2;
    };
    std::u16string word;
    for (size_t i = 0; i < text.size();) {
        i += ExtractWord(text.substr(i), word);
        // Only a word of its own can be a sequence, because ExtractWord splits before each one. A
        // backslash-r word is skipped.
        if (word.size() == 2 && EscapeAt(word, 0) != 0) {
            if (word[1] == u'n' && !newLine()) return false;
            if (word[1] == u'i') bold = !bold;
            continue;
        }
        if (word[0] == kPlayerNameCode) {
            DrawPlayerName(r, target);
            continue;
        }
        // A word that no longer fits on the line starts the next one (its
        // closing space may hang past the edge).
        int64_t width = 0;
        for (char16_t c : word) width += advanceOf(c);
        // Example: half cell 10, right limit 100, pen 60 and the word "hello " measure 60 - 10 =
        // 50. Since 110 > 100 the word moves to a new line. A word already at the line start is
        // never moved.
        if (word.back() == u' ') width -= advanceOf(u' ');
        if (r.x != r.lineStartX && int64_t{r.x} + width > r.rightLimit && !newLine()) return false;
        for (char16_t c : word) {
            const int64_t advance = advanceOf(c);
            if (int64_t{r.x} + advance > r.rightLimit) {
                if (c == u' ') continue;  // a space at the end of a line is dropped
                // A word longer than the line is broken; a box too narrow
                // for one character ends the layout.
                if (r.x == r.lineStartX || !newLine()) return false;
                if (int64_t{r.x} + advance > r.rightLimit) return false;
            }
            if (int64_t{r.y} + r.cellHeight > r.bottomLimit) return false;
            DrawOutlinedGlyph(c, WrapInt(int64_t{r.x} + centre), r.y,
                              static_cast<uint32_t>(r.textColor),
                              static_cast<uint32_t>(r.edgeColor), target,
                              bold ? kGlyphSheetAlternative : r.style);
            r.x = WrapInt(r.x + advance);
        }
    }
    return true;
}

void CMessageText::DrawPlayerName(tagDRAW_TEXT_PARAM& r, ILayer* target) {
    // The name is the bytes at kPlayerNameOffset up to the first zero, at most kPlayerNameSize and
    // never past the buffer end. An empty name draws nothing.
    const std::vector<uint8_t>& buffer = doc_.variables.flagBuffer;
    if (buffer.size() <= kPlayerNameOffset) return;
    const size_t room = std::min(kPlayerNameSize, buffer.size() - kPlayerNameOffset);
    const auto* start = reinterpret_cast<const char*>(buffer.data() + kPlayerNameOffset);
    size_t n = 0;
    while (n < room && start[n] != 0) ++n;
    if (n == 0) return;
    // The record's text is overwritten with the name before the string drawer is given the record.
    r.text = CStringUTF8(std::string(start, n));
    std::array<CFontDIB*, 3> fonts = {doc_.TextFont(0), doc_.TextFont(1), doc_.TextFont(2)};
    CFuncString(fonts, doc_.FontSelector(), doc_.Manager().lineStart, doc_.IsSceneSkip())
        .DrawText(r, target);
}

void CMessageText::LayoutUtf8Text(tagDRAW_TEXT_PARAM& record, int32_t glyphSize) {
    // The glyph size is set even when the text is then refused.
    SetGlyphSize(glyphSize);
    const std::u16string units = Utf8ToWide(record.text.Str());
    for (char16_t c : units) {
        // One wide unit or any surrogate half refuses the whole text before anything is drawn.
        // This layout always uses the word layouter, whatever the language.
        if (IsWideCodePoint(c) || (c >= 0xD800 && c <= 0xDFFF)) return;
    }
    SetGlyphFace(GetFontFaceName(language_));
    PrepareGlyphs(units);
    CLockGuard render(RenderLock);
    LayoutWords(record, units, glyphSize, doc_.TextLayer(record.layer));
}

void CMessageText::GetLanguageTextUnits(int32_t id, std::vector<char16_t>& units) const {
    units.clear();
    const char16_t* found = table_ != nullptr ? table_->GetTextPointer(language_, id) : nullptr;
    if (found == nullptr) return;
    const std::u16string_view text(found);
    if (language_ != 1) {
        units.assign(text.begin(), text.end());
        return;
    }
    // Words in columns of the glyph size's half cell, against the box width.
    const int64_t boxColumns =
        Sys(kSysGlyphWidth) / 2 > 0
            ? (int64_t{Sys(kSysRightLimit)} - Sys(kSysLineStartX)) / (Sys(kSysGlyphWidth) / 2)
            : 0;
    int64_t column = 0;
    std::u16string word;
    for (size_t i = 0; i < text.size();) {
        i += ExtractWord(text.substr(i), word);
        // A backslash-n in the text resets the count first, so no second break is added after it.
        if (word.size() == 2 && EscapeAt(word, 0) == u'n') column = 0;
        const int64_t width = word.size() == 2 && EscapeAt(word, 0) != 0 ? 0 : CountColumns(word);
        // Example: at column 18 of 20, "word " counts 5 columns, minus one for its closing space.
        // Since 22 > 20, a backslash-n goes before it.
        if (column > 0 && column + width - (word.back() == u' ' ? 1 : 0) > boxColumns) {
            units.push_back(kBackslash);
            units.push_back(u'n');
            column = 0;
        }
        units.insert(units.end(), word.begin(), word.end());
        column += width;
    }
}
