// Sprites: the entries of the display list, each a rectangle on the virtual
// screen with a priority, a visibility flag, an opacity and a queue of
// animation steps, and the step engine that plays those queues.
#pragma once
#include <cstdint>
#include <vector>

#include "core/file.h"
#include "render/rect.h"

class ILayer;
class CSprite;
class IWaitDocument;

struct POINT {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const POINT&) const = default;
};

// An object that a sprite step calls on every frame (step flag kStepUser).
class IUserAnime {
public:
    virtual ~IUserAnime() = default;
    virtual void Reset() {}
    // The step starts, ends, and shows frame i of n.
    virtual void Begin() = 0;
    virtual void End() = 0;
    virtual void Update(int32_t i, int32_t n) = 0;
    // The one sprite whose pixels and visibility the animation changes, when
    // it changes nothing else on screen; null (the default) when it may
    // change anything.
    virtual CSprite* GetDrawTarget() { return nullptr; }
};

// Step flags: what a step changes. The engine starts them in the order
// delay, visibility, move, fade, cross-fade, scroll, mask, rotation, scale,
// user animation.
enum : uint32_t {
    kStepDelay = 0x1,        // wait the delay frames before the other bits run
    kStepVisible = 0x2,      // set the visibility at the end
    kStepMove = 0x4,         // move from the start point to the end point
    kStepFade = 0x8,         // opacity from the fade start to the fade end
    kStepMask = 0x100,       // mask transition
    kStepRotate = 0x100000,  // rotation
    kStepScale = 0x200000,   // scaling
    kStepCrossFade = 0x800000,
    kStepScroll = 0x1000000,  // wrapped vertical scroll
    kStepUser = 0x2000000,    // user animation
    kStepLoop = 0x10000000,   // jump back to the loop target
    kStepMarker = 0x20000000,
};

// Run-mode bits of a sprite: how the queue treats loop and marker steps.
enum : uint32_t {
    kRunLoopsFinished = 0x1,  // loop steps are passed without jumping
    kRunMarkerEmpties = 0x2,  // a marker step empties the queue
};

// One animation step, copied by value into a sprite's queue.
struct SPRITE_ANIME_STEP {
    uint32_t flags = 0;
    int32_t frames = 0;                      // frame count n; at least 1 once initialised
    int32_t delay = 0;                       // kStepDelay
    uint8_t visibleAtEnd = 0;                // kStepVisible: 1 shown, 0 hidden
    int32_t moveStartX = 0, moveStartY = 0;  // kStepMove
    int32_t moveEndX = 0, moveEndY = 0;
    uint8_t fadeStart = 0, fadeEnd = 0;  // kStepFade, opacity
    int32_t maskVisibleAtEnd = 0;        // kStepMask: 1 appearing, 0 disappearing
    int32_t maskDirection = 0;           // 0 forwards, 1 reversed
    int32_t maskFrame = 0;               // the rule frame "%02u.bin"
    std::vector<uint8_t> data;
    int32_t rotateStart = 0, rotateEnd = 0;  // kStepRotate, whole degrees
    float rotateCenterX = 0, rotateCenterY = 0;
    float scaleStartX = 0, scaleStartY = 0, scaleEndX = 0, scaleEndY = 0;  // kStepScale
    float scaleCenterX = 0, scaleCenterY = 0;
    CSprite* crossFadeSource = nullptr;  // kStepCrossFade, not owned
    uint8_t crossFadeStart = 0, crossFadeEnd = 0;
    RECT crossFadeRect;
    CSprite* scrollSource = nullptr;  // kStepScroll, not owned
    int32_t scrollOffset = 0;         // rows
    IUserAnime* userAnime = nullptr;  // kStepUser, not owned
    int32_t loopCount = 0;            // kStepLoop: -1 forever, 0 exhausted
    int32_t loopTarget = 0;           // index of the step to jump to; below 0 the first step
};

// Resets every field and sets the frame count (at least 1).
void SpriteAnimeStep_Init(SPRITE_ANIME_STEP& step, int32_t n);

