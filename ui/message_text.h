// The engine's own texts on screen: language texts laid out from the text
// system values of the variable store into the numbered text layer, glyph by
// glyph from the glyph sheets with an outline.
//
// The text style is not passed around: it is read from (and the pen written
// back to) system values, which the script sets:
//   30 cell size (the full-width advance), 31 line height, 32 outline
//   colour, 33 text colour, 34 glyph size, 35 line height after a ruby
//   segment, 38 glyph size of ruby text, 46-49 text box (left, top, right,
//   bottom), 50-51 pen, 53 number of the sprite layer that takes the text.
//
// A language text may hold backslash-n (new line), backslash-i (dropped by
// the character layouter; switches the word layouter between the ordinary
// and the bold sheet), backslash-r (ruby on and off) and ":myname:" (the
// player's name, kept in the variable store's flag buffer at
// kPlayerNameOffset). Every other backslash is an ordinary character.
//
// The layout record is the text position record of the text drawer
// (tagDRAW_TEXT_PARAM): pen, half cell, line height, colours, box, the
// line-break byte and the number of the target layer; its style field
// carries the glyph sheet selector.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/lib/draw_text.h"

class CScriptDocument;
class ILayer;
struct LANGUAGE_TABLE_HOLDER;

// The code that stands for the player's name inside a laid-out text.
constexpr char16_t kPlayerNameCode = 0xFFAF;

class CMessageText {
public:
    // doc: the variable store, the log, the measuring state, the fonts and
    // the numbered layers; table: the system language table (may be null:
    // every id is then missing); language: the document's language index.
    CMessageText(CScriptDocument& doc, const LANGUAGE_TABLE_HOLDER* table, int32_t language);

    // Shows the text of the id in the current language at the pen of the
    // system values, and records the id in the open backlog entry.
    void LayoutMessage(int32_t id);
    // Lays out one segment (ordinary or ruby) and advances the pen.
    void LayoutTextSegment(std::u16string_view text, bool ruby);
    // Lays out the record's text (every character narrow, else nothing) with
    // the word layouter at the glyph size; the record's pen advances.
    void LayoutUtf8Text(tagDRAW_TEXT_PARAM& record, int32_t glyphSize);
    // The units of the id's text with their backslash sequences; with
    // language 1 a backslash-n goes between two words wherever the next
    // word would pass the right of the text box.
    void GetLanguageTextUnits(int32_t id, std::vector<char16_t>& units) const;

    // The units of the word at the start of the text: up to and with the
    // first space, or up to the player's name code or a backslash-i, -n or
    // -r, or to the end; a word is never empty when the text is not (a
    // sequence at the start is a word of its own). Returns its length.
    static size_t ExtractWord(std::u16string_view text, std::u16string& word);
    // Width in half-width columns as the segment counts it: codes below 256
    // and U+2014 one, others two, escapes and units between backslash-r
    // pairs nothing.
    static int32_t CountColumns(std::u16string_view text);

    // The line-breaking state (1 while a closing mark hangs); cleared by
    // every wrap.
    int32_t kinsokuState = 0;

private:
    // The layouters: false when the layout stopped at the box bottom (or a
    // box too small for one character).
    bool LayoutCharacters(tagDRAW_TEXT_PARAM& r, std::u16string_view text, int32_t glyphSize,
                          ILayer* target);
    bool LayoutWords(tagDRAW_TEXT_PARAM& r, std::u16string_view text, int32_t glyphSize,
                     ILayer* target);
    void DrawPlayerName(tagDRAW_TEXT_PARAM& r, ILayer* target);
    int32_t Sys(uint32_t index) const;

    CScriptDocument& doc_;
    const LANGUAGE_TABLE_HOLDER* table_;
    int32_t language_;
};
