#include "platform/menu_strip.h"

#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui.h>
#include <imgui_impl_sdlrenderer.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "platform/dialog.h"
#include "platform/font.h"
#include "platform/window.h"
#include "platform/window_events.h"

namespace plat {
namespace {

constexpr float kFontPixels = 16.0f;

// A Japanese-capable sans-serif face from fontconfig, with the characters of
// the first plane it has; an empty file when none.
struct MenuFace {
    std::string file;
    std::vector<bool> has;  // by character; empty when fontconfig did not tell
};

const MenuFace& FindMenuFont() {
    static const MenuFace face = [] {
        MenuFace found;
        if (!InitialiseFontconfig()) return found;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
        if (pattern == nullptr) return found;
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* file = nullptr;
        if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            found.file = reinterpret_cast<const char*>(file);
            FcCharSet* charset = nullptr;
            if (FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch) {
                found.has.assign(0x10000, false);
                FcChar32 map[FC_CHARSET_MAP_SIZE];
                FcChar32 next = 0;
                for (FcChar32 base = FcCharSetFirstPage(charset, map, &next);
                     base != FC_CHARSET_DONE && base < 0x10000;
                     base = FcCharSetNextPage(charset, map, &next)) {
                    for (FcChar32 i = 0; i < 256; ++i)
                        found.has[base + i] = (map[i / 32] >> (i % 32)) & 1;
                }
            }
        }
        if (match != nullptr) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
        return found;
    }();
    return face;
}

// An installed face that draws characters the menu face lacks.
struct FallbackFace {
    std::string file;
    int index = 0;               // the face's number in a font collection
    std::vector<ImWchar> chars;  // those of the characters asked for it draws
};

// Whether the font atlas can draw face `font` of a font set (a scalable
// TrueType or CFF outline face, not a colour one): then its file, its
// characters and its index within the file.
bool AtlasReadsFace(FcPattern* font, FcChar8** file, FcCharSet** charset, int* index) {
    FcChar8* format = nullptr;
    FcBool scalable = FcFalse, colour = FcFalse;
    if (FcPatternGetString(font, FC_FILE, 0, file) != FcResultMatch ||
        FcPatternGetCharSet(font, FC_CHARSET, 0, charset) != FcResultMatch ||
        FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable ||
        FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch)
        return false;
    const std::string kind = reinterpret_cast<const char*>(format);
    if ((kind != "TrueType" && kind != "CFF") ||
        (FcPatternGetBool(font, FC_COLOR, 0, &colour) == FcResultMatch && colour))
        return false;
    *index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, index);
    return true;
}

// Outline faces the atlas can read (TrueType or CFF outlines, no colour
// bitmaps) for characters the menu face lacks, best first, each taking those
// of the characters still left that it has. Characters no installed face has
// are in none.
std::vector<FallbackFace> FindFallbackFaces(const std::vector<ImWchar>& missing) {
    std::vector<FallbackFace> faces;
    if (missing.empty() || !InitialiseFontconfig()) return faces;
    FcCharSet* wanted = FcCharSetCreate();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (wanted == nullptr || pattern == nullptr) {
        if (wanted != nullptr) FcCharSetDestroy(wanted);
        if (pattern != nullptr) FcPatternDestroy(pattern);
        return faces;
    }
    for (ImWchar c : missing) FcCharSetAddChar(wanted, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcCharSetDestroy(wanted);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Every face, those with the most of the characters first. Untrimmed:
    // a face the atlas cannot read may come before one with the same
    // characters.
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (sorted == nullptr) return faces;
    std::vector<ImWchar> left = missing;
    for (int i = 0; i < sorted->nfont && !left.empty(); ++i) {
        FcChar8* file = nullptr;
        FcCharSet* charset = nullptr;
        int index = 0;
        if (!AtlasReadsFace(sorted->fonts[i], &file, &charset, &index)) continue;
        FallbackFace face;
        std::vector<ImWchar> rest;
        for (ImWchar c : left) (FcCharSetHasChar(charset, c) ? face.chars : rest).push_back(c);
        if (face.chars.empty()) continue;
        face.file = reinterpret_cast<const char*>(file);
        face.index = index & 0xFFFF;  // the upper bits name an instance of a variable face
        faces.push_back(std::move(face));
        left = std::move(rest);
    }
    FcFontSetDestroy(sorted);
    return faces;
}

// The height of the line of a face at the atlas's `pixels`, over its em:
// the atlas sizes a face by its ascent and descent (of the horizontal
// header). 0 when the face cannot be read.
float LineOverEm(const std::string& file, int index) {
    static std::mutex lock;
    static std::map<std::pair<std::string, int>, float> known;
    std::lock_guard<std::mutex> guard(lock);
    auto it = known.find({file, index});
    if (it != known.end()) return it->second;
    float ratio = 0.0f;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0) {
        FT_Face face = nullptr;
        if (FT_New_Face(library, file.c_str(), index, &face) == 0) {
            if (FT_IS_SCALABLE(face) && face->units_per_EM > 0 &&
                face->ascender - face->descender > 0)
                ratio = static_cast<float>(face->ascender - face->descender) /
                        static_cast<float>(face->units_per_EM);
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
    }
    return known.emplace(std::make_pair(file, index), ratio).first->second;
}

// The characters of a text that a face draws.
std::set<char32_t> Characters(const std::string& text) {
    std::set<char32_t> out;
    std::u16string wide = Utf8ToUtf16(text);
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        }
        out.insert(c);
    }
    return out;
}

