#include "script/lib/func_system.h"

#include <string>
#include <thread>

#include "core/config.h"
#include "core/effect_wait.h"
#include "core/xml.h"
#include "platform/sync.h"
#include "script/lib/draw_text.h"
#include "script/lib/script_document.h"
#include "script/opcodes.h"

namespace {

// Input codes of the view object.
enum : uint32_t {
    kInputDecide = 0x100,
    kInputShift = 0x102,
    kInputCtrl = 0x103,
    kInputExtra = 0x104
};
// Zero padding wider than this is not made: no message needs it.
constexpr int32_t kMaxDigitWidth = 64;

}  // namespace

void CFuncMesWnd::Execute(CScript&) {
    const int32_t sub = PopInt();
    int32_t a = 0, b = 0;
    if (sub == 2) a = PopInt();
    if (sub == 3) {
        a = PopInt();
        b = PopInt();
    }
    if (sub < 0 || sub > 3) return;
    IScriptMessageWindow* window = doc_.MessageWindow();
    if (!window) {
        ReportError("The message window is not available");
        if (sub == 3) PushInt(0);
        return;
    }
    switch (sub) {
        case 0:
            window->ApplyWindowColor();
            break;
        case 1:
            window->RefreshWindow();
            break;
        case 2:
            if (a == 1)
                window->Show();
            else
                window->Hide();
            break;
        case 3:
            manager_.Push(window->RunModal(a, b));
            break;
    }
}

CStringUTF8 CFuncValue::FormatNumber(uint32_t value, int32_t width, bool fullWidth) {
    std::string digits = std::to_string(value);
    if (width > kMaxDigitWidth) width = kMaxDigitWidth;
    if (width > static_cast<int32_t>(digits.size()))
        digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    if (!fullWidth) return digits;
    std::string wide;
    for (char c : digits) {  // U+FF10 + digit
        wide += "\xEF\xBC";
        wide += static_cast<char>(0x90 + (c - '0'));
    }
    return wide;
}

void CFuncValue::PrintNumber(int32_t value) {
    const FLAG_OBJECT& s = store_;
    const bool fullWidth = SystemInt(kSysFullWidthDigits) == 1;
    const CStringUTF8 text =
        FormatNumber(static_cast<uint32_t>(value), SystemInt(kSysDigitWidth), fullWidth);
    tagDRAW_TEXT_PARAM record = MakeTextRecord(s, text);
    record.x = SystemInt(kSysPenX);
    record.y = WrapInt(int64_t{SystemInt(kSysPenY)} - SystemInt(kSysGlyphHeight) +
                       SystemInt(kSysLineHeight));
    record.halfCellWidth = SystemInt(kSysCellWidth) / 2;
    record.cellHeight = SystemInt(kSysLineHeight);

    const uint32_t flags = s.SystemFlags();
    if (flags & kSysFlagMeasureTotal) return;
    if (flags & kSysFlagMeasureLines) {
        CStringUTF8 counted(text);
        const int32_t n = counted.GetCharCount();
        if (doc_.measure.lines.empty()) doc_.measure.lines.push_back(0);
        doc_.measure.lines.back() += n;
        doc_.measure.total += n;
        return;
    }
    if ((flags & (kSysFlagRecord | kSysFlagEntryOpen)) == (kSysFlagRecord | kSysFlagEntryOpen)) {
        if (LOG_ENTRY* entry = manager_.log.Current()) {
            // Replayed, the bytes must give the same text: full-width digits
            // follow the Shift-JIS text code in Shift-JIS, plain digits follow
            // the UTF-8 text code. With any other digit style there is no
            // text code, and digits without one would replay as opcodes, so
            // the number is kept in the entry's text only.
            const int32_t style = SystemInt(kSysFullWidthDigits);
            if (style == 0 || style == 1) {
                std::string bytes = text.Str();
                if (fullWidth) {
                    entry->RecordByte(kOpTextRun);
                    bytes = WideToAnsi(Utf8ToWide(bytes));
                } else {
                    entry->RecordByte(kOpUtf8Text);
                }
                for (char c : bytes) entry->RecordByte(static_cast<uint8_t>(c));
                entry->RecordByte(0);
            }
            entry->text += text;
        }
    }
    if (!doc_.IsSceneSkip()) doc_.DrawScriptText(record, false);
    SetSystemInt(store_, kSysPenX, record.x);
}

