// Periodic tasks: objects that a background worker ticks when their interval
// has passed, and the one locked list of them.
#pragma once
#include <cstdint>
#include <list>
#include <thread>
#include <vector>

#include "core/file.h"
#include "platform/gpu.h"

// Something that moves on its own (an animation, the message window's text).
// The worker calls Tick once the interval has passed since the last run.
class IAppTask {
public:
    virtual ~IAppTask() = default;
    // One step of the task; runs on the worker thread under the list lock and
    // RenderLock, so it may change sprites freely.
    virtual void Tick() = 0;
    virtual int32_t IsChanged() { return changed; }
    virtual void SetChanged() { changed = 1; }
    virtual void ClearChanged() { changed = 0; }
    // After a tick: true with the part of the screen (virtual-screen pixels)
    // outside which the tick changed nothing, empty when it changed nothing;
    // false (the default) when the task cannot tell, and the next frame is
    // composed whole.
    virtual bool GetDamage(plat::PixelRect* /*out*/) { return false; }

    uint32_t lastRun = 0;   // clock value (ms) at the end of the last tick
    uint32_t interval = 0;  // milliseconds between ticks
    int32_t changed = 0;    // set by a tick that altered something on screen
};

// What the task list needs of the renderer. The Direct3D class implements it
// and is connected with CAppTask::SetFrameTarget once it exists.
class IFrameTarget {
public:
    virtual ~IFrameTarget() = default;
    // The drawing objects (device, targets, sprite manager) exist.
    virtual bool HasDrawingObjects() = 0;
    // The class is ready and its render targets are valid.
    virtual bool IsReadyToDraw() = 0;
    // Prepares the display list, draws it and presents (PrepareFrame, then
    // RenderFrame). Called with RenderLock held.
    virtual void DrawFrame() = 0;
    // The same frame when nothing outside `damage` changed since the last
    // frame drawn: only that part needs composing. Called with RenderLock
    // held.
    virtual void DrawFrame(const plat::PixelRect& /*damage*/) { DrawFrame(); }
};

// The list of running tasks, in insertion order, each task at most once.
// Add and Remove come from the main thread, Run from the worker; the list
// lock serialises them. Lock order: this list, then RenderLock.
class CAppTask {
public:
    CAppTask() { added_.Create(false, false); }
    virtual ~CAppTask() = default;
    CAppTask(const CAppTask&) = delete;
    CAppTask& operator=(const CAppTask&) = delete;

    virtual void AddAll(const std::vector<IAppTask*>& tasks);
    virtual void Add(IAppTask* task);
    virtual void RemoveAll(const std::vector<IAppTask*>& tasks);
    virtual void Remove(IAppTask* task);
    virtual void Clear();
    // One pass: ticks every due task and draws one frame when a tick changed
    // something: the part the ticks declared (GetDamage) when every change
    // since the last frame was declared, else the whole frame. Returns how
    // long the worker sleeps: 0 when every task ran, 1 when the list is
    // empty or a task was not yet due.
    virtual int Run();

    // Connects the renderer (null disconnects it; nothing is drawn then).
    void SetFrameTarget(IFrameTarget* target);
    bool Contains(IAppTask* task);

    // How long the worker may stay idle after the last pass: the
    // milliseconds until the next task is due, at least 1 and at most
    // kMaxIdle (also for an empty list).
    static constexpr uint32_t kMaxIdle = 15;
    uint32_t IdleTime();
    // Set when a task is added, so an idle worker runs it at once.
    CEvent& AddedEvent() { return added_; }

private:
    std::list<IAppTask*>::iterator Find(IAppTask* task);
    void Unlink(std::list<IAppTask*>::iterator it);

    CCriticalSection lock_;
    std::list<IAppTask*> tasks_;  // a removed task leaves null while Run walks the list
    bool running_ = false;
    IFrameTarget* target_ = nullptr;
    // What the ticks changed since the last frame drawn.
    plat::PixelRect damage_;
    bool undeclared_ = false;  // a tick that could not tell
    uint32_t idle_ = 1;
    CEvent added_;
};

// The worker thread: after a pass in which every task ran it yields and
// passes again; otherwise it stays idle until the next task is due (the
// list's IdleTime), a task is added or it is stopped.
class CAppTaskWorker {
public:
    explicit CAppTaskWorker(CAppTask& tasks) : tasks_(tasks) { stop_.Create(true, false); }
    ~CAppTaskWorker() { Stop(); }
    CAppTaskWorker(const CAppTaskWorker&) = delete;
    CAppTaskWorker& operator=(const CAppTaskWorker&) = delete;

    void Start();
    // Sets the stop event and joins the thread; nothing when not running.
    void Stop();
    bool IsRunning() const { return thread_.joinable(); }

private:
    void Loop();

    CAppTask& tasks_;
    CEvent stop_;
    std::thread thread_;
};
