#include "platform/menu_strip.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdlrenderer.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog.h"
#include "platform/menu_strip_fonts.h"
#include "platform/window.h"
#include "platform/window_events.h"

namespace plat {
namespace {

struct Strip {
    WindowId window;
    MenuId menu;
    Rect rect;  // in the top-level window's own coordinates
};

void CollectString(const std::string& text, std::set<char32_t>& out) {
    const std::set<char32_t> characters = strip_fonts::Characters(text);
    out.insert(characters.begin(), characters.end());
}

// The top-level window of a dialog (its outermost owner).
WindowId TopOf(WindowId window) {
    for (WindowId owner = GetParent(window); owner != 0; owner = GetParent(window)) window = owner;
    return window;
}

void CollectText(const std::vector<MenuItem>& items, std::set<char32_t>& out) {
    for (const MenuItem& item : items) {
        CollectString(item.text, out);
        CollectText(item.items, out);
    }
}

}  // namespace

struct MenuStrip::State {
    WindowId top = 0;
    ImGuiContext* context = nullptr;
    SDL_Renderer* renderer = nullptr;
    strip_fonts::StripFonts fonts;
    std::vector<Strip> strips;                         // as last drawn
    std::vector<WindowId> shownDialogs;                // the dialogs the last frame drew
    bool frameWanted = false;                          // another frame is needed (TakeFrameRequest)
    std::vector<std::pair<size_t, size_t>> openMenus;  // (strip, title) open, as last drawn
    bool overStrip = false;                            // the mouse was over a strip
    bool drawing = false;                              // inside an ImGui frame
    // What the player did to a dialog's controls during a frame: done after
    // the frame is shown, since it may resize the window or draw again.
    std::vector<std::function<void()>> pending;
    bool menuOpen = false;
    // Escape was pressed while a menu was open: the next frame closes the
    // menus, and the key (with its repeats and its release) is the strip's.
    bool closeMenus = false;
    bool escapeTaken = false;
    // Mouse state for the next frame. The pointer is kept where it stands on
    // the screen: the window may move under a pointer held still (the window
    // settings resize the window they are shown in about its centre), and no
    // event tells of it.
    Point pointer;
    bool pointerKnown = false;
    // On X11, the server's own record of the pointer in screen pixels, and
    // whether it has been seen to follow the mouse.
    bool x11 = false;
    Point global{-1, -1};
    bool globalSeen = false, globalLive = false;
    bool pressed = false;
    bool fresh = false;      // a press no frame has seen yet
    bool upPending = false;  // its release, held back for the next frame
    float wheel = 0.0f;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    std::map<std::pair<WindowId, size_t>, Rect> titleRects;
    std::map<uint32_t, Rect> itemRects;

    std::vector<Strip> CurrentStrips() const {
        std::vector<Strip> out;
        Rect topRect;
        if (!GetWindowRect(top, topRect)) return out;
        if (MenuId menu = GetMenu(top))
            out.push_back(
                Strip{top, menu, Rect{0, 0, topRect.Width(), GetSystemMetrics(SM_CYMENU)}});
        for (WindowId owned : GetOwnedWindows(top)) {
            MenuId menu = GetMenu(owned);
            Rect r;
            if (menu == 0 || !IsWindowVisible(owned) || !GetWindowRect(owned, r)) continue;
            r.left -= topRect.left;
            r.right -= topRect.left;
            r.top -= topRect.top;
            r.bottom -= topRect.top;
            r.bottom = r.top + GetSystemMetrics(SM_CYMENU);
            out.push_back(Strip{owned, menu, r});
        }
        return out;
    }

    bool OverStrip(float x, float y) const {
        for (const Strip& s : strips) {
            if (x >= s.rect.left && x < s.rect.right && y >= s.rect.top && y < s.rect.bottom)
                return true;
        }
        return false;
    }

    // Window pixels to renderer pixels (they differ on scaled outputs).
    ImVec2 ToRenderer(int x, int y) const {
        Rect r;
        int ow = 0, oh = 0;
        if (renderer == nullptr || !GetWindowRect(top, r) || r.Width() <= 0 || r.Height() <= 0 ||
            SDL_GetRendererOutputSize(renderer, &ow, &oh) != 0) {
            return ImVec2(static_cast<float>(x), static_cast<float>(y));
        }
        return ImVec2(x * static_cast<float>(ow) / r.Width(),
                      y * static_cast<float>(oh) / r.Height());
    }

