// The message window's page text: the page as the backlog recorded it, its
// reveal one character cell at a time from the text layer into the window's
// text part, and the name plate drawn over the page.
#include <algorithm>
#include <cstdint>

#include "app/document.h"
#include "app/screen_manager.h"
#include "core/config.h"
#include "platform/sync.h"
#include "render/font_dib.h"
#include "render/sprite_layer.h"
#include "script/lib/draw_text.h"
#include "script/lib/func_string.h"
#include "script/lib/kinsoku.h"
#include "script/log_buffer.h"
#include "script/script_manager.h"
#include "ui/message_text.h"
#include "ui/message_window.h"
#include "ui/system_language.h"

namespace {

// The name plate: the text box and pen, the cell and the drawing style.
constexpr int32_t kPlateLeft = 220, kPlateTop = 80, kPlateRight = 1700, kPlateBottom = 208;
// The plate's text uses half cells of 20 and lines of 40 rows; style 3 goes into the draw record.
constexpr int32_t kPlateHalfCell = 20, kPlateLine = 40, kPlateMode = 3;

// After these characters the reveal waits kPunctuationPause ms more when the setting is on.
bool IsPunctuation(uint32_t c) {
    return c == 0x3002 || c == 0x3001 || c == 0x30FB || c == 0x3000;  // 。、・ and the wide space
}

}  // namespace

LOG_ENTRY* CMesWnd::NewestEntry() {
    return scriptManager_->log.NewestRecorded();
}

// The record is reset first, so a null entry leaves empty text and a count of 0. A UTF-8 page (id
// -1) is counted in characters. A language text is fetched as UTF-16 units and counted in units,
// escape pairs included.
void CMesWnd::FetchPageText(PAGE_TEXT& record, LOG_ENTRY* entry) {
    record = PAGE_TEXT();
    if (entry == nullptr) return;
    record.text = entry->text;
    record.languageId = entry->messageId;
    if (record.languageId == -1) {
        record.count = record.text.GetCharCount();
        return;
    }
    auto* language = dynamic_cast<CSystemLanguage*>(screenManager_->GetLanguage());
    std::vector<char16_t> units;
    CMessageText(*document_, language != nullptr ? &language->Holder() : nullptr,
                 document_->language)
        .GetLanguageTextUnits(record.languageId, units);
    record.units.assign(units.begin(), units.end());
    record.count = static_cast<int32_t>(record.units.size());
}

int32_t CMesWnd::Sys(uint32_t index) {
    return SystemInt(*variables_, index);
}

// The drawn height minus the cell height, never negative; e.g. drawn 46 and cell 40 give 6.
int32_t CMesWnd::RowsBelowCell(const CFontDIB* font) {
    return font != nullptr ? std::max(0, font->GetDrawnHeight() - font->GetCellHeight()) : 0;
}

int32_t CMesWnd::RowsBelowLine() {
    // Language texts stand at the top of their line.
    if (page.text.IsEmpty()) return 0;
    return RowsBelowCell(document_->CurrentTextFont());
}

// The same rectangle is copied source to target. Its height is the line height plus the rows below
// the line, summed in 64 bits and capped at INT32_MAX.
void CMesWnd::CopyCell(int32_t width) {
    ILayer* source = document_->TextLayer(Sys(kSysTextLayer));
    ILayer* pixels = Pixels(text_);
    if (source == nullptr || pixels == nullptr) return;
    const int64_t rows = int64_t{Sys(kSysLineHeight)} + RowsBelowLine();
    CLockGuard render(RenderLock);
    pixels->BltCopy(penX, penY, width, static_cast<int32_t>(std::min<int64_t>(rows, INT32_MAX)),
                    source, penX, penY, 1);
}

void CMesWnd::NewLine() {
    penY = WrapInt(int64_t{penY} + Sys(kSysLineHeight));
    penX = Sys(kSysLineStartX);
}

// E.g. penY 216, line height 40 and bottom 248: 256 > 248, so the line does not fit.
bool CMesWnd::BelowBottom() {
    return int64_t{penY} + Sys(kSysLineHeight) > Sys(kSysBottomLimit);
}

