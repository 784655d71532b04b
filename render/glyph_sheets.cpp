/*
 * Builds and serves GlyphSheets. Prepare renders each listed code once with the given CFontDIB
 * into a scratch layer and copies it into its sheet cell: the regular weight goes on the
 * half-width or full-width sheet, and the bold weight goes on the alternative sheet at the same
 * place. The code-to-cell maps are built locally and stored only after every sheet is filled, so a
 * failure leaves the object empty. Ensure rebuilds through Prepare when a code or the size is new.
 * Find and GetCellRect turn a code into a cell and a pixel rectangle, and GetGlyphSheets keeps one
 * instance per glyph size.
 */
#include "render/glyph_sheets.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "core/string.h"
#include "render/dib.h"
#include "render/font_dib.h"

namespace {

// Covers both halves of a pair; a lone half is not a character, so codes above the basic plane
// never get a cell.
bool IsSurrogate(char16_t code) {
    return code >= 0xD800 && code <= 0xDFFF;
}

// Ceiling division: 171 codes in 170 columns take 2 rows, and no codes take 0 rows.
int32_t RowsFor(size_t count, int32_t columns) {
    return static_cast<int32_t>((count + columns - 1) / columns);
}

}  // namespace

GlyphSheets::GlyphSheets() = default;
GlyphSheets::~GlyphSheets() = default;

// Setting glyphSize_ to 0 makes the next Ensure with any nonzero size rebuild from scratch.
void GlyphSheets::Clear() {
    for (auto& sheet : sheets_) sheet.reset();
    halfMap_.clear();
    fullMap_.clear();
    glyphSize_ = 0;
    rowHeight_ = 0;
}

