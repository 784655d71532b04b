// For platform code that draws its own controls into a window (the menu
// strip): a look at SDL's events before they become messages.
#pragma once
#include <functional>

#include "platform/messages.h"

union SDL_Event;

namespace plat {

// Called with every input event of the top-level window before it is
// translated; returning true takes the event (no message is made from it).
// An empty observer removes it. Main thread.
using SdlEventObserver = std::function<bool(const SDL_Event&)>;
void SetSdlEventObserver(WindowId window, SdlEventObserver observer);

}  // namespace plat
