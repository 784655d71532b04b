#include "script/lib/func_string.h"

#include <string>

#include "core/file.h"
#include "render/font_dib.h"
#include "render/layer.h"
#include "script/lib/kinsoku.h"

namespace {

// The edge reaches two pixels past the glyph cell to the right and below.
constexpr int64_t kEdgeReach = 2;

// True when some pixel of the glyph cell at (x, y) lies inside the target.
bool CellTouches(ILayer& target, const CFontDIB& font, int64_t x, int64_t y) {
    const int64_t w = int64_t{font.GetCellWidth()} + kEdgeReach;
    const int64_t h = int64_t{font.GetCellHeight()} + kEdgeReach;
    return x + w > 0 && y + h > 0 && x < target.GetWidth() && y < target.GetHeight();
}

}  // namespace

CFuncString::CFuncString(const std::array<CFontDIB*, 3>& fonts, int32_t selector,
                         int32_t& lineStartWord, bool sceneSkip)
    : fonts_(fonts), selector_(selector), lineStart_(lineStartWord), sceneSkip_(sceneSkip) {}

CFontDIB* CFuncString::CurrentFont() const {
    if (selector_ == 1) return fonts_[1];
    if (selector_ == 2) return fonts_[2];
    return fonts_[0];
}

void CFuncString::DrawText(tagDRAW_TEXT_PARAM& r, ILayer* target, CFontDIB* font) {
    if (sceneSkip_ || target == nullptr) return;
    if (font == nullptr) font = CurrentFont();
    // The task worker composes frames from the same layers under RenderLock.
    CLockGuard render(RenderLock);

    const std::string& text = r.text.Str();
    const int32_t cellWidth = WrapInt(int64_t{r.halfCellWidth} * 2);
    // Moves the pen to the start of the next line; false when that line
    // would reach the bottom limit.
    auto newLine = [&r] {
        r.x = r.lineStartX;
        r.y = WrapInt(int64_t{r.y} + r.cellHeight);
        return int64_t{r.y} + r.cellHeight < r.bottomLimit;
    };
    size_t pos = 0;
    while (pos < text.size()) {
        size_t n = static_cast<size_t>(r.text.GetCharBytes(static_cast<unsigned char>(text[pos])));
        if (n > text.size() - pos) n = text.size() - pos;
        const std::string one = text.substr(pos, n);
        pos += n;
        if (one == "\n") {
            if (!newLine()) return;
            continue;
        }
        const int32_t columns = r.text.IsWideChar(one) ? 2 : 1;
        if (r.lineBreakRule == 1) {
            CheckKinsoku(CodePointFromUtf16(Utf8ToWide(one)), r.x, r.y, cellWidth, r.cellHeight,
                         r.lineStartX, r.rightLimit, lineStart_, true);
        }
        if (int64_t{r.y} + r.cellHeight > r.bottomLimit) return;
        if (font != nullptr && CellTouches(*target, *font, r.x, r.y)) {
            font->DrawText(CStringUTF8(one), r.x, r.y, static_cast<uint32_t>(r.textColor),
                           static_cast<uint32_t>(r.edgeColor), target,
                           static_cast<uint32_t>(r.style));
        }
        r.x = WrapInt(int64_t{r.x} + int64_t{r.halfCellWidth} * columns);
        if (r.lineBreakRule == 0 && r.x >= r.rightLimit && !newLine()) return;
    }
}