// Each call checks the time, then the bottom, then reveals one character by the kind of text, then
// schedules the next character or completes the page.
int32_t CMesWnd::RevealStep() {
    if (displaying == 0) return 0;
    const uint32_t now = plat::TimeGetTime();
    // The signed difference keeps the test right when the 32-bit millisecond clock wraps.
    if (static_cast<int32_t>(now - nextCharTime) < 0) return 0;
    // At the bottom it returns 0 and leaves displaying set; the rest of the page comes from
    // CompletePage.
    if (BelowBottom()) return 0;
    int32_t pause = 0;
    if (page.text.IsEmpty()) {
        // In language 1 each language-text unit that is not an escape takes half a glyph width.
        if (document_->language == 1) {
            if (!RevealEscape()) {
                ++charIndex;
                const int32_t half = Sys(kSysGlyphWidth) / 2;
                CopyCell(half);
                penX = WrapInt(int64_t{penX} + half);
            }
        } else {
            RevealUnitCharacter();
        }
    } else {
        pause = RevealUtf8Character();
    }
    // The next character comes at now plus the interval plus the pause, e.g. 29 + 300 = 329 ms
    // after punctuation. At the last character, or when the next line no longer fits, the rest is
    // copied at once and the prompt starts.
    if (charIndex < endIndex - 1 && !BelowBottom()) {
        nextCharTime = now + static_cast<uint32_t>(charInterval + pause);
        return 1;
    }
    CompletePage(1, 1);
    return 1;
}

// Only \n and \i pairs are taken. \n starts a new line; \i only skips its two units. A negative
// charIndex is read as 0.
bool CMesWnd::RevealEscape() {
    const size_t at = static_cast<size_t>(std::max(charIndex, 0));
    if (at + 1 >= page.units.size() || page.units[at] != u'\\') return false;
    const char16_t next = page.units[at + 1];
    if (next != u'n' && next != u'i') return false;
    if (next == u'n') NewLine();
    charIndex += 2;
    return true;
}

// Narrow characters take half a cell, and a newline moves the pen. Wide characters go first
// through the line-breaking check, which may move the pen as the interpreter did, then take a
// whole cell unless the line now falls below the bottom.
int32_t CMesWnd::RevealUtf8Character() {
    const std::string one = page.text.GetCharAt(charIndex);
    if (one.empty()) return 0;
    ++charIndex;
    const int32_t cell = Sys(kSysCellWidth);
    if (!page.text.IsWideChar(one)) {
        if (one == "\n") {
            NewLine();
        } else {
            CopyCell(cell / 2);
            penX = WrapInt(int64_t{penX} + cell / 2);
        }
        return 0;
    }
    // The code point drives both the punctuation pause and the line-breaking rule.
    const uint32_t c = CodePointFromUtf16(Utf8ToWide(one));
    const int32_t pause = GetConfigMesWndKutoutenWait() && IsPunctuation(c) ? kPunctuationPause : 0;
    CheckKinsoku(c, penX, penY, cell, Sys(kSysLineHeight), Sys(kSysLineStartX), Sys(kSysRightLimit),
                 kinsokuState_, true);
    if (!BelowBottom()) {
        CopyCell(cell);
        penX = WrapInt(int64_t{penX} + cell);
    }
    return pause;
}

// An index out of range only advances, so the step still moves toward endIndex.
void CMesWnd::RevealUnitCharacter() {
    if (charIndex < 0 || static_cast<size_t>(charIndex) >= page.units.size()) {
        ++charIndex;
        return;
    }
    const char16_t unit = page.units[static_cast<size_t>(charIndex)];
    if (unit < 256 && RevealEscape()) return;
    ++charIndex;
    const int32_t cell = Sys(kSysCellWidth);
    // Units below 256 and the em dash 0x2014 take half a cell; any other unit gets the line-end
    // check and a whole cell.
    if (unit < 256 || unit == 0x2014) {
        CopyCell(cell / 2);
        penX = WrapInt(int64_t{penX} + cell / 2);
        return;
    }
    CheckKinsokuAtLineEnd(unit, penX, penY, cell, Sys(kSysLineHeight), Sys(kSysLineStartX),
                          Sys(kSysRightLimit), kinsokuState_);
    if (!BelowBottom()) {
        CopyCell(cell);
        penX = WrapInt(int64_t{penX} + cell);
    }
}

// The whole 1920 x 280 area is copied in one go. displaying is cleared even when a layer is
// missing, and the prompt starts only if it is not already running.
void CMesWnd::CompletePage(int32_t startPrompt, int32_t redraw) {
    if (displaying != 0) {
        ILayer* source = document_->TextLayer(Sys(kSysTextLayer));
        ILayer* pixels = Pixels(text_);
        if (source != nullptr && pixels != nullptr) {
            CLockGuard render(RenderLock);
            pixels->BltCopy(0, 0, kWidth, kTextHeight, source, 0, 0, 1);
        }
        if (redraw != 0) DrawFrame();
    }
    displaying = 0;
    if (startPrompt != 0 && promptRunning == 0) StartPrompt();
}

// ---- the name plate -----------------------------------------------------------