bool GlyphSheets::Prepare(CFontDIB& font, int32_t glyphSize, std::u16string_view codes) {
    // Cleared first, so every early return below leaves the sheets and maps empty, as the callers
    // expect.
    Clear();
    if (glyphSize < 2 || glyphSize > CFontDIB::kLayerSide || font.GetFontLayer() == nullptr) {
        return false;
    }
    const int32_t size = glyphSize;
    const int32_t halfWidth = size / 2;
    // For size 24 this gives 170 columns, and half-width cells are 12 wide; an odd size such as 25
    // also gives 12-wide half cells.
    const int32_t columns = kMaxSheetWidth / size;
    font.SetFont(size, size);
    // A cell is as tall as the font draws it: the glyph size, or more for a
    // face whose letters reach below its em (never more than the font layer).
    const int32_t rowHeight = std::clamp(font.GetDrawnHeight(), size, CFontDIB::kLayerSide);

    // Each kind in the order the list first names it; the cells follow.
    std::vector<char16_t> half, full;
    std::map<char16_t, tagGLYPH_CELL> halfMap, fullMap;
    // The maps double as the duplicate check: emplace fails for a code already seen, so each code
    // is listed once, in first-seen order.
    for (char16_t code : codes) {
        if (code == 0 || IsSurrogate(code)) continue;
        if (IsHalfWidth(code)) {
            if (halfMap.emplace(code, tagGLYPH_CELL{}).second) half.push_back(code);
        } else if (fullMap.emplace(code, tagGLYPH_CELL{}).second) {
            full.push_back(code);
        }
    }
    // Half-width rows first, full-width rows below them, so that both kinds
    // fit on the alternative sheet without overlapping.
    const int32_t halfRows = RowsFor(half.size(), columns);
    const int32_t fullRows = RowsFor(full.size(), columns);
    const int64_t totalRows = int64_t{halfRows} + fullRows;
    // The product is taken in 64 bits so that a long list cannot overflow before it is compared
    // with the largest layer side.
    if (totalRows * rowHeight > CDIB::kMaxLayerSide) return false;

    try {
        // The alternative sheet is as wide as the full-width sheet; half-width cells on it use
        // their own half width, so they sit in the left half of each row.
        const int32_t widths[3] = {columns * halfWidth, columns * size, columns * size};
        // At least one row keeps every layer non-empty; the full-width and alternative sheets take
        // all rows because full-width cells start at row halfRows.
        const int32_t heights[3] = {
            std::max(halfRows, 1) * rowHeight,
            std::max<int32_t>(static_cast<int32_t>(totalRows), 1) * rowHeight,
            std::max<int32_t>(static_cast<int32_t>(totalRows), 1) * rowHeight};
        for (int i = 0; i < 3; ++i) {
            sheets_[i].reset(new CDIB);
            sheets_[i]->Create(widths[i], heights[i]);
        }
        CDIB scratch;
        scratch.Create(size, rowHeight);

        auto place = [&](const std::vector<char16_t>& list, std::map<char16_t, tagGLYPH_CELL>& map,
                         int32_t firstRow, int32_t cellWidth, CDIB& sheet) {
            for (size_t n = 0; n < list.size(); ++n) {
                // With 170 columns, the 171st code (n = 170) lands at column 0, row firstRow + 1.
                const tagGLYPH_CELL cell{static_cast<int32_t>(n % columns),
                                         firstRow + static_cast<int32_t>(n / columns)};
                map[list[n]] = cell;
                const CStringUTF8 text(std::u16string(1, list[n]));
                const int32_t x = cell.column * cellWidth;
                const int32_t y = cell.row * rowHeight;
                // A copy writes under the font's cell only what the glyph
                // drew there: the rows below are cleared of the last glyph.
                scratch.ClearAll();
                font.DrawText(text, 0, 0, 0xFFFFFF, 0, &scratch, 0);
                // Mode 1 copies whole pixels, so the sheet holds white colour with the glyph's
                // coverage as alpha.
                sheet.BltCopy(x, y, cellWidth, rowHeight, &scratch, 0, 0, 1);
                scratch.ClearAll();
                font.DrawText(text, 0, 0, 0xFFFFFF, 0, &scratch, kFontBold);
                sheets_[kAlternativeSheet]->BltCopy(x, y, cellWidth, rowHeight, &scratch, 0, 0, 1);
            }
        };
        place(half, halfMap, 0, halfWidth, *sheets_[kHalfWidthSheet]);
        place(full, fullMap, halfRows, size, *sheets_[kFullWidthSheet]);
    } catch (const CStringUTF8&) {
        Clear();
        return false;
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
    // The maps and sizes are committed only here, after every cell has been drawn.
    halfMap_ = std::move(halfMap);
    fullMap_ = std::move(fullMap);
    glyphSize_ = size;
    rowHeight_ = rowHeight;
    return true;
}

bool GlyphSheets::Ensure(CFontDIB& font, int32_t glyphSize, std::u16string_view codes) {
    // A different size counts as missing at once; otherwise every real code of the list is looked
    // up until one lacks a cell.
    const bool sameSize = glyphSize == glyphSize_;
    bool missing = !sameSize;
    for (char16_t code : codes) {
        if (missing) break;
        if (code != 0 && !IsSurrogate(code) && Find(code).column < 0) missing = true;
    }
    if (!missing) return true;
    // Held codes are re-listed in ascending code order from the maps, so a rebuild can move
    // existing codes to new cells; cells read before Ensure may be stale afterwards.
    std::u16string all;
    if (sameSize) {
        for (const auto& [code, cell] : halfMap_) all.push_back(code);
        for (const auto& [code, cell] : fullMap_) all.push_back(code);
    }
    all.append(codes);
    return Prepare(font, glyphSize, all);
}

tagGLYPH_CELL GlyphSheets::Find(char16_t code) const {
    // The same width test that chose the map in Prepare chooses it here, so a code is only ever
    // looked for where it could have been placed.
    const auto& map = IsHalfWidth(code) ? halfMap_ : fullMap_;
    auto it = map.find(code);
    return it == map.end() ? tagGLYPH_CELL{} : it->second;
}

RECT GlyphSheets::GetCellRect(char16_t code) const {
    const tagGLYPH_CELL cell = Find(code);
    if (cell.column < 0) return RECT{};
    // A half-width cell is glyphSize_ / 2 wide, matching the x step Prepare used for it.
    const int32_t width = IsHalfWidth(code) ? glyphSize_ / 2 : glyphSize_;
    const int32_t left = cell.column * width;
    const int32_t top = cell.row * rowHeight_;
    return RECT{left, top, left + width, top + rowHeight_};
}

ILayer* GlyphSheets::GetSheet(Sheet sheet) const {
    // Out-of-range values give null instead of indexing past the array.
    if (sheet < kHalfWidthSheet || sheet > kAlternativeSheet) return nullptr;
    return sheets_[sheet].get();
}

GlyphSheets& GetGlyphSheets(int32_t glyphSize) {
    // std::map never moves its elements, so a reference returned for one size stays valid as other
    // sizes are added.
    static std::map<int32_t, GlyphSheets> sheets;
    return sheets[glyphSize];
}
