// The libraries that act on the screen as a whole: fonts (10), the mouse
// (12), the fade sprite (20), the shake (3), and the movie library (23),
// which waits for the movie player.
#pragma once
#include <cstdint>

#include "script/lib/func.h"

class IScriptMovie;
class IScriptScreen;

class CFuncFont : public IFunc {
public:
    CFuncFont(CScriptDocument& doc, IScriptScreen& screen) : IFunc(doc), screen_(screen) {}
    void Execute(CScript& script) override;

private:
    IScriptScreen& screen_;
};

class CFuncMouse : public IFunc {
public:
    CFuncMouse(CScriptDocument& doc, IScriptScreen& screen) : IFunc(doc), screen_(screen) {}
    void Execute(CScript& script) override;

private:
    IScriptScreen& screen_;
};

class CFuncScreen : public IFunc {
public:
    CFuncScreen(CScriptDocument& doc, IScriptScreen& screen) : IFunc(doc), screen_(screen) {}
    void Execute(CScript& script) override;
    // The screen fade the screens run (sub-command 1): unless scene skip is
    // on, the visible fade sprite fades out over the time in frames (a
    // negative time counts as 0); nothing without a fade sprite.
    void Fade(int32_t time);

private:
    // The visible fade sprite fades out over the frames, or vanishes through
    // the mask transition of the effect number, waited for skippably.
    void FadeOutFadeSprite(int32_t frames);
    void TransitionFadeSprite(int32_t effect, int32_t frames);

    IScriptScreen& screen_;
};

class CFuncShake : public IFunc {
public:
    CFuncShake(CScriptDocument& doc, IScriptScreen& screen) : IFunc(doc), screen_(screen) {}
    void Execute(CScript& script) override;

private:
    IScriptScreen& screen_;
};

// Plays, stops, waits for and pauses the document's movies.
class CFuncMovie : public IFunc {
public:
    explicit CFuncMovie(CScriptDocument& doc) : IFunc(doc) {}
    void Execute(CScript& script) override;

private:
    // Pumps until the current movie ends (0) or, while system flag 0x800
    // allows it, the skip input is seen (1).
    int32_t WaitMovie(IScriptMovie& movie);
};
