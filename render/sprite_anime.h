// The task that plays the step queues of a set of sprites, one frame per
// 15 ms tick on the task worker, in the background or waited for,
// skippably, by the main thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/effect_wait.h"
#include "core/task.h"
#include "render/rect.h"

class CSprite;

class CSpriteAnime : public IAppTask, public CEffectWait {
public:
    // tasks: the application's task list, which ticks the animation once it
    // is started. document and view serve the skip checks; either may be null.
    CSpriteAnime(CAppTask* tasks, IWaitDocument* document, IWaitInput* view);
    // Leaves the task list, then every listed sprite's steps jump to their
    // end states.
    ~CSpriteAnime() override;
    CSpriteAnime(const CSpriteAnime&) = delete;
    CSpriteAnime& operator=(const CSpriteAnime&) = delete;

    // Lists the sprite unless it is listed already. Not owned.
    void AddSprite(CSprite* sprite);
    // Forgets the sprite (which is about to go): the animation neither ticks
    // nor flushes it any more. Its step state is left as it is.
    void RemoveSprite(CSprite* sprite);
    // Starts every listed sprite's queue and puts the task on the task list.
    // wait 0 returns 0 at once and the steps run on the worker. wait 1 blocks,
    // pumping messages and serving system requests, until the steps end or
    // are skipped, then flushes them and draws a frame; it returns 1 when a
    // pending system request of keyMask cut the wait (skip bit kSkipRequest),
    // else 0. An exception thrown while waiting (a document code) is passed on
    // after the same clean-up.
    //
    // Never call Start, Stop or the destructor while holding RenderLock: the
    // task list comes first in the lock order.
    int32_t Start(int32_t wait, uint32_t skipBits, uint32_t keyMask);
    // Ends the animation: every listed sprite's steps jump to their end
    // states. The task stays on the list (idle) until the object goes.
    void Stop();

    // One frame of every animating, visible sprite (worker thread). The skip
    // inputs are read only while no screen has opened over the animation
    // since it started (COverScreen).
    void Tick() override;
    // The rectangles of the sprites the last tick stepped, before and after
    // the step (and of the sprites their user animations draw into), when
    // every step it ran changes only those: visibility, moves, fades, delays
    // and user animations that name their one target. Anything else (a turn,
    // a scale, a mask, a cross-fade, a scroll, a skip) leaves it unknown.
    bool GetDamage(plat::PixelRect* out) override;

    bool IsRunning() const { return running_.load() != 0; }
    // 1 after a skip seen by a tick of an animation running on by itself,
    // and after a waited Start that a pending request cut; a waited Start
    // otherwise leaves 0, what it returned (a skip ends its wait as the last
    // frame does).
    int32_t GetResult() const { return result_.load(); }
    const std::vector<CSprite*>& GetSprites() const { return sprites_; }

private:
    // Every listed sprite's remaining steps to their end states, under
    // RenderLock.
    void FlushAll();
    // Adds what the sprite's current step may change to the tick's damage
    // (worker thread, under RenderLock and the sprite's lock). `listed`: the
    // display list; a sprite outside it (a container's child) draws where
    // its own rectangle does not tell.
    void DeclareStep(CSprite* sprite, const std::vector<CSprite*>& listed);

    CAppTask* tasks_;
    std::atomic<int32_t> result_{0};
    std::atomic<int32_t> running_{0};
    std::atomic<uint32_t> overScreens_{0};  // OverScreenCount at Start
    std::vector<CSprite*> sprites_;         // guarded by RenderLock
    // The last tick's damage (worker thread).
    RECT damage_;
    bool declared_ = true;
};