// A listed sprite is read by the task worker while it ticks and draws under
// RenderLock: the main thread changes one under RenderLock as well. The step
// state is guarded by the sprite's own lock, taken after RenderLock.
class CSprite {
public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Rectangle (x, y, x + w, y + h) and priority; does not list the sprite.
    virtual int32_t Create(int32_t x, int32_t y, int32_t w, int32_t h, int32_t priority);
    // Takes the sprite out of the display list and frees what it holds.
    virtual void Release() = 0;
    virtual int32_t GetPriority();
    // Stores p; -1 takes the sprite out of the display list, any other value
    // puts it in; the list is re-sorted either way.
    virtual void SetPriority(int32_t p);
    virtual int32_t IsVisible();
    void Show() { SetVisible(0); }
    void Hide() { SetVisible(1); }
    void Refresh() { SetVisible(2); }
    // Stores the visible word without drawing.
    virtual void SetVisibleFlag(int32_t v);
    // The dirty rectangle when there is one, else the position rectangle.
    virtual RECT GetDrawRect();
    virtual void SetPositionF(float x, float y);
    virtual void SetPositionPt(POINT pt);
    // Moves the rectangle to (x, y), keeping its size.
    virtual void SetPosition(int32_t x, int32_t y);
    virtual POINT GetPosition();
    // Opacity 0 to 255; invalidates the rectangle.
    virtual void SetAlpha(int32_t a);
    virtual int32_t GetAlpha();
    virtual void SetRect(const RECT& rect);
    virtual RECT GetRect();
    virtual bool IsAnimating();
    // Empties the queue without applying anything.
    virtual void ClearSteps();
    virtual int32_t GetStepCount();
    virtual int32_t GetStepIndex();
    // Layer sprites mark their layer modified and grow (flag 1) or clear
    // (flag 0) the dirty rectangle.
    virtual void Invalidate(int32_t flag, const RECT& rect);
    virtual int32_t IsLayerModified();
    // Composes the part of the sprite inside clip into dst (the screen layer,
    // or the frame itself while the screen sprite would copy that there
    // unchanged); pixels outside clip are left as they are.
    virtual void DrawToLayer(ILayer* dst, const RECT& clip) = 0;
    // The part of the screen the sprite draws on when shown; false when it
    // cannot tell (a turned or scaled picture).
    virtual bool GetScreenBounds(RECT* out);
    // 0 show, 1 hide, 2 only redraw. Showing a shown sprite or hiding a
    // hidden one does nothing; otherwise a frame is drawn when the device
    // is ready.
    virtual void SetVisible(int32_t mode);

    // Appends a copy of the step; nothing starts until an animation does.
    void PushAnimeStep(const SPRITE_ANIME_STEP& step);
    // Starts the next step of the queue (the caller holds the sprite lock).
    void StartNextStep(uint32_t runMode);
    // Applies the active step's end state (the caller holds the sprite lock).
    void EndStep();
    // Every remaining step jumps to its end state, loops taken as finished.
    void FlushAnimeSteps();

    // Step state, for the animation task and for callers that build queues.
    CCriticalSection& GetSpriteLock() { return lock_; }
    uint32_t GetStepFlags() const { return stepFlags_; }
    int32_t GetFrameIndex() const { return frame_; }
    int32_t GetFrameCount() const { return frameCount_; }
    void SetStepIndex(int32_t index) { stepIndex_ = index; }
    void SetDirection(uint8_t backwards) { direction_ = backwards; }
    void SetSpeedUp(uint8_t speedUp) { speedUp_ = speedUp; }
    uint32_t GetRunMode() const { return runMode_; }
    void SetRunMode(uint32_t mode) { runMode_ = mode; }

protected:
    // Copy the step's fields into the sprite state and set the flag bit.
    virtual void BeginDelayStep(const SPRITE_ANIME_STEP& step);
    virtual void BeginMoveStep(const SPRITE_ANIME_STEP& step);
    virtual void BeginVisibilityStep(const SPRITE_ANIME_STEP& step);
    virtual void BeginFadeStep(const SPRITE_ANIME_STEP& step);
    virtual void BeginUserAnimeStep(const SPRITE_ANIME_STEP& step);
    // Effects of the sprites that own pixels; nothing here.
    virtual void BeginScrollStep(const SPRITE_ANIME_STEP&) {}
    virtual void BeginMaskStep(const SPRITE_ANIME_STEP&) {}
    virtual void BeginCrossFadeStep(const SPRITE_ANIME_STEP&) {}
    virtual void BeginRotateStep(const SPRITE_ANIME_STEP&) {}
    virtual void BeginScaleStep(const SPRITE_ANIME_STEP&) {}
    virtual void StepsFlushed() {}
    virtual void StepReversed(uint32_t /*flags*/) {}
    virtual void StepStarted(uint32_t /*flags*/, int32_t /*n*/) {}
    virtual void StepFrame(uint32_t /*flags*/, int32_t /*i*/, int32_t /*n*/) {}
    // One frame of the active step (the caller holds the sprite lock).
    virtual void ApplyStepFrame();
    virtual void StepEnded(uint32_t /*flags*/) {}

    int32_t priority_ = -1;
    int32_t visible_ = 0;
    RECT rect_;
    RECT dirty_;
    float opacity_ = 255.0f;
    CCriticalSection lock_;  // the step queue and the step state
    uint32_t stepFlags_ = 0;
    int32_t frame_ = 0;
    int32_t frameCount_ = 0;
    int32_t stepIndex_ = 0;
    uint8_t direction_ = 0;
    uint8_t speedUp_ = 0;
    uint32_t runMode_ = 0;
    std::vector<SPRITE_ANIME_STEP> steps_;
    int32_t delay_ = 0;
    POINT moveStart_;
    POINT moveEnd_;
    uint8_t fadeStart_ = 0;
    uint8_t fadeEnd_ = 0;
    uint8_t visibleAtEnd_ = 0;
    IUserAnime* userAnime_ = nullptr;
    // The document of the animation that started the queue: while its script
    // forbids skipping, the display-effect speed does not shorten steps.
    IWaitDocument* document_ = nullptr;

    friend class CSpriteAnime;
};

// Rectangle helpers shared by the sprites and the draw pass.
inline bool IsRectEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
RECT IntersectRects(const RECT& a, const RECT& b);
// The smallest rectangle holding both; an empty one adds nothing.
RECT UnionRects(const RECT& a, const RECT& b);