    // The pointer at x, y of the window's own area, as a mouse event tells
    // it. While a dialog runs on X11 the server's own record is taken instead
    // once it is seen to follow the mouse: the dialog may resize the window,
    // and an event made before the window moved but read after tells the
    // pointer against where the window was (a button's event gives the place
    // of the motion before it).
    void NotePointer(int x, int y) {
        Rect r;
        if (!GetWindowRect(top, r)) return;
        pointer = Point{r.left + x, r.top + y};
        pointerKnown = true;
        // Asked of the server only while a dialog runs: the query is a
        // round trip, and with no dialog the events' places are right.
        if (!x11 || !DialogOpen()) {
            globalSeen = globalLive = false;
            return;
        }
        int gx = 0, gy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        if (globalSeen && (gx != global.x || gy != global.y)) globalLive = true;
        global = Point{gx, gy};
        globalSeen = true;
        if (globalLive) pointer = global;
    }
    // The pointer in renderer pixels, where the window stands now.
    ImVec2 Pointer() const {
        Rect r;
        if (!pointerKnown || !GetWindowRect(top, r)) return ImVec2(-1.0f, -1.0f);
        return ToRenderer(pointer.x - r.left, pointer.y - r.top);
    }

    // The modal dialogs shown over this window, innermost last.
    std::vector<WindowId> Dialogs() const {
        std::vector<WindowId> out;
        for (WindowId d : GetOpenDialogs()) {
            // The window itself only when it is a dialog of its own.
            if ((d == top && GetParent(d) != 0) || TopOf(d) != top || !IsWindowVisible(d)) continue;
            if (GetParent(d) != 0 && IsDialog(GetParent(d))) continue;  // a page
            out.push_back(d);
        }
        return out;
    }
    bool DialogOpen() const {
        WindowId d = GetActiveModalDialog();
        return d != 0 && TopOf(d) == top;
    }

    void Later(std::function<void()> action) { pending.push_back(std::move(action)); }

    // Asks for another frame and wakes the main thread's idle wait for it.
    void WantFrame() {
        frameWanted = true;
        WakeMainThread();
    }

