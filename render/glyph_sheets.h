// Glyph sheets: every character the texts need, rendered once in white with
// coverage alpha into three big layers, and the two maps from a UTF-16 code
// to its cell. The message text layout tints a cell of a sheet instead of
// rendering the outline again.
//
// Codes below 256 and the dash U+2014 are half-width: their cells are half
// the glyph size wide on the half-width sheet and are found in the
// half-width map. Every other code has a cell of the glyph size on the
// full-width sheet, found in the full-width map. Cells are as tall as the
// font draws them (the glyph size, or more for a face whose letters reach
// below its em: the row height). A cell (column, row) lies at
// (column x cell width, row x row height) of its sheet. The
// alternative sheet holds the same characters in the bold weight; the two
// kinds use different rows, so either map's cell, taken at its own width,
// also addresses the alternative sheet.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include "render/rect.h"

class CDIB;
class CFontDIB;
class ILayer;

struct tagGLYPH_CELL {
    int32_t column = -1;
    int32_t row = -1;
    bool operator==(const tagGLYPH_CELL&) const = default;
};
using GLYPH_CELL = tagGLYPH_CELL;

class GlyphSheets {
public:
    enum Sheet : int32_t { kHalfWidthSheet = 0, kFullWidthSheet = 1, kAlternativeSheet = 2 };

    // Sheets are at most this wide; rows are added below as needed.
    static constexpr int32_t kMaxSheetWidth = 4096;

    GlyphSheets();
    ~GlyphSheets();
    GlyphSheets(const GlyphSheets&) = delete;
    GlyphSheets& operator=(const GlyphSheets&) = delete;

    // Half-width characters take half a cell in the layout.
    static bool IsHalfWidth(char16_t code) { return code < 0x100 || code == 0x2014; }

    // Renders every code of the list (repeats and lone surrogates are
    // skipped) with the font, whose cell becomes glyphSize x glyphSize (or
    // taller: the row height), and replaces the sheets and maps. glyphSize
    // must be 2 to the font layer's side. On failure (a bad size, more codes
    // than a sheet can hold, no memory) the sheets and maps are left empty
    // and false is returned.
    bool Prepare(CFontDIB& font, int32_t glyphSize, std::u16string_view codes);
    // Makes sure every code of the list has a cell at the glyph size: when
    // one is missing, or the sheets are of another size, they are prepared
    // again with the codes they held (at that size) and the new ones. The
    // same failures as Prepare.
    bool Ensure(CFontDIB& font, int32_t glyphSize, std::u16string_view codes);
    // Empties the sheets and maps.
    void Clear();

    // The cell of the code in its map; (-1, -1) when it has none.
    tagGLYPH_CELL Find(char16_t code) const;
    // The code's rectangle on its sheet (or on the alternative sheet, which
    // has the same places); empty when it has no cell.
    RECT GetCellRect(char16_t code) const;
    // Null until prepared.
    ILayer* GetSheet(Sheet sheet) const;
    int32_t GetGlyphSize() const { return glyphSize_; }

    const std::map<char16_t, tagGLYPH_CELL>& GetHalfWidthMap() const { return halfMap_; }
    const std::map<char16_t, tagGLYPH_CELL>& GetFullWidthMap() const { return fullMap_; }

private:
    std::unique_ptr<CDIB> sheets_[3];
    std::map<char16_t, tagGLYPH_CELL> halfMap_;
    std::map<char16_t, tagGLYPH_CELL> fullMap_;
    int32_t glyphSize_ = 0;
    int32_t rowHeight_ = 0;
};

// The process-wide sheets and maps of the message text at one glyph size,
// made empty on first use and kept for the program's life.
GlyphSheets& GetGlyphSheets(int32_t glyphSize);
