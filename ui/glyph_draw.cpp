#include "ui/glyph_draw.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "render/dib.h"
#include "render/font_dib.h"
#include "render/glyph_sheets.h"

namespace {

// The process-wide record: the scratch layer, the glyph size and the font
// the sheets are rendered with. Main thread only, as every screen is.
struct GlyphRecord {
    CDIB scratch;
    int32_t glyphSize = 0;
    CStringUTF8 face = "ＭＳ ゴシック";
    std::unique_ptr<CFontDIB> font;
};

// Kept for the program's life and never destroyed: the font must not
// outlive the system's font list at exit.
GlyphRecord& Record() {
    static GlyphRecord* record = [] {
        auto* r = new GlyphRecord;
        r->scratch.Create(kGlyphScratchSide, kGlyphScratchHeight);
        return r;
    }();
    return *record;
}

// The eight shifted copies: each stays inside the cell, one pixel shorter
// or narrower on the axis it is shifted along.
constexpr int32_t kShifts[8][2] = {{0, -1},  {0, 1},  {-1, 0}, {1, 0},
                                   {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

}  // namespace

void SetGlyphSize(int32_t size) {
    Record().glyphSize = size;
}

int32_t GetGlyphSize() {
    return Record().glyphSize;
}

void SetGlyphFace(const CStringUTF8& face) {
    GlyphRecord& r = Record();
    if (face == r.face) return;
    r.face = face;
    r.font.reset();
    for (int32_t size = 2; size <= CFontDIB::kLayerSide; ++size) GetGlyphSheets(size).Clear();
}

bool PrepareGlyphs(std::u16string_view text) {
    GlyphRecord& r = Record();
    if (r.glyphSize < 2 || r.glyphSize > CFontDIB::kLayerSide) return false;
    if (!r.font) {
        auto font = std::make_unique<CFontDIB>();
        font->Create(r.face);
        r.font = std::move(font);
    }
    return GetGlyphSheets(r.glyphSize).Ensure(*r.font, r.glyphSize, text);
}

void DrawOutlinedGlyph(char16_t code, int32_t x, int32_t y, uint32_t textColour,
                       uint32_t outlineColour, ILayer* target, int32_t sheetSelector) {
    GlyphRecord& r = Record();
    if (target == nullptr || r.glyphSize <= 0) return;
    const GlyphSheets& sheets = GetGlyphSheets(r.glyphSize);
    const RECT cell = sheets.GetCellRect(code);
    if (cell.right <= cell.left) return;  // no cell: nothing is drawn
    const bool half = GlyphSheets::IsHalfWidth(code);
    ILayer* sheet =
        sheets.GetSheet(sheetSelector == kGlyphSheetAlternative ? GlyphSheets::kAlternativeSheet
                        : half                                  ? GlyphSheets::kHalfWidthSheet
                                                                : GlyphSheets::kFullWidthSheet);
    if (sheet == nullptr) return;
    const int32_t w = std::min(cell.right - cell.left, kGlyphScratchSide);
    const int32_t h = std::min(cell.bottom - cell.top, kGlyphScratchHeight);

    CDIB& scratch = r.scratch;
    scratch.ClearRect(0, 0, kGlyphScratchSide, kGlyphScratchHeight);
    scratch.BltCopy(0, 0, w, h, sheet, cell.left, cell.top, 1);
    scratch.FillRect(0, 0, w, h, outlineColour & 0xFFFFFF, 0);
    target->BltComposite(x, y, w, h, &scratch, 0, 0);
    for (const auto& [dx, dy] : kShifts) {
        target->BltComposite(x + std::max(dx, 0), y + std::max(dy, 0), w - std::abs(dx),
                             h - std::abs(dy), &scratch, std::max(-dx, 0), std::max(-dy, 0));
    }
    scratch.FillRect(0, 0, w, h, textColour & 0xFFFFFF, 0);
    target->BltComposite(x, y, w, h, &scratch, 0, 0);
}