void CMesWnd::OutputPage() {
    // There is nothing to draw when the newest entry has neither a name text nor a name message
    // id.
    LOG_ENTRY* entry = NewestEntry();
    if (entry == nullptr || (entry->name.IsEmpty() && entry->nameMessageId == -1)) return;
    ILayer* target = document_->TextLayer(Sys(kSysTextLayer));

    // The plate is drawn with its own box and pen; the page's come back.
    constexpr uint32_t kSaved[] = {kSysLineStartX, kSysLineStartY, kSysRightLimit, kSysBottomLimit,
                                   kSysPenX,       kSysPenY,       kSysGlyphWidth, kSysFlags};
    // The eight values are saved before the plate's box and pen replace them. They come back
    // before the copy, so the page's layout and its reveal do not move.
    SCRIPT_VALUE saved[std::size(kSaved)];
    for (size_t i = 0; i < std::size(kSaved); ++i) saved[i] = variables_->systemValues[kSaved[i]];
    // kSysFlags is among the saved values, so these flags are set back afterwards.
    ClearSystemFlag(kSysFlagRecord | kSysFlagEntryOpen);
    SetSystemInt(*variables_, kSysLineStartX, kPlateLeft);
    SetSystemInt(*variables_, kSysLineStartY, kPlateTop);
    SetSystemInt(*variables_, kSysRightLimit, kPlateRight);
    SetSystemInt(*variables_, kSysBottomLimit, kPlateBottom);

    // The rows the name draws under the plate's line, and the columns they
    // span.
    int32_t tailRows = 0, tailRight = kPlateLeft;

    tagDRAW_TEXT_PARAM record = MakeTextRecord(*variables_, entry->name);
    record.x = kPlateLeft;
    record.y = kPlateTop;
    record.halfCellWidth = kPlateHalfCell;
    record.cellHeight = kPlateLine;
    record.textColor = Sys(kSysTextColor);
    record.edgeColor = Sys(kSysEdgeColor);
    record.style = kPlateMode;
    record.lineStartX = kPlateLeft;
    record.lineStartY = kPlateTop;
    record.rightLimit = kPlateRight;
    record.bottomLimit = kPlateBottom;
    record.layer = Sys(kSysTextLayer);

    auto* language = dynamic_cast<CSystemLanguage*>(screenManager_->GetLanguage());
    CMessageText layout(*document_, language != nullptr ? &language->Holder() : nullptr,
                        document_->language);
    // In language 1 a UTF-8 name is first laid out on a copy of the record; it counts as drawn
    // when that moved x. Otherwise the name font draws it.
    if (entry->nameMessageId == -1) {
        bool done = false;
        if (document_->language == 1) {
            tagDRAW_TEXT_PARAM words = record;
            layout.LayoutUtf8Text(words, kPlateGlyph);
            done = words.x != record.x;
        }
        if (!done && target != nullptr) {
            int32_t lineStart = 0;
            CFontDIB* font = nameFont_.get();
            CLockGuard render(RenderLock);
            CFuncString({font, font, font}, 0, lineStart, false).DrawText(record, target, font);
            // The name stands at the top of the plate's line: what its
            // letters draw below their cells falls under the line, across
            // the columns from the plate's left to the last glyph's right
            // (the whole line when the name went on to another).
            tailRows = RowsBelowCell(font);
            // The last glyph's right edge is x after drawing, minus the half cell, plus the cell
            // width; e.g. x 300 and cell 40 give 320. A name that moved down a line takes the full
            // width.
            const int64_t lastRight =
                int64_t{record.x} - kPlateHalfCell + (font != nullptr ? font->GetCellWidth() : 0);
            tailRight = record.y == kPlateTop
                            ? static_cast<int32_t>(std::clamp<int64_t>(lastRight, 0, kWidth))
                            : kWidth;
        }
    } else {
        // Message-id names are laid out through the system pen, set at the plate's corner with
        // glyph width 38.
        SetSystemInt(*variables_, kSysPenX, kPlateLeft);
        SetSystemInt(*variables_, kSysPenY, kPlateTop);
        SetSystemInt(*variables_, kSysGlyphWidth, kPlateGlyph);
        layout.LayoutMessage(entry->nameMessageId);
    }

    for (size_t i = 0; i < std::size(kSaved); ++i) variables_->systemValues[kSaved[i]] = saved[i];
    ILayer* pixels = Pixels(text_);
    if (target != nullptr && pixels != nullptr) {
        CLockGuard render(RenderLock);
        // The plate's line, rows 80 to 119, is copied across the full width from the text layer
        // into the text part.
        pixels->BltCopy(0, kPlateTop, kWidth, kPlateLine, target, 0, kPlateTop, 1);
        // Under the line only the name's own columns: the page's text there
        // comes with its reveal.
        if (tailRows > 0 && tailRight > kPlateLeft)
            pixels->BltCopy(kPlateLeft, kPlateTop + kPlateLine, tailRight - kPlateLeft, tailRows,
                            target, kPlateLeft, kPlateTop + kPlateLine, 1);
    }
}
