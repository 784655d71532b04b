// CIme: the input method's side of the slot note editor. It switches text
// entry on for the main window while the note is edited, places the input
// method's windows over the note field, follows the composition the input
// method reports and hands back its result string.
//
// It is a hook of the main window: the composition messages arrive through
// the view's hook list (the editor enters and removes it).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "app/win_hook.h"
#include "core/file.h"
#include "platform/text_input.h"

class ILayer;

// What the editor hands over when it switches the input method on.
struct IME_PARAMS {
    int32_t cellWidth = 20, cellHeight = 20;
    ILayer* layer = nullptr;  // the note's text layer
    int32_t width = 540, height = 20;
    uint32_t textColour = 0xFFFFFF;
    uint32_t outlineColour = 0x88CCFF;
    int32_t style = 0;
    // Columns a composition may still take.
    int32_t room = 0;
    // The note field in window pixels, where the input method shows itself.
    plat::Rect field;
};

class CIme : public IWinHook {
public:
    // The composition text is copied into a buffer of this many bytes; a
    // longer composition is cut at the last whole unit that fits, with room
    // for the ending 0.
    static constexpr size_t kCompositionBytes = 4096;
    static constexpr size_t kCompositionUnits = kCompositionBytes / sizeof(char16_t) - 1;
    // State of the composition.
    enum : int32_t { kStateNone = 0, kStateComposing = 1, kStateResult = 2, kStateEnded = 3 };

    ~CIme() override;
    void SetWindow(plat::WindowId window) { window_ = window; }

    // Switches text entry on for the main window: in the plain form for the
    // language 1 (letters arrive as typed characters), composing otherwise.
    void Enable(IME_PARAMS* params, int32_t language);
    // Cancels a composition under way and switches text entry off.
    void Disable();
    bool IsEnabled() const { return enabled_; }
    // A composition is under way or its result waits to be taken.
    bool IsComposing();

    uint32_t Hook(plat::WindowId window, uint32_t message, plat::WParam wParam,
                  plat::LParam lParam) override;

    // Runs the composition to its end: `pump` runs one pass of the message
    // loop (false once the application stops), `draw` is called with the
    // composition whenever it changed. Returns the result string (empty when
    // the composition was dropped).
    std::u16string RunComposition(const std::function<bool()>& pump,
                                  const std::function<void(const plat::ImeComposition&)>& draw);

    // The composition as last copied (for drawing).
    plat::ImeComposition Composition();

private:
    void Clear();

    plat::WindowId window_ = 0;
    bool enabled_ = false;
    bool composing_ = false;
    bool changed_ = false;
    int32_t state_ = kStateNone;
    plat::ImeComposition composition_;
    std::u16string result_;
    IME_PARAMS* params_ = nullptr;
    CCriticalSection lock_;
};
