// For platform code that draws into windows (the presenter, the menu strip):
// the SDL window behind a window id. Not for use outside platform/.
#pragma once
#include "platform/messages.h"

struct SDL_Window;

namespace plat {

// Null for unknown windows and for owned windows drawn inside their owner.
SDL_Window* SdlWindowOf(WindowId window);
// Height of the menu strip at the top of a window with a menu.
constexpr int32_t kMenuStripHeight = 20;

}  // namespace plat
