// Message boxes, drawn by the program as modal dialogs in one face: the menu
// strip's Japanese-capable one, or, for a text it does not cover, one
// installed face that covers the whole text. Inside the window set with
// SetMessageBoxWindow while it is shown, else in a small window of their
// own. Without a usable display they are logged and answered with their
// default.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/codepage.h"
#include "platform/dialog.h"
#include "platform/gpu.h"
#include "platform/line_break.h"
#include "platform/menu_strip.h"
#include "platform/presenter.h"
#include "platform/sync.h"
#include "platform/system.h"
#include "platform/window_internal.h"

namespace plat {

namespace windowing {

namespace {

WindowId g_boxWindow = 0;

// Layout of a box, in dialog pixels.
constexpr int32_t kMargin = 16;
constexpr int32_t kButtonWidth = 96, kButtonHeight = 28, kButtonGap = 8;
constexpr int32_t kMinWidth = 240, kMaxWidth = 600;

bool DisplayUsable() {
    std::string driver;
    if (g.started) {
        driver = g.driver;
    } else {
        const char* env = std::getenv("SDL_VIDEODRIVER");
        driver = env != nullptr ? env : "";
        const char* x = std::getenv("DISPLAY");
        const char* wl = std::getenv("WAYLAND_DISPLAY");
        if ((x == nullptr || *x == '\0') && (wl == nullptr || *wl == '\0')) return false;
    }
    return driver != "offscreen" && driver != "dummy" && driver != "evdev";
}

int AnswerByDefault(const std::string& caption, const std::string& text, uint32_t type) {
    int answer = DefaultMessageBoxAnswer(type);
    std::fprintf(stderr, "[message box] %s: %s (answered %d)\n", caption.c_str(), text.c_str(),
                 answer);
    return answer;
}

const char* ButtonText(int id) {
    switch (id) {
        case kIdCancel:
            return "キャンセル";
        case kIdAbort:
            return "中止";
        case kIdRetry:
            return "再試行";
        case kIdIgnore:
            return "無視";
        case kIdYes:
            return "はい";
        case kIdNo:
            return "いいえ";
        default:
            return "OK";
    }
}

// How much taller than the menu face's a line of the text is: a face other
// than the menu face has its own line height at that em (OneFacePixels).
int32_t OneFaceExtraHeight(const std::string& text) {
    return std::max(0, static_cast<int32_t>(std::ceil(OneFacePixels(text) - kStripFontPixels)));
}

// A box while it is shown; its own window's drawing when it has one.
struct Box {
    std::vector<int> buttons;
    WindowId dialog = 0;
    std::unique_ptr<SwapChain> chain;
    std::unique_ptr<Presenter> presenter;
    std::unique_ptr<MenuStrip> strip;
    uint32_t shown = 0;  // when its window was last drawn
};

// Gives the keyboard to a window.
void TakeKeyboard(WindowId window) {
    if (GetForegroundWindow() != window) SetForegroundWindow(window);
    if (Window* w = Find(window); w != nullptr && w->sdl != nullptr)
        SDL_SetWindowInputFocus(w->sdl);
    if (GetFocus() == 0 || TopLevel(GetFocus()) != window) SetFocus(window);
}

intptr_t BoxProc(WindowId dialog, uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtr(dialog, GWLP_USERDATA, lParam);
        reinterpret_cast<Box*>(lParam)->dialog = dialog;
        return 1;
    }
    auto* box = reinterpret_cast<Box*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
    if (box == nullptr) return 0;
    if (message == WM_DESTROY) {
        // The drawing goes before its window.
        box->strip.reset();
        box->presenter.reset();
        return 0;
    }
    if (message != WM_COMMAND) return 0;
    const int id = static_cast<int>(LoWord(wParam));
    const std::vector<int>& buttons = box->buttons;
    if (std::find(buttons.begin(), buttons.end(), id) != buttons.end()) {
        EndDialog(dialog, id);
    } else if (id == kIdCancel && buttons.size() == 1) {
        EndDialog(dialog, buttons.front());  // Escape or the close box answer a lone OK
    }
    // A box without a cancel button is answered by its buttons only.
    return 1;
}

// Each pass of the box's loop in its own window: drawn when the strip asks
// for a frame and at least every 50 ms (input, exposure).
void DrawOwnWindow(Box& box) {
    if (!box.presenter) {
        box.presenter = Presenter::Create(NativeWindow(box.dialog));
        if (!box.presenter) return;
        Rect r;
        GetClientRect(box.dialog, r);
        box.chain = std::make_unique<SwapChain>(std::max(1, r.Width()), std::max(1, r.Height()));
        box.chain->SetViewport({0, 0, r.Width(), r.Height()});
        box.chain->BackBuffer().Clear(0xFF000000);
        box.chain->Present();
        box.strip = std::make_unique<MenuStrip>(box.dialog);
        box.presenter->SetOverlay([strip = box.strip.get()](void* r) { strip->Draw(r); });
        TakeKeyboard(box.dialog);
        box.shown = TimeGetTime() - 1000;
    }
    const uint32_t now = TimeGetTime();
    if (box.strip->TakeFrameRequest() || now - box.shown >= 50) {
        box.presenter->Present(*box.chain, true);
        box.shown = now;
    }
    box.strip->RunPendingActions();
}

}  // namespace

int DrawnMessageBox(const std::string& caption, const std::string& text, uint32_t type) {
    if (!DisplayUsable() || TermSignalTaken() || DisplayLost())
        return AnswerByDefault(caption, text, type);
    if (!OnMainThread()) {
        // Only the main thread draws: the box waits for it, answered by default.
        PostMessageBox(caption, text, type);
        return DefaultMessageBoxAnswer(type);
    }
    Box box;
    box.buttons = MessageBoxButtons(type);
    Window* owner = Find(g_boxWindow);
    if (owner != nullptr && owner->visible && !owner->minimized && !owner->destroying) {
        const int32_t room = owner->ClientWidth() - 2 * kMargin;
        const DialogTemplate tpl =
            MessageBoxTemplate(caption, text, type, std::min(kMaxWidth, room));
        TakeKeyboard(g_boxWindow);
        const intptr_t answer =
            DialogBoxParam(tpl, g_boxWindow, BoxProc, reinterpret_cast<LParam>(&box));
        return answer > 0 ? static_cast<int>(answer) : DefaultMessageBoxAnswer(type);
    }
    DialogTemplate tpl = MessageBoxTemplate(caption, text, type, kMaxWidth);
    // Its title is drawn inside, as tall as the face's line asks.
    tpl.height += GetSystemMetrics(SM_CYMENU) + OneFaceExtraHeight(text);
    std::function<void(WindowId)> previous;
    previous = SetDialogPassHook([&box, &previous](WindowId dialog) {
        if (dialog == box.dialog)
            DrawOwnWindow(box);
        else if (previous)
            previous(dialog);
    });
    const intptr_t answer = DialogBoxParam(tpl, 0, BoxProc, reinterpret_cast<LParam>(&box));
    SetDialogPassHook(previous);
    if (answer <= 0) return AnswerByDefault(caption, text, type);
    return static_cast<int>(answer);
}

}  // namespace windowing

