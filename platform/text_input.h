// Text entry through the desktop's input method (SDL text input).
//
// Text entry is off from start-up and on only while a screen asks for it.
// While it is on in the composing form, the input method's events become
// the messages of a composition on the window that asked:
//   WM_IME_STARTCOMPOSITION       a composition begins
//   WM_IME_COMPOSITION GCS_COMPSTR | GCS_CURSORPOS
//                                 its text or cursor changed (GetImeComposition)
//   WM_IME_COMPOSITION GCS_RESULTSTR
//                                 a result string is ready (TakeImeResult)
//   WM_IME_ENDCOMPOSITION         the composition ended
// Text typed without a composition (a keyboard with no input method) is a
// result of its own, framed by a start and an end. Every typed text also
// arrives as WM_CHAR, one message per UTF-16 unit; in the plain form only
// WM_CHAR is sent. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/messages.h"

namespace plat {

// The composition being edited: its text, the cursor (in UTF-16 units) and
// the part the input method is converting now (length 0: none).
struct ImeComposition {
    std::u16string text;
    int32_t cursor = 0;
    int32_t targetStart = 0;
    int32_t targetLength = 0;
};

// Switches text entry on for the window: composing (results are taken from
// the messages above) or plain (typed text arrives as WM_CHAR only).
// Anything left from an earlier entry is dropped; asked again for the same
// window, only the form changes and nothing under way is lost.
void StartTextEntry(WindowId window, bool composing);
// Switches text entry off; a composition under way is cancelled.
void StopTextEntry();
bool IsTextEntryOn();
// Where the input method shows its composition and candidates: a rectangle
// of the window's client area.
void SetTextEntryRect(const Rect& client);
// The composition under way; false when there is none.
bool GetImeComposition(ImeComposition& out);
// Takes the oldest result string not yet taken; false when none is left.
// Each WM_IME_COMPOSITION with GCS_RESULTSTR stands for one of them.
bool TakeImeResult(std::u16string& out);

}  // namespace plat
