// Message boxes: SDL's box where a display is usable, else logged and
// answered with their default.
#include "platform/window_internal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/input_inject.h"
#include "platform/input_map.h"
#include "platform/sync.h"
#include "platform/system.h"

namespace plat {

namespace windowing {

namespace {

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

}  // namespace

int SdlMessageBox(const std::string& caption, const std::string& text, uint32_t type) {
    if (!DisplayUsable()) return AnswerByDefault(caption, text, type);
    std::vector<SDL_MessageBoxButtonData> buttons;
    auto add = [&](int id, const char* label) {
        buttons.push_back(SDL_MessageBoxButtonData{0, id, label});
    };
    uint32_t kind = type & 0xF;
    bool hasCancel = false;
    if (kind == kMbOkCancel) {
        add(kIdOk, "OK");
        add(kIdCancel, "Cancel");
        hasCancel = true;
    } else if (kind == kMbYesNo) {
        add(kIdYes, "Yes");
        add(kIdNo, "No");
    } else if (kind == 3) {  // yes / no / cancel
        add(kIdYes, "Yes");
        add(kIdNo, "No");
        add(kIdCancel, "Cancel");
        hasCancel = true;
    } else {
        add(kIdOk, "OK");
    }
    int def = DefaultMessageBoxAnswer(type);
    if (kind == 3) def = (type & kMbDefButton2) ? kIdNo : kIdYes;
    for (auto& b : buttons) {
        if (b.buttonid == def) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (b.buttonid == kIdCancel || (!hasCancel && kind == kMbOk))
            b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }
    uint32_t icon = type & 0xF0;
    uint32_t flags = icon == kMbIconError     ? SDL_MESSAGEBOX_ERROR
                     : icon == kMbIconWarning ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
    SDL_MessageBoxData data{};
    data.flags = flags | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    Window* owner = Find(g.active);
    data.window = owner != nullptr ? owner->sdl : nullptr;
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return AnswerByDefault(caption, text, type);
    if (pressed < 0) return hasCancel ? kIdCancel : def;  // closed without a button
    return pressed;
}

}  // namespace windowing

}  // namespace plat
