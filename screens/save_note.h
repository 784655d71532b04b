// CSaveNote: the small modal dialog in which the player types the note of a
// save slot. The save screen builds it on its stack, creates it with the
// slot's note, runs it and reads back the text and the answer (0 write the
// note, anything else cancel).
//
// Text comes from the input method's results (the note is then cut to 52
// columns), from typed letters and digits while the language is 1 (cut to
// 30) and from the clipboard (Ctrl+V replaces the note, cut to 30). A
// half-width character takes one column, a full-width one two; a character
// that would straddle a limit is dropped whole. The note never grows past
// the 26 UTF-16 units a slot's note holds: characters beyond them are not
// taken. A composition runs only while the note is narrower than 51 columns.
//
// The dialog stands for confirmation dialog 5 (a new save) or 6 (over a
// used slot): their text line is shown, and when that confirmation is
// switched off in the settings the dialog is not built at all.
//
// Everything comes from the confirmation dialogs' sheet "dialog_p.akb":
// the frame, the text line of the dialog, the two buttons (294 x 91 at
// x 0 and 294, y 751 + 91 state), the switch (43 x 41 at 817, 720 + 41
// state; state 3 while switched off) and the clear button (96 x 57 at 860,
// 720 + 57 state).
#pragma once
#include <cstdint>
#include <memory>

#include "app/win_hook.h"
#include "core/string.h"
#include "screens/ime.h"
#include "ui/select.h"

class CFontDIB;
class CSprite;
class CSpriteContainer;
class CSpriteLayer;

class CSaveNote : public ISelect, public IWinHook {
public:
    // The controls.
    enum : int32_t { kDecide = 0x000, kCancel = 0x001, kSwitch = 0x100, kClear = 0x200 };
    // Column limits: after an input-method result, after a typed character
    // or a paste; a composition runs only below kComposeBelow.
    static constexpr int32_t kResultColumns = 52;
    static constexpr int32_t kTypedColumns = 30;
    static constexpr int32_t kComposeBelow = 51;
    static constexpr uint32_t kBlinkMs = 300;
    // The box on the design screen and the note's text layer in it.
    static constexpr int32_t kBoxX = 552, kBoxY = 336;
    static constexpr int32_t kTextX = 90, kTextY = 150, kTextWidth = 540, kTextHeight = 20;

    CSaveNote();
    ~CSaveNote() override;

    // 0 when the dialog of that number is switched off (nothing built), -1
    // when a part or the font could not be made (the font's failure is
    // reported), 1 ready. `used`: the note is for a used slot (dialog 6).
    int32_t Create(const CStringUTF8& note, bool used);
    // The dialog's picture sheet (null before Create), for tests.
    CSprite* Sheet() const { return picture_; }

    void Show() override;
    void Close() override;
    void Open() override;
    void Update() override;
    void OnBacklogKey() override;  // Backspace
    void OnUpKey() override;
    void OnDownKey() override;
    void OnLeftKey() override;
    void OnRightKey() override;
    void OnCtrlVKey() override;
    void OnDecide() override;
    void OnCancel() override;

    // Typed characters while the language is 1. Never consumes a message.
    uint32_t Hook(plat::WindowId window, uint32_t message, plat::WParam wParam,
                  plat::LParam lParam) override;

    // Redraws the text layer (the note and the caret); with `present` a
    // frame is drawn.
    void DrawText(bool present);
    void DrawButton(int32_t id, int32_t state);

    const CStringUTF8& GetText() const { return text_; }
    int32_t GetWidth() const { return width_; }
    int32_t GetRoom() const { return params_.room; }
    bool IsCaretShown() const { return caretShown_; }
    int32_t GetNumber() const { return number_; }
    CIme& Ime() { return ime_; }

    int32_t hovered = -1;

private:
    // Sets the note, cut to the columns, and redraws it.
    void SetText(const CStringUTF8& text, int32_t columns);
    // Switches the input method off and on again with the room left.
    void ResetIme(int32_t room);
    // Draws one line of text into the text layer from x, up to `right`.
    void DrawLine(const CStringUTF8& text, int32_t x, int32_t right);
    // Draws a composition after the note, the part being converted marked.
    void DrawComposition(const plat::ImeComposition& composition);
    void MoveTo(int32_t id, uint32_t key);
    void ClearField();
    plat::Rect FieldInWindow() const;
    void FreeParts();

    CStringUTF8 text_;
    int32_t width_ = 0;
    int32_t number_ = 5;
    bool hooked_ = false;
    CIme ime_;
    IME_PARAMS params_;
    CSprite* picture_ = nullptr;
    std::unique_ptr<CSpriteContainer> container_;
    CSpriteLayer* veil_ = nullptr;
    CSpriteLayer* box_ = nullptr;
    CSpriteLayer* buttons_ = nullptr;
    CSpriteLayer* textLayer_ = nullptr;
    // The text layer's rows: the cell's, or the glyphs' when they reach
    // further.
    int32_t textHeight_ = kTextHeight;
    std::unique_ptr<CFontDIB> font_;
    bool caretShown_ = false;
    uint32_t nextBlink_ = 0;
};