void CFuncValue::Execute(CScript&) {
    if (PopInt() != 0) return;
    PrintNumber(PopInt());
}

void CFuncUI::WaitClickOrTime(int32_t ms) {
    const bool keysIgnored = store_.SystemFlags() & kSysFlagSkipKeysIgnored;
    auto held = [this](uint32_t code) { return doc_.TestInputCode(code) != 0; };
    if (ms < 1) {
        auto ends = [&] {
            if (keysIgnored) return held(kInputDecide);
            return held(kInputCtrl) || held(kInputExtra) || held(kInputDecide);
        };
        for (;;) {
            if (!doc_.PumpMessages()) return;
            std::this_thread::yield();
            doc_.DispatchSystemRequests();
            if (ends()) break;
        }
        WaitDecideRelease();
        return;
    }
    if (!keysIgnored && (held(kInputShift) || held(kInputCtrl) || held(kInputExtra))) return;
    // A timed wait ends at the press, as the untimed one does; the press is
    // then followed to its release too, or the script's next wait, which
    // starts at once, would still find decide held and end as well: one
    // click would turn two pages.
    if (held(kInputDecide)) return WaitDecideRelease();
    CEffectWait wait(doc_.WaitDocument(), doc_.ViewInput(), 0x72, 15);
    wait.start = plat::TimeGetTime();
    if (wait.Wait(static_cast<uint32_t>(ms), true) == 1) WaitDecideRelease();
}

// Takes no pass after the one with the release: a press made after it waits
// in the queue for whatever reads the input next. Ctrl or the extra input
// end the following at once (they skip on their own).
void CFuncUI::WaitDecideRelease() {
    auto held = [this](uint32_t code) { return doc_.TestInputCode(code) != 0; };
    doc_.ForgetPresses();
    while (held(kInputDecide) && !held(kInputCtrl) && !held(kInputExtra)) {
        if (!doc_.PumpMessages()) return;
        std::this_thread::yield();
        doc_.DispatchSystemRequests();
    }
}

void CFuncUI::Execute(CScript&) {
    switch (PopInt()) {
        case 0:
            WaitClickOrTime(PopInt());
            break;
        case 1:
            PushInt(doc_.TestInputCode(static_cast<uint32_t>(PopInt())));
            break;
        case 2:
            doc_.DrawMenuBar();
            break;
        case 3:
            doc_.ShowMainWindow();
            break;
        case 4:
            doc_.SetExtraInputs(PopInt() != 0 ? 1 : 0);
            break;
        case 5:
            Pop();
            PushInt(0);
            break;
        default:
            break;
    }
}

void CFuncWait::Execute(CScript&) {
    const int32_t sub = PopInt();
    if (sub != 0 && sub != 1) return;
    const int32_t ms = PopInt();
    const bool checkInput = PopInt() != 0;
    if (ms < 0) return ReportError(MakeFormattedString("待ち時間が負の値です (%d)", ms));
    CEffectWait wait(doc_.WaitDocument(), doc_.ViewInput(), sub == 0 ? 0 : 0x72, 0);
    wait.start = plat::TimeGetTime();
    wait.Wait(static_cast<uint32_t>(ms), checkInput);
}

void CFuncXML::Execute(CScript&) {
    const int32_t sub = PopInt();
    if (sub != 0 && sub != 1) return;
    const CStringUTF8 path = PopText();
    const SCRIPT_VALUE value = Pop();
    if (sub == 0) {
        if (value.IsText())
            PushText(GetSettingString(path.Str(), value.text.c_str()));
        else
            PushInt(GetConfigInt(path.Str(), value.integer));
        return;
    }
    ISettingsHost* host = GetSettingsHost();
    CXMLDocument* config = host ? host->GetSettingsDocument(0) : nullptr;
    if (!config) return;
    if (value.IsText())
        config->SetString(path, value.text);
    else
        SetXmlValue(*config, path.Str(), value.integer);
}