DialogTemplate MessageBoxTemplate(const std::string& caption, const std::string& text,
                                  uint32_t type, int32_t maxWidth) {
    using namespace windowing;
    const std::vector<int> buttons = MessageBoxButtons(type);
    const auto count = static_cast<int32_t>(buttons.size());
    const int32_t rowWidth = count * kButtonWidth + (count - 1) * kButtonGap;
    maxWidth = std::max(kMinWidth, maxWidth);

    // The text in lines of its face's widths. A character the face cannot
    // measure is taken at the em when full-width, else two thirds of it.
    const float pixels = OneFacePixels(text);
    const std::map<char32_t, float> advances = OneFaceAdvances(text);
    auto advance = [&](char32_t c) {
        auto it = advances.find(c);
        if (it != advances.end()) return it->second;
        return c < 0x0100 || (c >= 0xFF61 && c <= 0xFF9F) ? pixels * 0.625f : pixels;
    };
    // One pixel of the room is left to the drawing's own sum of the widths.
    const auto room = static_cast<float>(maxWidth - 2 * kMargin - 1);
    std::string lines;
    float widest = 0.0f;
    const std::vector<std::u32string> broken = BreakLines(Utf8ToUtf32(text), room, advance);
    for (size_t i = 0; i < broken.size(); ++i) {
        float w = 0.0f;
        for (char32_t c : broken[i]) w += advance(c);
        widest = std::max(widest, w);
        if (i > 0) lines += '\n';
        lines += Utf32ToUtf8(broken[i]);
    }
    const int32_t textWidth = static_cast<int32_t>(std::ceil(widest)) + 1;
    const int32_t width =
        std::clamp(std::max(textWidth, rowWidth) + 2 * kMargin, kMinWidth, maxWidth);
    // The face's lines follow each other at its size.
    const int32_t textHeight =
        static_cast<int32_t>(broken.size()) * static_cast<int32_t>(std::ceil(pixels));

    DialogTemplate tpl;
    tpl.oneFace = true;
    tpl.title = caption;
    tpl.width = width;
    tpl.height = kMargin + textHeight + kMargin + kButtonHeight + kMargin;
    DialogControl label;
    label.id = 0xFFFF;
    label.text = lines;
    label.rect = Rect{kMargin, kMargin, width - kMargin, kMargin + textHeight};
    tpl.controls.push_back(label);
    const int def = DefaultMessageBoxAnswer(type);
    int32_t x = width - kMargin - rowWidth;
    const int32_t y = tpl.height - kMargin - kButtonHeight;
    for (int id : buttons) {
        DialogControl button;
        button.id = static_cast<uint32_t>(id);
        button.kind = id == def ? DialogControlKind::DefaultButton : DialogControlKind::Button;
        button.text = ButtonText(id);
        button.rect = Rect{x, y, x + kButtonWidth, y + kButtonHeight};
        tpl.controls.push_back(button);
        x += kButtonWidth + kButtonGap;
    }
    return tpl;
}

void SetMessageBoxWindow(WindowId window) {
    windowing::g_boxWindow = window;
}

}  // namespace plat
