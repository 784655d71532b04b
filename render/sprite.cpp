/*
 * Holds a sprite's position, visibility and alpha, and its queue of animation steps. Steps are
 * pushed under lock_. StartNextStep picks the next playable step, following loop and marker
 * entries, and calls a begin slot for each flag the step carries. ApplyStepFrame then advances the
 * started effects by one frame, and EndStep puts each one at its end value. FlushAnimeSteps
 * repeats end and start until the queue is empty. Move and fade values come from the integer
 * interpolation below.
 */
#include "render/sprite.h"

#include <algorithm>

#include "core/config.h"
#include "core/effect_wait.h"
#include "render/sprite_manager.h"

namespace {

// start + (end - start) * i / n, truncating toward zero; wide enough that no
// product overflows.
int32_t Interpolate(int32_t start, int32_t end, int32_t i, int32_t n) {
    // Example: start 10, end 50, i 1, n 4 gives 10 + 40 * 1 / 4 = 20. An n below 1 is taken as 1,
    // so a zero frame count cannot divide by zero.
    int64_t v = static_cast<int64_t>(start) +
                (static_cast<int64_t>(end) - start) * i / std::max<int32_t>(n, 1);
    return static_cast<int32_t>(v);
}
}  // namespace

// Resets every field before setting frames, so a reused step keeps nothing from before; frames is
// at least 1.
void SpriteAnimeStep_Init(SPRITE_ANIME_STEP& step, int32_t n) {
    step = SPRITE_ANIME_STEP{};
    step.frames = std::max<int32_t>(n, 1);
}

// When the overlap is empty, the result is a default RECT rather than an inverted one.
RECT IntersectRects(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (IsRectEmpty(r)) return RECT{};
    return r;
}