bool Printable(char32_t c) {
    return c >= 0x20 && (c < 0x7F || c >= 0xA0) && (c < 0xD800 || c >= 0xE000) && c <= 0xFFFF;
}

// The face a dialog drawn in one face is drawn in when the menu face lacks
// some of its characters: one installed face that has them all, at the
// atlas size that gives it the menu face's em. An empty file when the menu
// face has them all or no face has them all (the characters the menu face
// lacks are then merged into it from other faces, as for menus).
struct OneFace {
    std::string file;
    int index = 0;
    float pixels = kFontPixels;
};

// The language whose characters those the menu face lacks are: the one of
// the Chinese and Korean orthographies that has most of them, when any has
// one; it chooses among faces that have them all (the Simplified forms of
// a Simplified text).
const char* LanguageOfMissing(const std::vector<char32_t>& missing) {
    const char* best = nullptr;
    size_t most = 0;
    for (const char* language : {"zh-cn", "zh-tw", "ko"}) {
        const FcCharSet* set = FcLangGetCharSet(reinterpret_cast<const FcChar8*>(language));
        if (set == nullptr) continue;
        size_t count = 0;
        for (char32_t c : missing) count += FcCharSetHasChar(set, c) ? 1 : 0;
        if (count > most) {
            most = count;
            best = language;
        }
    }
    return best;
}

OneFace FindOneFace(const std::set<char32_t>& characters) {
    OneFace found;
    const MenuFace& menu = FindMenuFont();
    if (menu.file.empty() || menu.has.empty()) return found;
    std::vector<char32_t> printable, missing;
    for (char32_t c : characters) {
        if (!Printable(c)) continue;
        printable.push_back(c);
        if (!menu.has[c]) missing.push_back(c);
    }
    if (missing.empty() || !InitialiseFontconfig()) return found;

    static std::mutex lock;
    static std::map<std::vector<char32_t>, OneFace> known;
    std::lock_guard<std::mutex> guard(lock);
    if (auto it = known.find(printable); it != known.end()) return it->second;

    FcCharSet* wanted = FcCharSetCreate();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (wanted != nullptr && pattern != nullptr) {
        for (char32_t c : printable) FcCharSetAddChar(wanted, c);
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        if (const char* language = LanguageOfMissing(missing))
            FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        for (int i = 0; sorted != nullptr && i < sorted->nfont; ++i) {
            FcChar8* file = nullptr;
            FcCharSet* charset = nullptr;
            int index = 0;
            if (!AtlasReadsFace(sorted->fonts[i], &file, &charset, &index) ||
                !FcCharSetIsSubset(wanted, charset))
                continue;
            const std::string path = reinterpret_cast<const char*>(file);
            index &= 0xFFFF;  // the upper bits name an instance of a variable face
            const float line = LineOverEm(path, index);
            const float menuLine = LineOverEm(menu.file, 0);
            if (line <= 0.0f || menuLine <= 0.0f) continue;
            found.file = path;
            found.index = index;
            found.pixels = kFontPixels / menuLine * line;
            break;
        }
        if (sorted != nullptr) FcFontSetDestroy(sorted);
    }
    if (wanted != nullptr) FcCharSetDestroy(wanted);
    if (pattern != nullptr) FcPatternDestroy(pattern);
    known.emplace(printable, found);
    return found;
}

