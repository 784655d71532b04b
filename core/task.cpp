#include "core/task.h"

#include <algorithm>

#include "platform/sync.h"

std::list<IAppTask*>::iterator CAppTask::Find(IAppTask* task) {
    return std::find(tasks_.begin(), tasks_.end(), task);
}

void CAppTask::Unlink(std::list<IAppTask*>::iterator it) {
    // While Run walks the list (a tick removing a task on the worker thread)
    // the node stays as a hole that Run drops at the end of its pass.
    if (running_) {
        *it = nullptr;
    } else {
        tasks_.erase(it);
    }
}

void CAppTask::AddAll(const std::vector<IAppTask*>& tasks) {
    CLockGuard guard(lock_);
    for (IAppTask* t : tasks) {
        if (t != nullptr && Find(t) == tasks_.end()) tasks_.push_back(t);
    }
    added_.Set();
}

void CAppTask::Add(IAppTask* task) {
    CLockGuard guard(lock_);
    if (task != nullptr && Find(task) == tasks_.end()) tasks_.push_back(task);
    added_.Set();
}

uint32_t CAppTask::IdleTime() {
    CLockGuard guard(lock_);
    return idle_;
}

void CAppTask::RemoveAll(const std::vector<IAppTask*>& tasks) {
    CLockGuard guard(lock_);
    for (auto it = tasks_.begin(); it != tasks_.end();) {
        auto next = std::next(it);
        if (*it != nullptr && std::find(tasks.begin(), tasks.end(), *it) != tasks.end()) Unlink(it);
        it = next;
    }
}

void CAppTask::Remove(IAppTask* task) {
    CLockGuard guard(lock_);
    if (task == nullptr) return;
    auto it = Find(task);
    if (it != tasks_.end()) Unlink(it);
}

void CAppTask::Clear() {
    CLockGuard guard(lock_);
    for (auto it = tasks_.begin(); it != tasks_.end();) {
        auto next = std::next(it);
        Unlink(it);
        it = next;
    }
}

bool CAppTask::Contains(IAppTask* task) {
    CLockGuard guard(lock_);
    return task != nullptr && Find(task) != tasks_.end();
}

void CAppTask::SetFrameTarget(IFrameTarget* target) {
    CLockGuard guard(lock_);
    target_ = target;
}

int CAppTask::Run() {
    // What the ticks change they declare (or the frame is drawn whole).
    CDeclaredChanges declared;
    CLockGuard guard(lock_);
    IFrameTarget* target = target_;
    const bool drawing = target != nullptr && target->HasDrawingObjects();
    int32_t wait = tasks_.empty() ? 1 : 10000;
    bool redraw = false;
    {
        CLockGuard render(RenderLock, drawing);
        running_ = true;
        struct EndPass {
            CAppTask* self;
            ~EndPass() {
                self->running_ = false;
                self->tasks_.remove(nullptr);
            }
        } endPass{this};
        // A task added by a tick lands at the end and is visited in this pass.
        for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
            IAppTask* task = *it;
            if (task == nullptr) continue;
            uint32_t now = plat::TimeGetTime();
            // Unsigned on purpose: a sum that wraps past 2^32 makes the task due.
            if (task->lastRun + task->interval < now) {
                task->ClearChanged();
                task->Tick();
                task->lastRun = plat::TimeGetTime();
                if (task->IsChanged() != 0) redraw = true;
                plat::PixelRect damage;
                if (task->GetDamage(&damage))
                    damage_ = plat::UnionRect(damage_, damage);
                else
                    undeclared_ = true;
            } else {
                wait = std::min(wait, static_cast<int32_t>(now - task->interval - task->lastRun));
            }
        }
    }
    if (redraw && target != nullptr && target->HasDrawingObjects()) {
        CLockGuard render(RenderLock);
        if (target->IsReadyToDraw()) {
            // Read under RenderLock: no change can slip in before the frame.
            const bool whole = TakeUndeclaredChange() || undeclared_;
            if (whole)
                target->DrawFrame();
            else
                target->DrawFrame(damage_);
            damage_ = {};
            undeclared_ = false;
        }
    }
    // A task is due once the clock is past lastRun + interval: -wait + 1 ms
    // from now for the nearest one.
    const int64_t untilDue = tasks_.empty() || wait == 10000 ? 1 : 1 - int64_t{wait};
    idle_ = tasks_.empty() ? kMaxIdle
                           : static_cast<uint32_t>(std::clamp<int64_t>(untilDue, 1, kMaxIdle));
    return wait != 10000 ? 1 : 0;
}

void CAppTaskWorker::Start() {
    if (thread_.joinable()) return;
    stop_.Reset();
    thread_ = std::thread([this] { Loop(); });
}

void CAppTaskWorker::Stop() {
    if (!thread_.joinable()) return;
    stop_.Set();
    thread_.join();
}

void CAppTaskWorker::Loop() {
    if (stop_.Wait(0)) return;
    plat::Event* const events[2] = {stop_.Get(), tasks_.AddedEvent().Get()};
    do {
        if (tasks_.Run() == 0) {
            plat::Sleep(0);
            continue;
        }
        // Idle until the next task is due instead of passing every
        // millisecond; an added task or the stop ends the idle time early.
        plat::Event::WaitAny(events, 2, tasks_.IdleTime());
    } while (!stop_.Wait(0));
}
