/*
 * Keeps hooks in a std::list under one lock and defers their removal while any dispatch is
 * running. Remove and Clear only mark nodes, and Dispatch skips marked ones. Marked nodes are
 * erased only when depth_ falls back to 0, so the iterators held by running Dispatch calls stay
 * valid.
 */
#include "app/win_hook.h"

void CWinHookList::Add(IWinHook* hook) {
    CLockGuard guard(lock_);
    // A hook added during a dispatch is appended to the list, and the running loop reaches it in
    // the same pass.
    hooks_.push_back(Node{hook, false});
}

void CWinHookList::Remove(IWinHook* hook) {
    CLockGuard guard(lock_);
    for (Node& node : hooks_) {
        if (node.hook == hook) node.removed = true;
    }
    pendingErase_ = true;
    // When no dispatch is running, erasing happens at once.
    if (depth_ == 0) EraseRemoved();
}

void CWinHookList::Clear() {
    CLockGuard guard(lock_);
    for (Node& node : hooks_) node.removed = true;
    pendingErase_ = true;
    if (depth_ == 0) EraseRemoved();
}

uint32_t CWinHookList::Dispatch(plat::WindowId window, uint32_t message, plat::WParam wParam,
                                plat::LParam lParam) {
    CLockGuard guard(lock_);
    // The depth falls again on every way out, exceptions thrown through a
    // hook (control-flow codes from a modal loop) included.
    struct Depth {
        CWinHookList& list;
        explicit Depth(CWinHookList& l) : list(l) { ++list.depth_; }
        ~Depth() {
            if (--list.depth_ == 0 && list.pendingErase_) list.EraseRemoved();
        }
    } depth(*this);
    for (auto it = hooks_.begin(); it != hooks_.end(); ++it) {
        if (it->removed) continue;
        uint32_t result = it->hook->Hook(window, message, wParam, lParam);
        // The first non-zero result ends the dispatch; later hooks never see the message.
        if (result != 0) return result;
    }
    return 0;
}

size_t CWinHookList::Count() {
    CLockGuard guard(lock_);
    size_t n = 0;
    // Marked nodes still in the list are not counted.
    for (const Node& node : hooks_) n += node.removed ? 0 : 1;
    return n;
}

void CWinHookList::EraseRemoved() {
    hooks_.remove_if([](const Node& node) { return node.removed; });
    pendingErase_ = false;
}
