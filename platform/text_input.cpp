// Text entry: SDL's text input and editing events become the composition
// messages of the window that asked for text.
#include "platform/text_input.h"

#include <deque>

#include "platform/codepage.h"
#include "platform/window_internal.h"

namespace plat {

namespace {

// Results nobody took are dropped past this many (a screen that stopped
// reading them must not make the queue grow without end).
constexpr size_t kMaxResults = 256;

struct Entry {
    bool on = false;
    bool composing = false;  // the composing form was asked for
    WindowId window = 0;
    bool underWay = false;  // a composition has started and not ended
    ImeComposition composition;
    std::deque<std::u16string> results;
};
Entry g_entry;

// Back to no entry. Member by member: assigning a fresh Entry made GCC's
// optimiser warn about the temporary's string.
void ResetEntry() {
    g_entry.on = false;
    g_entry.composing = false;
    g_entry.window = 0;
    g_entry.underWay = false;
    g_entry.composition.text.clear();
    g_entry.composition.cursor = 0;
    g_entry.composition.targetStart = 0;
    g_entry.composition.targetLength = 0;
    g_entry.results.clear();
}

}  // namespace

namespace windowing {

void TranslateTextEditing(const char* text, int32_t start, int32_t length) {
    Entry& e = g_entry;
    if (!e.on || !e.composing || Find(e.window) == nullptr) return;
    std::u16string units = Utf8ToUtf16(text != nullptr ? text : "");
    if (units.empty()) {
        // An empty edit: the composition was committed or dropped.
        if (e.underWay) {
            e.underWay = false;
            e.composition = ImeComposition{};
            Post(e.window, WM_IME_ENDCOMPOSITION, 0, 0);
        }
        return;
    }
    if (!e.underWay) {
        e.underWay = true;
        Post(e.window, WM_IME_STARTCOMPOSITION, 0, 0);
    }
    // SDL counts the cursor and selection in characters; a character past
    // the basic plane takes two units.
    auto unitsBefore = [&units](int32_t characters) {
        int32_t unit = 0;
        for (int32_t c = 0; c < characters && unit < static_cast<int32_t>(units.size()); ++c)
            unit += (units[unit] >= 0xD800 && units[unit] <= 0xDBFF) ? 2 : 1;
        return std::min<int32_t>(unit, static_cast<int32_t>(units.size()));
    };
    e.composition.cursor = unitsBefore(std::max(0, start));
    e.composition.targetStart = e.composition.cursor;
    e.composition.targetLength =
        unitsBefore(std::max(0, start) + std::max(0, length)) - e.composition.cursor;
    e.composition.text = std::move(units);
    Post(e.window, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_CURSORPOS);
}

void TranslateTextResult(const char* text) {
    Entry& e = g_entry;
    if (!e.on || !e.composing || Find(e.window) == nullptr) return;
    std::u16string units = Utf8ToUtf16(text != nullptr ? text : "");
    if (units.empty()) return;
    const bool framed = !e.underWay;
    if (framed) Post(e.window, WM_IME_STARTCOMPOSITION, 0, 0);
    if (e.results.size() >= kMaxResults) e.results.pop_front();
    e.results.push_back(std::move(units));
    Post(e.window, WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
    if (framed) Post(e.window, WM_IME_ENDCOMPOSITION, 0, 0);
}

}  // namespace windowing

using namespace windowing;

void StartTextEntry(WindowId window, bool composing) {
    // Asked again for the same window (the editor resets its input method
    // after each result): what is under way and not yet read stays.
    if (g_entry.on && g_entry.window == window) {
        g_entry.composing = composing;
        return;
    }
    ResetEntry();
    g_entry.on = true;
    g_entry.composing = composing;
    g_entry.window = window;
    if (IsWindowingStarted() && OnMainThread()) SDL_StartTextInput();
}

void StopTextEntry() {
    if (IsWindowingStarted() && OnMainThread()) SDL_StopTextInput();
    if (g_entry.underWay && Find(g_entry.window) != nullptr)
        Post(g_entry.window, WM_IME_ENDCOMPOSITION, 0, 0);
    ResetEntry();
}

bool IsTextEntryOn() {
    return g_entry.on;
}

void SetTextEntryRect(const Rect& client) {
    if (!IsWindowingStarted() || !OnMainThread()) return;
    Window* w = Find(g_entry.window);
    SDL_Rect r{client.left, client.top + (w != nullptr ? w->StripHeight() : 0), client.Width(),
               client.Height()};
    SDL_SetTextInputRect(&r);
}

bool GetImeComposition(ImeComposition& out) {
    if (!g_entry.underWay) return false;
    out = g_entry.composition;
    return true;
}

bool TakeImeResult(std::u16string& out) {
    if (g_entry.results.empty()) return false;
    out = std::move(g_entry.results.front());
    g_entry.results.pop_front();
    return true;
}

}  // namespace plat
