/*
 * Plays the step queues of a listed set of sprites. Start resets each sprite's step state and
 * starts its first step, then either leaves the ticking to the task list or blocks until the
 * animation stops. Tick runs under RenderLock and advances each animating, visible sprite by one
 * frame, ending a step and starting the next when its frames run out. Around each step,
 * DeclareStep collects the rectangles that GetDamage reports. running_ is the shared stop signal:
 * a tick clears it when nothing animates or a skip is seen, and the waiting loop in Start leaves
 * once it reads 0. Every sprite lock taken here is taken inside RenderLock.
 */
#include "render/sprite_anime.h"

#include <algorithm>

#include "platform/sync.h"
#include "render/sprite.h"
#include "render/sprite_manager.h"

CSpriteAnime::CSpriteAnime(CAppTask* tasks, IWaitDocument* doc, IWaitInput* input)
    : CEffectWait(doc, input, 0, 0), tasks_(tasks) {
    // The task list ticks the animation at this interval, one step frame per tick.
    interval = 15;
}

CSpriteAnime::~CSpriteAnime() {
    // The task leaves the list first, so the worker cannot tick an object that is going away.
    // RenderLock is not held here, which keeps the task list first in the lock order.
    if (tasks_ != nullptr) tasks_->Remove(this);
    running_ = 0;
    FlushAll();
    // The sprites outlive this task; the document it lent them need not.
    CLockGuard render(RenderLock);
    for (CSprite* sprite : sprites_) {
        CLockGuard guard(sprite->GetSpriteLock());
        // Only pointers to this animation's document are cleared; a document lent by a later
        // animation stays.
        if (sprite->document_ == document) sprite->document_ = nullptr;
    }
}

void CSpriteAnime::AddSprite(CSprite* sprite) {
    if (sprite == nullptr) return;
    CLockGuard render(RenderLock);
    // Duplicates are refused, so a sprite added twice is still stepped once per tick.
    if (std::find(sprites_.begin(), sprites_.end(), sprite) == sprites_.end())
        sprites_.push_back(sprite);
}

void CSpriteAnime::RemoveSprite(CSprite* sprite) {
    CLockGuard render(RenderLock);
    auto it = std::find(sprites_.begin(), sprites_.end(), sprite);
    if (it == sprites_.end()) return;
    {
        CLockGuard guard(sprite->GetSpriteLock());
        // As in the destructor, a document lent by another animation is left in place.
        if (sprite->document_ == document) sprite->document_ = nullptr;
    }
    sprites_.erase(it);
}

void CSpriteAnime::FlushAll() {
    CLockGuard render(RenderLock);
    for (CSprite* sprite : sprites_) sprite->FlushAnimeSteps();
}

int32_t CSpriteAnime::Start(int32_t wait, uint32_t skip, uint32_t mask) {
    skipBits = skip;
    keyMask = mask;
    start = plat::TimeGetTime();
    overScreens_ = OverScreenCount();
    {
        CLockGuard render(RenderLock);
        for (CSprite* sprite : sprites_) {
            CLockGuard guard(sprite->GetSpriteLock());
            sprite->direction_ = 0;
            // Only a waited Start (wait 1) marks the sprites as sped up.
            sprite->speedUp_ = wait == 1 ? 1 : 0;
            sprite->document_ = document;
            sprite->stepIndex_ = 0;
            // The first step starts with no run-mode bits; later steps use each sprite's own
            // runMode_ (see Tick).
            sprite->StartNextStep(0);
        }
    }
    if (tasks_ == nullptr) {
        // Nothing would tick the steps: they end at once.
        FlushAll();
        return 0;
    }
    // The task list is entered with RenderLock released: the worker holds
    // the list while it waits for RenderLock.
    running_ = 1;
    tasks_->Add(this);
    if (wait != 1) return 0;

    // Leaving the wait, however it ends: off the list first (no RenderLock
    // held), then every step to its end state and one frame.
    auto finish = [this](bool cut) {
        tasks_->Remove(this);
        running_ = 0;
        {
            CLockGuard render(RenderLock);
            for (CSprite* sprite : sprites_) sprite->FlushAnimeSteps();
            RedrawFrame();
        }
        result_ = cut ? 1 : 0;
    };
    bool cut = false;
    try {
        // The loop also ends when PumpApplicationMessages returns false, and that path finishes as
        // uncut.
        while (PumpApplicationMessages()) {
            plat::Sleep(0);
            if (document != nullptr && document->HasRequestWord()) {
                // A pending request in keyMask ends the wait only when kSkipRequest is among the
                // skip bits; otherwise the requests are served and the wait goes on.
                if ((skipBits & kSkipRequest) && (document->GetRequestWord() & keyMask))
                    throw EVENT_SKIP;
                document->ServeRequests();
            }
            // running_ drops to 0 when a tick finds nothing animating, when a tick sees a skip, or
            // on Stop.
            if (running_.load() == 0) break;
            plat::Sleep(1);
        }
    } catch (tagEVENT_SKIP) {
        cut = true;
    } catch (...) {
        // Any other exception still takes the task off the list and flushes the steps before it is
        // passed on.
        finish(false);
        throw;
    }
    finish(cut);
    return cut ? 1 : 0;
}