// An empty side is passed over, so a default RECT cannot stretch the union out to the origin.
RECT UnionRects(const RECT& a, const RECT& b) {
    if (IsRectEmpty(a)) return b;
    if (IsRectEmpty(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

CSprite::CSprite() = default;
CSprite::~CSprite() = default;

// Returns 1 in every case; the rectangle is taken as given.
int32_t CSprite::Create(int32_t x, int32_t y, int32_t w, int32_t h, int32_t priority) {
    rect_ = RECT{x, y, x + w, y + h};
    priority_ = priority;
    return 1;
}

int32_t CSprite::GetPriority() {
    return priority_;
}

// UpdateDisplayList gets 1 for priority -1 and 0 for any other, then 2 in every case.
void CSprite::SetPriority(int32_t p) {
    priority_ = p;
    UpdateDisplayList(p != -1 ? 0 : 1, this);
    UpdateDisplayList(2, this);
}

int32_t CSprite::IsVisible() {
    return visible_;
}

void CSprite::SetVisibleFlag(int32_t v) {
    visible_ = v;
}

// A non-empty dirty rectangle takes precedence over the sprite's own rectangle.
RECT CSprite::GetDrawRect() {
    return IsRectEmpty(dirty_) ? rect_ : dirty_;
}

void CSprite::SetPositionF(float x, float y) {
    SetPosition(static_cast<int32_t>(x), static_cast<int32_t>(y));
}

void CSprite::SetPositionPt(POINT pt) {
    SetPosition(pt.x, pt.y);
}

// The width and height are kept in 64 bits for the same reason. Example: width 100 at x =
// INT32_MAX - 10 gives right INT32_MAX instead of a negative value.
void CSprite::SetPosition(int32_t x, int32_t y) {
    // A far-off position keeps the rectangle's far edge at the end of the
    // integer range rather than wrapping it round.
    auto edge = [](int32_t from, int64_t size) {
        return static_cast<int32_t>(std::clamp<int64_t>(from + size, INT32_MIN, INT32_MAX));
    };
    const int64_t w = static_cast<int64_t>(rect_.right) - rect_.left;
    const int64_t h = static_cast<int64_t>(rect_.bottom) - rect_.top;
    rect_ = RECT{x, y, edge(x, w), edge(y, h)};
}

POINT CSprite::GetPosition() {
    return POINT{rect_.left, rect_.top};
}

// Stored as a float and cast back by GetAlpha, so whole values come back unchanged. Every call
// invalidates the sprite's rectangle.
void CSprite::SetAlpha(int32_t a) {
    opacity_ = static_cast<float>(a);
    Invalidate(1, rect_);
}

int32_t CSprite::GetAlpha() {
    return static_cast<int32_t>(opacity_);
}

void CSprite::SetRect(const RECT& rect) {
    rect_ = rect;
}

RECT CSprite::GetRect() {
    return rect_;
}

// Nonzero while any step flag is still set; EndStep and an emptying marker clear them.
bool CSprite::IsAnimating() {
    return stepFlags_ != 0;
}

void CSprite::ClearSteps() {
    CLockGuard guard(lock_);
    steps_.clear();
    stepIndex_ = 0;
}

int32_t CSprite::GetStepCount() {
    CLockGuard guard(lock_);
    return static_cast<int32_t>(steps_.size());
}

int32_t CSprite::GetStepIndex() {
    return stepIndex_;
}

void CSprite::Invalidate(int32_t, const RECT&) {}

bool CSprite::GetScreenBounds(RECT* out) {
    *out = rect_;
    return true;
}

int32_t CSprite::IsLayerModified() {
    return 0;
}

// Mode 0 shows and mode 1 hides, returning early when nothing changes. Mode 2 redraws without
// changing the flag, and any other mode does nothing.
void CSprite::SetVisible(int32_t mode) {
    // The worker reads the word while it ticks and draws, under RenderLock.
    CLockGuard render(RenderLock);
    switch (mode) {
        case 0:
            if (visible_ == 1) return;
            visible_ = 1;
            break;
        case 1:
            if (visible_ == 0) return;
            visible_ = 0;
            break;
        case 2:
            break;
        default:
            return;
    }
    RedrawFrame();
}

// Only appends; nothing starts until StartNextStep runs.
void CSprite::PushAnimeStep(const SPRITE_ANIME_STEP& step) {
    CLockGuard guard(lock_);
    steps_.push_back(step);
}

// ---- the begin slots ----

void CSprite::BeginDelayStep(const SPRITE_ANIME_STEP& step) {
    stepFlags_ |= kStepDelay;
    delay_ = step.delay;
}

void CSprite::BeginMoveStep(const SPRITE_ANIME_STEP& step) {
    stepFlags_ |= kStepMove;
    moveStart_ = POINT{step.moveStartX, step.moveStartY};
    moveEnd_ = POINT{step.moveEndX, step.moveEndY};
    SetPositionPt(moveStart_);
}

void CSprite::BeginVisibilityStep(const SPRITE_ANIME_STEP& step) {
    stepFlags_ |= kStepVisible;
    visibleAtEnd_ = step.visibleAtEnd;
}

void CSprite::BeginFadeStep(const SPRITE_ANIME_STEP& step) {
    stepFlags_ |= kStepFade;
    fadeStart_ = step.fadeStart;
    fadeEnd_ = step.fadeEnd;
    SetAlpha(fadeStart_);
}

void CSprite::BeginUserAnimeStep(const SPRITE_ANIME_STEP& step) {
    stepFlags_ |= kStepUser;
    userAnime_ = step.userAnime;
}

// ---- the queue ----

void CSprite::StartNextStep(uint32_t runMode) {
    if (steps_.empty()) return;
    const int32_t count = static_cast<int32_t>(steps_.size());
    // A direction_ of 1 walks the queue backward; every other value walks it forward.
    const int32_t dir = direction_ == 1 ? -1 : 1;
    // Loop steps that only lead to other loop steps would jump forever: a
    // walk takes at most one jump per queued step, then passes loop steps
    // as finished. Nothing plays between such jumps, so no step is lost.
    int32_t jumpsLeft = count;
    int32_t index = stepIndex_;
    for (;;) {
        if (index < 0 || index >= count) {
            // The queue is done; steps pushed later start from the first.
            steps_.clear();
            stepIndex_ = 0;
            return;
        }
        SPRITE_ANIME_STEP& step = steps_[index];
        if (step.flags & kStepLoop) {
            bool jump = false;
            // kRunLoopsFinished lets every loop step pass. Otherwise a loopCount of -1 always
            // jumps, a positive count jumps that many times and 0 passes. Example: with count 2,
            // the first two visits jump and the third passes.
            if (!(runMode & kRunLoopsFinished) && jumpsLeft > 0) {
                if (step.loopCount == -1) {
                    jump = true;
                } else if (step.loopCount > 0) {
                    --step.loopCount;
                    jump = true;
                }
            }
            if (jump) {
                --jumpsLeft;
                // A target before the queue (the prompt's -1) restarts it.
                index = std::max<int32_t>(step.loopTarget, 0);
            } else {
                index += dir;
            }
            continue;
        }
        if (step.flags & kStepMarker) {
            // With kRunMarkerEmpties, a marker ends the whole queue and clears all step state;
            // without it, markers are skipped.
            if (runMode & kRunMarkerEmpties) {
                steps_.clear();
                stepIndex_ = 0;
                stepFlags_ = 0;
                runMode_ = 0;
                return;
            }
            index += dir;
            continue;
        }
        break;
    }

    const SPRITE_ANIME_STEP& step = steps_[index];
    const uint32_t f = step.flags;
    // Cleared first, so only the new step's begin slots contribute flags. A step whose slots set
    // none skips the frame setup below but still reports StepStarted.
    stepFlags_ = 0;
    if (f & kStepDelay) BeginDelayStep(step);
    if (f & kStepVisible) BeginVisibilityStep(step);
    if (f & kStepMove) BeginMoveStep(step);
    if (f & kStepFade) BeginFadeStep(step);
    if (f & kStepCrossFade) BeginCrossFadeStep(step);
    if (f & kStepScroll) BeginScrollStep(step);
    if (f & kStepMask) BeginMaskStep(step);
    if (f & kStepRotate) BeginRotateStep(step);
    if (f & kStepScale) BeginScaleStep(step);
    if (f & kStepUser) BeginUserAnimeStep(step);

    if (stepFlags_ != 0) {
        int32_t n = step.frames;
        // No speed-up while the document forbids skipping. Config speed 1 halves the frames and
        // the delay (9 frames become 4); speed 2 plays a single frame with no delay. frameCount_
        // is at least 1 either way.
        if (speedUp_ == 1 && (document_ == nullptr || !document_->IsSkipForbidden())) {
            const int32_t speed = GetConfigDisplayEffectSpeed();
            if (speed == 1) {
                n = static_cast<int32_t>(static_cast<uint32_t>(n) >> 1);
                delay_ = static_cast<int32_t>(static_cast<uint32_t>(delay_) >> 1);
            } else if (speed == 2) {
                n = 1;
                delay_ = 0;
            }
        }
        frame_ = 1;
        frameCount_ = std::max<int32_t>(n, 1);
        // Start values are applied again after the speed change, so the first ApplyStepFrame moves
        // on from them. Visibility is set at the start only when the step ends visible.
        if (stepFlags_ & kStepMove) SetPositionPt(moveStart_);
        if ((stepFlags_ & kStepVisible) && visibleAtEnd_ == 1) SetVisibleFlag(1);
        if (stepFlags_ & kStepFade) SetAlpha(fadeStart_);
        if ((stepFlags_ & kStepUser) && userAnime_ != nullptr) userAnime_->Begin();
    }
    StepStarted(stepFlags_, frameCount_);
    // Points past the step just started, in the walk's direction, so the next call resumes there.
    stepIndex_ = index + dir;
}

void CSprite::ApplyStepFrame() {
    if (stepFlags_ & kStepDelay) {
        // While the delay counts down, no effect advances. On the call that finds it at zero, the
        // delay flag is cleared and the effects advance in that same call.
        if (delay_ > 0) {
            --delay_;
            return;
        }
        stepFlags_ &= ~static_cast<uint32_t>(kStepDelay);
    }
    const int32_t i = frame_;
    const int32_t n = frameCount_;
    // The old and new rectangles are invalidated together, so both the area left and the area
    // newly covered are redrawn.
    if (stepFlags_ & kStepMove) {
        const RECT old = rect_;
        SetPosition(Interpolate(moveStart_.x, moveEnd_.x, i, n),
                    Interpolate(moveStart_.y, moveEnd_.y, i, n));
        Invalidate(1, UnionRects(old, rect_));
    }
    if (stepFlags_ & kStepFade) SetAlpha(Interpolate(fadeStart_, fadeEnd_, i, n));
    if ((stepFlags_ & kStepUser) && userAnime_ != nullptr) userAnime_->Update(i, n);
    StepFrame(stepFlags_, i, n);
    // frame_ starts at 1, so the first applied frame is already one step along, and frame n
    // reaches the end value.
    ++frame_;
}

// Puts every running effect at its end value whatever frame it has reached, so a step cut short
// ends the same way as one played out.
void CSprite::EndStep() {
    const uint32_t f = stepFlags_;
    if (f & kStepDelay) delay_ = 0;
    if (f & kStepMove) {
        const RECT old = rect_;
        SetPositionPt(moveEnd_);
        Invalidate(1, UnionRects(old, rect_));
    }
    if (f & kStepVisible) SetVisibleFlag(visibleAtEnd_);
    if (f & kStepFade) SetAlpha(fadeEnd_);
    if ((f & kStepUser) && userAnime_ != nullptr) userAnime_->End();
    StepEnded(f);
    stepFlags_ = 0;
}

void CSprite::FlushAnimeSteps() {
    // RenderLock first, as on every other way into the step state: an end
    // state may redraw.
    CLockGuard render(RenderLock);
    CLockGuard guard(lock_);
    // Each pass ends the running step and starts the next one with loops passed over. No loop can
    // jump, so the walk reaches the end of the queue, which clears it and ends the while loop.
    while (!steps_.empty()) {
        EndStep();
        StartNextStep(kRunLoopsFinished);
    }
    StepsFlushed();
    runMode_ = 0;
}