// The faces' files, mapped once each for the rest of the run: the font atlas
// reads the tables and glyphs it needs in place, from the system's file
// cache, instead of a copy of the whole face (megabytes for a Japanese one)
// read into fresh memory. The atlas frees the font data it owns through
// ImGui's free function, which therefore leaves the mapped faces alone.
struct MappedFace {
    void* data = nullptr;
    size_t size = 0;
};
// The menu face and the faces for what it lacks, up to a bound.
constexpr size_t kMappedFaces = 16;
std::array<std::atomic<void*>, kMappedFaces> g_mappedFaces{};

const MappedFace* MapFace(const std::string& file) {
    static std::mutex lock;
    static std::map<std::string, MappedFace> mapped;  // by file; null data when it failed
    std::lock_guard<std::mutex> guard(lock);
    auto it = mapped.find(file);
    if (it == mapped.end()) {
        MappedFace face;
        size_t slot = 0;
        while (slot < kMappedFaces && g_mappedFaces[slot].load() != nullptr) ++slot;
        const int fd = slot < kMappedFaces ? ::open(file.c_str(), O_RDONLY | O_CLOEXEC) : -1;
        if (fd >= 0) {
            struct stat st {};
            // The atlas takes the size as an int.
            if (::fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= INT32_MAX) {
                void* data =
                    ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
                if (data != MAP_FAILED) {
                    face = MappedFace{data, static_cast<size_t>(st.st_size)};
                    g_mappedFaces[slot].store(data);
                }
            }
            ::close(fd);
        }
        it = mapped.emplace(file, face).first;
    }
    return it->second.data != nullptr ? &it->second : nullptr;
}

void* ImGuiAlloc(size_t size, void*) {
    return std::malloc(size);
}

void ImGuiFree(void* block, void*) {
    if (block == nullptr) return;
    for (const std::atomic<void*>& face : g_mappedFaces)
        if (face.load() == block) return;
    std::free(block);
}

struct Strip {
    WindowId window;
    MenuId menu;
    Rect rect;  // in the top-level window's own coordinates
};

void CollectString(const std::string& text, std::set<char32_t>& out) {
    const std::set<char32_t> characters = Characters(text);
    out.insert(characters.begin(), characters.end());
}

// The top-level window of a dialog (its outermost owner).
WindowId TopOf(WindowId window) {
    for (WindowId owner = GetParent(window); owner != 0; owner = GetParent(window)) window = owner;
    return window;
}

void CollectText(const std::vector<MenuItem>& items, std::set<char32_t>& out) {
    for (const MenuItem& item : items) {
        std::u16string wide = Utf8ToUtf16(item.text);
        for (size_t i = 0; i < wide.size(); ++i) {
            char32_t c = wide[i];
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size()) {
                c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
                ++i;
            }
            out.insert(c);
        }
        CollectText(item.items, out);
    }
}

}  // namespace