void CSpriteAnime::Stop() {
    running_ = 0;
    FlushAll();
}

void CSpriteAnime::DeclareStep(CSprite* sprite, const std::vector<CSprite*>& listed) {
    if (!declared_) return;
    constexpr uint32_t kConfined = kStepDelay | kStepVisible | kStepMove | kStepFade | kStepUser;
    auto isListed = [&](CSprite* s) {
        return std::find(listed.begin(), listed.end(), s) != listed.end();
    };
    const uint32_t flags = sprite->GetStepFlags();
    RECT bounds;
    // The damage stays known only while a displayed sprite delays, shows, hides, moves or fades
    // and can report its screen bounds. A container's child is not in the display list, so it
    // makes the damage unknown.
    if ((flags & ~kConfined) != 0 || !isListed(sprite) || !sprite->GetScreenBounds(&bounds)) {
        declared_ = false;
        return;
    }
    damage_ = UnionRects(damage_, bounds);
    // A user animation counts only when it names one displayed target with known bounds, whose
    // rectangle is added too.
    if (flags & kStepUser) {
        CSprite* target =
            sprite->userAnime_ != nullptr ? sprite->userAnime_->GetDrawTarget() : nullptr;
        if (target == nullptr || !isListed(target) || !target->GetScreenBounds(&bounds)) {
            declared_ = false;
            return;
        }
        damage_ = UnionRects(damage_, bounds);
    }
}

bool CSpriteAnime::GetDamage(plat::PixelRect* out) {
    if (!declared_) return false;
    *out = IsRectEmpty(damage_)
               ? plat::PixelRect{}
               : plat::PixelRect{damage_.left, damage_.top, damage_.right, damage_.bottom};
    // true with an empty rectangle means the tick changed nothing on screen; false means the
    // changed area is unknown.
    return true;
}

void CSpriteAnime::Tick() {
    CLockGuard render(RenderLock);
    // Each tick starts with no damage and a known state, so a tick of a stopped animation reports
    // that nothing changed.
    damage_ = RECT{};
    declared_ = true;
    if (running_.load() == 0) return;
    try {
        // The input belongs to a screen opened over the animation.
        if (OverScreenCount() <= overScreens_.load()) CheckSkip();
    } catch (tagEVENT_SKIP) {
        result_ = 1;
        running_ = 0;
        for (CSprite* sprite : sprites_) sprite->FlushAnimeSteps();
        // After a skip every sprite has jumped to its end state, so the changed area is unknown.
        declared_ = false;
        SetChanged();
        return;
    }
    bool animating = false;
    CSpriteManager* manager = GetSpriteManager();
    const std::vector<CSprite*> listed =
        manager != nullptr ? manager->GetDisplayList() : std::vector<CSprite*>{};
    for (CSprite* sprite : sprites_) {
        CLockGuard guard(sprite->GetSpriteLock());
        // A hidden sprite does not advance; its steps wait until it is shown.
        if (!sprite->IsAnimating() || sprite->IsVisible() == 0) continue;
        animating = true;
        DeclareStep(sprite, listed);
        const int32_t i = sprite->frame_;
        const int32_t n = sprite->frameCount_;
        // A sprite still inside its delay gets one frame and is declared only once, before that
        // frame.
        if (sprite->stepFlags_ & kStepDelay) {
            sprite->ApplyStepFrame();
            if (sprite->stepFlags_ & kStepDelay) continue;
        }
        // On the tick on which a delay runs out this is the second frame.
        if (i < n) {
            sprite->ApplyStepFrame();
        } else {
            // Once frame_ reaches frameCount_, the finished step's end state is applied and the
            // next step starts with the sprite's own run mode. The new step gets its first frame
            // in the same tick.
            sprite->EndStep();
            sprite->StartNextStep(sprite->runMode_);
            sprite->ApplyStepFrame();
        }
        // The sprite is declared again after stepping, so the damage holds both its old and its
        // new bounds.
        DeclareStep(sprite, listed);
    }
    // Only visible, animating sprites keep running_ set; a waited Start sees the 0 and finishes.
    if (!animating) running_ = 0;
    SetChanged();
}
