// The menu strip: a window's menu drawn with Dear ImGui along the top of the
// picture, over the presenter's frame. Clicks on the strip and on its open
// menus are taken from the window's input; choosing an item posts WM_COMMAND
// (command id in the low word of wParam) to the window that owns the menu.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "platform/menu.h"
#include "platform/messages.h"

namespace plat {

// The size of the strip's font (a line's height, in pixels).
constexpr float kStripFontPixels = 16.0f;

class MenuStrip {
public:
    // Draws the menu of `topLevel` along its top edge, the menus of its
    // visible owned windows (the full-screen menu window) where they stand,
    // and the modal dialogs shown over it (dialog.h) with their pages; while
    // a modal dialog runs, the mouse belongs to it. A top-level window that is
    // itself a dialog is drawn filling its window.
    explicit MenuStrip(WindowId topLevel);
    ~MenuStrip();
    MenuStrip(const MenuStrip&) = delete;
    MenuStrip& operator=(const MenuStrip&) = delete;

    // Draws with the presenter's SDL_Renderer (from its overlay); the
    // renderer's pixels are taken as the window's own area.
    void Draw(void* sdlRenderer);
    // Does what the player did to dialog controls during the frames drawn
    // since the last call (a click, a slider moved, a tab chosen). Called
    // after the frame is shown: the dialog's answer may resize the window or
    // draw a frame of its own, which cannot happen inside a frame.
    void RunPendingActions();
    // True once after a frame that needs another one soon (a click's release
    // held back for its own frame, a dialog or menu just shown, the frames
    // after input). It is asked for here rather than by invalidating the
    // window, since a paint in progress would validate the window again; the
    // request wakes the main thread's idle wait.
    bool TakeFrameRequest();
    // A menu of the strip is open (it takes every click until it closes).
    bool IsMenuOpen() const;
    // Something is drawn over the window's picture now: an open menu, a
    // dialog, or the strip of a visible owned window (the full-screen menu
    // window). The window's own strip lies above the picture.
    bool CoversPicture() const;

    // Where the strip last drew a pop-up's title (by position in the menu of
    // `window`) or a command item (while its menu is open), in the top-level
    // window's own coordinates. For scripted input.
    bool PopupTitleRect(WindowId window, size_t index, Rect& rect) const;
    bool ItemRect(uint32_t commandId, Rect& rect) const;
    // The strip's font has a glyph of its own for the character (not the "?"
    // drawn for a character no installed face has), as built for the text
    // last drawn. For tests.
    bool HasGlyph(char32_t c) const;
    // The height of the glyph drawn for a character of a dialog's text, 0
    // when the font it is drawn in has none of its own, as built for the
    // frame last drawn. For tests.
    float GlyphHeight(WindowId dialog, char32_t c) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The size (a line's height, in pixels) of the face a dialog drawn in one
// face (DialogTemplate::oneFace) with this text is drawn in: the menu
// face's when it has every character of the text; else that of one
// installed face that has them all (of the language of the characters the
// menu face lacks, when it can), sized so that its em is the menu face's.
float OneFacePixels(const std::string& text);
// The widths (in pixels) the characters of such a dialog's text are drawn
// at, as its face's atlas has them; a character is left out when the face
// cannot tell (no face is installed, or it lacks the character).
std::map<char32_t, float> OneFaceAdvances(const std::string& text);

}  // namespace plat