    bool OnEvent(const SDL_Event& e) {
        bool take = false;
        switch (e.type) {
            case SDL_MOUSEMOTION:
                NotePointer(e.motion.x, e.motion.y);
                take = menuOpen || DialogOpen() ||
                       OverStrip(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
                NotePointer(e.button.x, e.button.y);
                take = menuOpen || DialogOpen() ||
                       OverStrip(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                if (take && e.button.button == SDL_BUTTON_LEFT) {
                    pressed = true;
                    fresh = true;
                }
                break;
            case SDL_MOUSEBUTTONUP:
                NotePointer(e.button.x, e.button.y);
                take = menuOpen || DialogOpen() || pressed ||
                       OverStrip(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                if (e.button.button == SDL_BUTTON_LEFT && pressed) {
                    if (fresh)
                        upPending = true;
                    else
                        pressed = false;
                }
                break;
            case SDL_MOUSEWHEEL:
                take = menuOpen || DialogOpen();
                if (take) wheel += static_cast<float>(e.wheel.y);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Escape closes an open menu, as a menu bar's menu closes,
                // and goes no further: behind the menu it would reach the
                // game (which hides the message window on it).
                if (e.key.keysym.scancode != SDL_SCANCODE_ESCAPE) break;
                if (e.type == SDL_KEYDOWN && menuOpen && !DialogOpen()) {
                    closeMenus = true;
                    escapeTaken = true;
                    WantFrame();
                }
                take = escapeTaken;
                if (e.type == SDL_KEYUP) escapeTaken = false;
                return take;
            default:
                break;
        }
        // The strip answers on the next paint; a mouse that just left the
        // strip takes the highlight off it.
        const bool wasOver = overStrip;
        if (e.type == SDL_MOUSEMOTION)
            overStrip = OverStrip(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        if (take || wasOver != overStrip) InvalidateRect(top);
        return take;
    }

    // The characters of the open dialogs: each one-faced dialog whose
    // characters the menu face lacks goes to `oneFaced` with them (drawn
    // whole in a face that has them all, the buttons' and title's characters
    // too); the others' go to `out`.
    static void CollectDialogText(std::set<char32_t>& out, strip_fonts::OneFacedDialogs& oneFaced) {
        for (WindowId d : GetOpenDialogs()) {
            const DialogTemplate* tpl = GetDialogTemplate(d);
            if (tpl == nullptr) continue;
            std::set<char32_t> mine;
            CollectString(GetWindowText(d), mine);
            for (const DialogControl& c : tpl->controls) {
                CollectString(c.text, mine);
                CollectString(GetDlgItemText(d, c.id), mine);
                for (const std::string& tab : GetTabItems(d, c.id)) CollectString(tab, mine);
            }
            if (tpl->oneFace) {
                strip_fonts::OneFace face = strip_fonts::FindOneFace(mine);
                if (!face.file.empty()) {
                    oneFaced[d] = {std::move(face), std::move(mine)};
                    continue;
                }
            }
            out.insert(mine.begin(), mine.end());
        }
    }

    // The font atlas for what this frame draws; the renderer's font texture
    // is made again when the atlas changed.
    void BuildFont(const std::vector<Strip>& current) {
        std::set<char32_t> wanted;
        for (const Strip& s : current) CollectText(GetMenuItems(s.menu), wanted);
        strip_fonts::OneFacedDialogs oneFaced;
        CollectDialogText(wanted, oneFaced);
        if (fonts.Update(wanted, std::move(oneFaced))) ImGui_ImplSDLRenderer_DestroyFontsTexture();
    }

    void DrawItems(WindowId window, const std::vector<MenuItem>& items, bool& anyOpen) {
        for (const MenuItem& item : items) {
            if (item.flags & MF_SEPARATOR) {
                ImGui::Separator();
                continue;
            }
            bool enabled = (item.flags & (MF_GRAYED | MF_DISABLED)) == 0;
            if (item.flags & MF_POPUP) {
                if (ImGui::BeginMenu(item.text.c_str(), enabled)) {
                    anyOpen = true;
                    DrawItems(window, item.items, anyOpen);
                    ImGui::EndMenu();
                }
                continue;
            }
            bool chosen = ImGui::MenuItem(item.text.c_str(), nullptr,
                                          (item.flags & MF_CHECKED) != 0, enabled);
            ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
            itemRects[item.id] = Rect{static_cast<int32_t>(a.x), static_cast<int32_t>(a.y),
                                      static_cast<int32_t>(b.x), static_cast<int32_t>(b.y)};
            if (chosen) PostMessage(window, WM_COMMAND, MakeWParam(item.id, 0), 0);
        }
    }

    void DrawStrip(const Strip& s, size_t n, bool& anyOpen,
                   std::vector<std::pair<size_t, size_t>>& nowOpen) {
        ImGui::SetNextWindowPos(
            ImVec2(static_cast<float>(s.rect.left), static_cast<float>(s.rect.top)));
        ImGui::SetNextWindowSize(
            ImVec2(static_cast<float>(s.rect.Width()), static_cast<float>(s.rect.Height())));
        const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_MenuBar |
                                       ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoNav;
        std::string name = "##strip" + std::to_string(n);
        ImGui::Begin(name.c_str(), nullptr, flags);
        if (ImGui::BeginMenuBar()) {
            std::vector<MenuItem> items = GetMenuItems(s.menu);
            for (size_t i = 0; i < items.size(); ++i) {
                const MenuItem& item = items[i];
                bool enabled = (item.flags & (MF_GRAYED | MF_DISABLED)) == 0;
                if (item.flags & MF_POPUP) {
                    bool open = ImGui::BeginMenu(item.text.c_str(), enabled);
                    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
                    titleRects[{s.window, i}] =
                        Rect{static_cast<int32_t>(a.x), static_cast<int32_t>(a.y),
                             static_cast<int32_t>(b.x), static_cast<int32_t>(b.y)};
                    if (open && closeMenus) {
                        // Closes this menu and every one opened from it.
                        ImGui::CloseCurrentPopup();
                        ImGui::EndMenu();
                    } else if (open) {
                        anyOpen = true;
                        nowOpen.push_back({n, i});
                        DrawItems(s.window, item.items, anyOpen);
                        ImGui::EndMenu();
                    }
                } else if (!(item.flags & MF_SEPARATOR)) {
                    std::vector<MenuItem> one{item};
                    DrawItems(s.window, one, anyOpen);
                }
            }
            ImGui::EndMenuBar();
        }
        ImGui::End();
    }

    // One control of a dialog at its place in the current ImGui window.
    void DrawControl(WindowId d, const DialogControl& c, ImVec2 origin) {
        ImGui::SetCursorPos(ImVec2(origin.x + c.rect.left, origin.y + c.rect.top));
        const ImVec2 size(static_cast<float>(c.rect.Width()), static_cast<float>(c.rect.Height()));
        // Labels nobody addresses share an id: their text is the template's.
        const std::string text =
            c.kind == DialogControlKind::Text && c.id == 0xFFFF ? c.text : GetDlgItemText(d, c.id);
        ImGui::PushID(static_cast<int>(c.id));
        switch (c.kind) {
            case DialogControlKind::Text:
                // Laid out to the control's width: a line too long for it
                // goes on below (Japanese text breaks between any two
                // characters).
                ImGui::PushTextWrapPos(origin.x + static_cast<float>(c.rect.right));
                ImGui::TextUnformatted(text.c_str());
                ImGui::PopTextWrapPos();
                break;
            case DialogControlKind::Button:
            case DialogControlKind::DefaultButton:
                if (ImGui::Button(text.c_str(), size))
                    Later([d, id = c.id] { ClickDlgItem(d, id); });
                break;
            case DialogControlKind::Radio:
                if (ImGui::RadioButton(text.c_str(), IsDlgButtonChecked(d, c.id)))
                    Later([d, id = c.id] { ClickDlgItem(d, id); });
                break;
            case DialogControlKind::Trackbar: {
                int32_t lo = 0, hi = 100;
                GetTrackbarRange(d, c.id, &lo, &hi);
                int v = static_cast<int>(SendDlgItemMessage(d, c.id, TBM_GETPOS, 0, 0));
                ImGui::SetNextItemWidth(size.x);
                if (ImGui::SliderInt("##track", &v, lo, hi))
                    Later([d, id = c.id, v] { MoveTrackbar(d, id, v); });
                break;
            }
            case DialogControlKind::Tab: {
                const auto current =
                    static_cast<int32_t>(SendDlgItemMessage(d, c.id, TCM_GETCURSEL, 0, 0));
                if (ImGui::BeginTabBar("##tabs")) {
                    std::vector<std::string> tabs = GetTabItems(d, c.id);
                    for (size_t i = 0; i < tabs.size(); ++i) {
                        if (ImGui::BeginTabItem(tabs[i].c_str())) {
                            if (static_cast<int32_t>(i) != current)
                                Later([d, id = c.id, i] {
                                    SelectTab(d, id, static_cast<int32_t>(i));
                                });
                            ImGui::EndTabItem();
                        }
                    }
                    ImGui::EndTabBar();
                }
                break;
            }
            case DialogControlKind::Progress: {
                int32_t lo = 0, hi = 100;
                GetTrackbarRange(d, c.id, &lo, &hi);
                const auto pos = static_cast<float>(SendDlgItemMessage(d, c.id, TBM_GETPOS, 0, 0));
                ImGui::ProgressBar(hi > lo ? (pos - lo) / static_cast<float>(hi - lo) : 0.0f, size,
                                   "");
                break;
            }
            case DialogControlKind::Link:
                ImGui::TextColored(ImVec4(0.45f, 0.65f, 1.0f, 1.0f), "%s",
                                   text.c_str());  // readable on the dark dialog
                if (ImGui::IsItemClicked()) Later([d, id = c.id] { ClickDlgItem(d, id); });
                break;
        }
        // The button, radio or trackbar pressed takes the keyboard.
        if ((c.kind == DialogControlKind::Button || c.kind == DialogControlKind::DefaultButton ||
             c.kind == DialogControlKind::Radio || c.kind == DialogControlKind::Trackbar) &&
            ImGui::IsItemActivated())
            Later([d, id = c.id] { FocusDlgItem(d, id); });
        ImGui::PopID();
    }

    // A modal dialog with its visible pages, where its window stands in the
    // owner's client area.
    void DrawDialog(WindowId d) {
        const DialogTemplate* tpl = GetDialogTemplate(d);
        Rect r;
        if (tpl == nullptr || !GetWindowRect(d, r)) return;
        const float strip = GetMenu(top) != 0 ? static_cast<float>(GetSystemMetrics(SM_CYMENU)) : 0;
        ImFont* font = fonts.DialogFont(d);
        if (font != nullptr) ImGui::PushFont(font);  // the title bar and buttons too
        const float title = ImGui::GetFrameHeight();
        if (d == top) {
            // A dialog in a window of its own fills it.
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        } else {
            const ImVec2 at = ToRenderer(r.left, r.top);
            ImGui::SetNextWindowPos(ImVec2(at.x, at.y + strip));
            ImGui::SetNextWindowSize(
                ImVec2(static_cast<float>(tpl->width), static_cast<float>(tpl->height) + title));
        }
        ImGui::SetNextWindowFocus();
        std::string name = GetWindowText(d) + "##dialog" + std::to_string(d);
        ImGui::Begin(name.c_str(), nullptr,
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoScrollbar);
        ImGui::PushID(static_cast<int>(d));
        for (const DialogControl& c : tpl->controls) DrawControl(d, c, ImVec2(0.0f, title));
        for (WindowId page : GetOpenDialogs()) {
            Rect pr;
            const DialogTemplate* ptpl = GetDialogTemplate(page);
            if (GetParent(page) != d || !IsWindowVisible(page) || ptpl == nullptr ||
                !GetWindowRect(page, pr))
                continue;
            ImGui::PushID(static_cast<int>(page));
            const ImVec2 origin(static_cast<float>(pr.left), title + static_cast<float>(pr.top));
            for (const DialogControl& c : ptpl->controls) DrawControl(page, c, origin);
            ImGui::PopID();
        }
        ImGui::PopID();
        ImGui::End();
        if (font != nullptr) ImGui::PopFont();
    }

    void Draw(SDL_Renderer* r) {
        // A frame asked for while one is being drawn comes after it.
        if (drawing) {
            WantFrame();
            return;
        }
        ImGui::SetCurrentContext(context);
        if (r != renderer) {
            if (renderer != nullptr) ImGui_ImplSDLRenderer_Shutdown();
            renderer = r;
            if (!ImGui_ImplSDLRenderer_Init(renderer)) {
                renderer = nullptr;
                return;
            }
            fonts.Forget();
        }
        strips = CurrentStrips();
        std::vector<WindowId> dialogs = Dialogs();
        if (strips.empty() && dialogs.empty()) {
            menuOpen = false;
            shownDialogs.clear();
            return;
        }
        BuildFont(strips);
        ImGuiIO& io = ImGui::GetIO();
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        io.DisplaySize = ImVec2(static_cast<float>(ow), static_cast<float>(oh));
        auto now = std::chrono::steady_clock::now();
        io.DeltaTime = std::max(std::chrono::duration<float>(now - last).count(), 1e-4f);
        last = now;
        io.MousePos = Pointer();
        io.MouseDown[0] = pressed;
        io.MouseWheel = wheel;
        wheel = 0.0f;
        ImGui_ImplSDLRenderer_NewFrame();
        drawing = true;
        ImGui::NewFrame();
        fresh = false;
        if (upPending) {
            pressed = false;
            upPending = false;
            WantFrame();  // the held-back release needs a frame of its own
        }
        itemRects.clear();
        bool anyOpen = false;
        std::vector<std::pair<size_t, size_t>> nowOpen;
        for (size_t i = 0; i < strips.size(); ++i) DrawStrip(strips[i], i, anyOpen, nowOpen);
        closeMenus = false;
        for (WindowId d : dialogs) DrawDialog(d);
        // A tab bar shows its tabs from its second frame on, and a menu
        // gets its size on the frame after it opens: a dialog or a menu that
        // just came is drawn again.
        if (dialogs != shownDialogs || nowOpen != openMenus) WantFrame();
        shownDialogs = dialogs;
        openMenus = nowOpen;
        menuOpen = anyOpen;
        ImGui::Render();
        ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
        drawing = false;
        if (!pending.empty()) WantFrame();
    }
};

MenuStrip::MenuStrip(WindowId topLevel) : state_(std::make_unique<State>()) {
    state_->top = topLevel;
    const char* driver = SDL_GetCurrentVideoDriver();
    state_->x11 = driver != nullptr && std::string(driver) == "x11";
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetAllocatorFunctions(strip_fonts::ImGuiAlloc, strip_fonts::ImGuiFree, nullptr);
    state_->context = ImGui::CreateContext();
    ImGui::SetCurrentContext(state_->context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0.0f;
    style.WindowBorderSize = 0.0f;
    // Room around a drop-down's items, so none is cut off at its edges.
    style.WindowPadding = ImVec2(4.0f, 4.0f);
    style.WindowMinSize = ImVec2(1.0f, 1.0f);
    style.FramePadding.y = (GetSystemMetrics(SM_CYMENU) - kStripFontPixels) / 2.0f;
    // Opaque: nothing of the game shows through a dialog, a menu or their
    // controls. Each translucent colour becomes the colour it gives over
    // the dialog's background.
    ImVec4& back = style.Colors[ImGuiCol_WindowBg];
    back.w = 1.0f;
    for (int i = 0; i < ImGuiCol_COUNT; ++i) {
        if (i == ImGuiCol_ModalWindowDimBg || i == ImGuiCol_NavWindowingDimBg ||
            i == ImGuiCol_TextSelectedBg || i == ImGuiCol_DragDropTarget)
            continue;
        ImVec4& c = style.Colors[i];
        c = ImVec4(c.x * c.w + back.x * (1.0f - c.w), c.y * c.w + back.y * (1.0f - c.w),
                   c.z * c.w + back.z * (1.0f - c.w), 1.0f);
    }
    if (previous != nullptr) ImGui::SetCurrentContext(previous);
    State* state = state_.get();
    SetSdlEventObserver(topLevel, [state](const SDL_Event& e) { return state->OnEvent(e); });
}

MenuStrip::~MenuStrip() {
    SetSdlEventObserver(state_->top, nullptr);
    ImGui::SetCurrentContext(state_->context);
    if (state_->renderer != nullptr) ImGui_ImplSDLRenderer_Shutdown();
    ImGui::DestroyContext(state_->context);
}

void MenuStrip::Draw(void* sdlRenderer) {
    if (sdlRenderer != nullptr) state_->Draw(static_cast<SDL_Renderer*>(sdlRenderer));
}

void MenuStrip::RunPendingActions() {
    std::vector<std::function<void()>> actions;
    actions.swap(state_->pending);
    for (auto& action : actions) action();
}

bool MenuStrip::TakeFrameRequest() {
    const bool wanted = state_->frameWanted;
    state_->frameWanted = false;
    return wanted;
}

bool MenuStrip::IsMenuOpen() const {
    return state_->menuOpen;
}

bool MenuStrip::CoversPicture() const {
    if (state_->menuOpen || !state_->Dialogs().empty()) return true;
    for (const Strip& s : state_->CurrentStrips())
        if (s.window != state_->top) return true;
    return false;
}

bool MenuStrip::PopupTitleRect(WindowId window, size_t index, Rect& rect) const {
    auto it = state_->titleRects.find({window, index});
    if (it == state_->titleRects.end()) return false;
    rect = it->second;
    return true;
}

bool MenuStrip::ItemRect(uint32_t commandId, Rect& rect) const {
    auto it = state_->itemRects.find(commandId);
    if (it == state_->itemRects.end()) return false;
    rect = it->second;
    return true;
}

float MenuStrip::GlyphHeight(WindowId dialog, char32_t c) const {
    if (c > 0xFFFF || !state_->fonts.Built()) return 0.0f;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(state_->context);
    const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
    ImFont* font = state_->fonts.DialogFont(dialog);
    if (font == nullptr && !fonts.empty()) font = fonts[0];
    const ImFontGlyph* glyph =
        font != nullptr ? font->FindGlyphNoFallback(static_cast<ImWchar>(c)) : nullptr;
    ImGui::SetCurrentContext(previous);
    return glyph != nullptr ? glyph->Y1 - glyph->Y0 : 0.0f;
}

bool MenuStrip::HasGlyph(char32_t c) const {
    if (c > 0xFFFF) return false;  // the atlas holds the first plane only
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(state_->context);
    const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
    const bool has = state_->fonts.Built() && !fonts.empty() &&
                     fonts[0]->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
    ImGui::SetCurrentContext(previous);
    return has;
}

}  // namespace plat
