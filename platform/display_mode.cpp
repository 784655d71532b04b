/*
 * Reads the desktop's colour depth and switches a window into and out of a real full-screen video
 * mode through SDL, using the window's native SDL handle.
 */
#include "platform/display_mode.h"

#include <SDL.h>

#include "platform/window.h"

namespace plat {

int32_t DesktopColorDepth() {
    if (!IsWindowingStarted()) return 0;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
    // Four bytes per pixel count as 32 bits even when only 24 carry colour.
    const int bytes = SDL_BYTESPERPIXEL(mode.format);
    // Four-byte formats report 32 and smaller ones SDL's own bit count, so a 16-bit desktop gives
    // 16.
    return bytes >= 4 ? 32 : static_cast<int32_t>(SDL_BITSPERPIXEL(mode.format));
}

bool EnterVideoMode(WindowId window, int32_t width, int32_t height) {
    auto* sdl = static_cast<SDL_Window*>(NativeWindow(window));
    if (sdl == nullptr) return false;
    const int display = SDL_GetWindowDisplayIndex(sdl);
    SDL_DisplayMode wanted{};
    wanted.w = width;
    wanted.h = height;
    SDL_DisplayMode closest{};
    // SDL picks the mode nearest the wanted size; a negative display index means SDL could not
    // place the window.
    if (display < 0 || SDL_GetClosestDisplayMode(display, &wanted, &closest) == nullptr)
        return false;
    if (SDL_SetWindowDisplayMode(sdl, &closest) != 0) return false;
    // SDL_WINDOW_FULLSCREEN, not the desktop variant, applies the mode set just above.
    return SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN) == 0;
}

bool LeaveVideoMode(WindowId window) {
    auto* sdl = static_cast<SDL_Window*>(NativeWindow(window));
    if (sdl == nullptr) return false;
    return SDL_SetWindowFullscreen(sdl, 0) == 0;
}

}  // namespace plat
