// What the movie player needs of the game around it: the base picture
// layer, the main window, the system flags word of the variable store, and
// the pieces of a main-thread wait (pumping, system requests, skip keys).
// The document implements it.
#pragma once
#include <cstdint>

#include "platform/messages.h"

class CSprite;

class IMovieHost {
public:
    virtual ~IMovieHost() = default;
    // Sprite layer 0, where movies are shown; null while there is none.
    virtual CSprite* BaseLayer() = 0;
    // The main window, which gets the graph's notification message.
    virtual plat::WindowId MainWindow() = 0;
    // System value 55.
    virtual uint32_t GetSystemFlags() = 0;
    virtual void SetSystemFlags(uint32_t flags) = 0;
    // One pass of the message pump; false once the window is gone.
    virtual bool PumpMessages() = 0;
    // Serves the system requests; may throw the document's codes.
    virtual void ServeRequests() = 0;
    // Shift or Ctrl down, or the view's skip states set.
    virtual bool IsSkipHeld() = 0;
};