struct MenuStrip::State {
    WindowId top = 0;
    ImGuiContext* context = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::set<char32_t> glyphs;  // characters the font atlas holds
    bool fontBuilt = false;
    ImVector<ImWchar> ranges;                          // the atlas's characters (read by its build)
    std::vector<ImWchar> fallbackFor;                  // the characters the menu face lacks
    std::vector<FallbackFace> fallbacks;               // the faces found for them
    std::vector<std::vector<ImWchar>> fallbackRanges;  // each one's characters
    // The dialogs drawn in one face of their own, with their characters
    // (as the atlas was built for them), each face's characters for the
    // atlas's build, and each dialog's font in the atlas.
    std::map<WindowId, std::pair<OneFace, std::set<char32_t>>> oneFaced;
    std::vector<std::vector<ImWchar>> oneFaceRanges;
    std::map<WindowId, ImFont*> dialogFonts;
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
    // Mouse state for the next frame, in renderer pixels.
    ImVec2 mouse{-1.0f, -1.0f};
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
                mouse = ToRenderer(e.motion.x, e.motion.y);
                take = menuOpen || DialogOpen() ||
                       OverStrip(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
                mouse = ToRenderer(e.button.x, e.button.y);
                take = menuOpen || DialogOpen() ||
                       OverStrip(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                if (take && e.button.button == SDL_BUTTON_LEFT) {
                    pressed = true;
                    fresh = true;
                }
                break;
            case SDL_MOUSEBUTTONUP:
                mouse = ToRenderer(e.button.x, e.button.y);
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

    void BuildFont(const std::vector<Strip>& current) {
        std::set<char32_t> wanted = glyphs;
        for (const Strip& s : current) CollectText(GetMenuItems(s.menu), wanted);
        std::map<WindowId, std::pair<OneFace, std::set<char32_t>>> faced;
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
            // A dialog in one face whose characters the menu face lacks is
            // drawn whole in a face that has them all, the buttons' and
            // title's characters too.
            if (tpl->oneFace) {
                OneFace face = FindOneFace(mine);
                if (!face.file.empty()) {
                    faced[d] = {std::move(face), std::move(mine)};
                    continue;
                }
            }
            wanted.insert(mine.begin(), mine.end());
        }
        const auto sameFaces = [&] {
            if (faced.size() != oneFaced.size()) return false;
            for (const auto& [d, face] : faced) {
                auto it = oneFaced.find(d);
                if (it == oneFaced.end() || it->second.first.file != face.first.file ||
                    it->second.first.index != face.first.index || it->second.second != face.second)
                    return false;
            }
            return true;
        };
        if (fontBuilt && wanted == glyphs && sameFaces()) return;
        glyphs = wanted;
        oneFaced = std::move(faced);
        dialogFonts.clear();
        const MenuFace& face = FindMenuFont();
        // The characters the menu face lacks come from other installed
        // faces, merged into the same font for those characters only: the
        // menu face's own glyphs and metrics stay as they are. fontconfig is
        // asked again only when the characters it lacks change.
        std::vector<ImWchar> missing;
        if (!face.has.empty()) {
            for (char32_t c : glyphs) {
                const bool printable = c >= 0x20 && (c < 0x7F || c >= 0xA0) &&
                                       (c < 0xD800 || c >= 0xE000) && c <= 0xFFFF;
                if (printable && !face.has[c]) missing.push_back(static_cast<ImWchar>(c));
            }
        }
        if (missing != fallbackFor) {
            fallbackFor = missing;
            fallbacks = FindFallbackFaces(missing);
        }
        ImGuiIO& io = ImGui::GetIO();
        bool built = false;
        if (!face.file.empty()) {
            ImFontGlyphRangesBuilder builder;
            builder.AddRanges(io.Fonts->GetGlyphRangesDefault());
            for (char32_t c : glyphs) {
                if (c <= 0xFFFF) builder.AddChar(static_cast<ImWchar>(c));
            }
            ranges.clear();
            builder.BuildRanges(&ranges);
            fallbackRanges.resize(fallbacks.size());
            for (size_t i = 0; i < fallbacks.size(); ++i) {
                ImFontGlyphRangesBuilder only;
                for (ImWchar c : fallbacks[i].chars) only.AddChar(c);
                ImVector<ImWchar> list;
                only.BuildRanges(&list);
                fallbackRanges[i].assign(list.begin(), list.end());
            }
            // The one-faced dialogs' faces, each with the characters of the
            // dialogs drawn in it, as fonts of their own.
            std::vector<std::pair<const OneFace*, std::vector<WindowId>>> faces;
            std::vector<std::set<char32_t>> faceCharacters;
            for (const auto& [d, entry] : oneFaced) {
                size_t i = 0;
                while (i < faces.size() && (faces[i].first->file != entry.first.file ||
                                            faces[i].first->index != entry.first.index))
                    ++i;
                if (i == faces.size()) {
                    faces.push_back({&entry.first, {}});
                    faceCharacters.emplace_back();
                }
                faces[i].second.push_back(d);
                faceCharacters[i].insert(entry.second.begin(), entry.second.end());
            }
            oneFaceRanges.resize(faces.size());
            for (size_t i = 0; i < faces.size(); ++i) {
                ImFontGlyphRangesBuilder builder;
                builder.AddRanges(io.Fonts->GetGlyphRangesDefault());
                for (char32_t c : faceCharacters[i])
                    if (c <= 0xFFFF) builder.AddChar(static_cast<ImWchar>(c));
                ImVector<ImWchar> list;
                builder.BuildRanges(&list);
                oneFaceRanges[i].assign(list.begin(), list.end());
            }
            // A face the atlas cannot read after all leaves the menu face alone.
            for (const bool merged : {true, false}) {
                io.Fonts->Clear();
                if (!AddFace(face.file, 0, false, ranges.Data)) break;
                for (size_t i = 0; merged && i < fallbacks.size(); ++i)
                    AddFace(fallbacks[i].file, fallbacks[i].index, true, fallbackRanges[i].data());
                std::vector<std::pair<WindowId, int>> fontOf;
                for (size_t i = 0; merged && i < faces.size(); ++i) {
                    if (!AddFace(faces[i].first->file, faces[i].first->index, false,
                                 oneFaceRanges[i].data(), faces[i].first->pixels))
                        continue;
                    for (WindowId d : faces[i].second)
                        fontOf.push_back({d, io.Fonts->Fonts.Size - 1});
                }
                built = io.Fonts->Build();
                if (built) {
                    for (const auto& [d, at] : fontOf) dialogFonts[d] = io.Fonts->Fonts[at];
                    break;
                }
                if (fallbacks.empty() && faces.empty()) break;
            }
        }
        if (!built) {
            dialogFonts.clear();
            io.Fonts->Clear();
            ImFontConfig config;
            config.SizePixels = kFontPixels;
            io.Fonts->AddFontDefault(&config);
            io.Fonts->Build();
        }
        ImGui_ImplSDLRenderer_DestroyFontsTexture();
        fontBuilt = true;
    }

    // Adds a face to the atlas for the characters of `chars` (which must
    // outlive the atlas build), read in place when it can be mapped. The
    // menu face is read into memory the atlas owns when it cannot; a face
    // merged into it for what it lacks is left out then.
    static bool AddFace(const std::string& file, int index, bool merge, const ImWchar* chars,
                        float pixels = kFontPixels) {
        ImFontAtlas* atlas = ImGui::GetIO().Fonts;
        ImFontConfig config;
        config.FontNo = index;
        config.MergeMode = merge;
        if (const MappedFace* mapped = MapFace(file)) {
            config.FontDataOwnedByAtlas = true;  // not copied; ImGuiFree keeps it
            return atlas->AddFontFromMemoryTTF(mapped->data, static_cast<int>(mapped->size), pixels,
                                               &config, chars) != nullptr;
        }
        return !merge && atlas->AddFontFromFileTTF(file.c_str(), pixels, &config, chars) != nullptr;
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
        ImGui::PopID();
    }

    // A modal dialog with its visible pages, where its window stands in the
    // owner's client area.
    void DrawDialog(WindowId d) {
        const DialogTemplate* tpl = GetDialogTemplate(d);
        Rect r;
        if (tpl == nullptr || !GetWindowRect(d, r)) return;
        const float strip = GetMenu(top) != 0 ? static_cast<float>(GetSystemMetrics(SM_CYMENU)) : 0;
        auto own = dialogFonts.find(d);
        ImFont* font = own != dialogFonts.end() ? own->second : nullptr;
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
            fontBuilt = false;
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
        io.MousePos = mouse;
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
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetAllocatorFunctions(ImGuiAlloc, ImGuiFree, nullptr);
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
    style.FramePadding.y = (GetSystemMetrics(SM_CYMENU) - kFontPixels) / 2.0f;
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
    if (c > 0xFFFF || !state_->fontBuilt) return 0.0f;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(state_->context);
    const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
    auto own = state_->dialogFonts.find(dialog);
    ImFont* font = own != state_->dialogFonts.end() ? own->second
                   : fonts.empty()                  ? nullptr
                                                    : fonts[0];
    const ImFontGlyph* glyph =
        font != nullptr ? font->FindGlyphNoFallback(static_cast<ImWchar>(c)) : nullptr;
    ImGui::SetCurrentContext(previous);
    return glyph != nullptr ? glyph->Y1 - glyph->Y0 : 0.0f;
}

float OneFacePixels(const std::string& text) {
    return FindOneFace(Characters(text)).pixels;
}

bool MenuStrip::HasGlyph(char32_t c) const {
    if (c > 0xFFFF) return false;  // the atlas holds the first plane only
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(state_->context);
    const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
    const bool has = state_->fontBuilt && !fonts.empty() &&
                     fonts[0]->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
    ImGui::SetCurrentContext(previous);
    return has;
}

}  // namespace plat
