// Window-message hooks and the ordered, locked list a window dispatches to.
#pragma once
#include <cstdint>
#include <list>

#include "core/file.h"
#include "platform/messages.h"

class IWinHook {
public:
    virtual ~IWinHook() = default;
    // Non-zero when the message is consumed: the dispatch stops there.
    virtual uint32_t Hook(plat::WindowId window, uint32_t message, plat::WParam wParam,
                          plat::LParam lParam) {
        (void)window, (void)message, (void)wParam, (void)lParam;
        return 0;
    }
};

class CWinHookList {
public:
    CWinHookList() = default;
    virtual ~CWinHookList() = default;
    CWinHookList(const CWinHookList&) = delete;
    CWinHookList& operator=(const CWinHookList&) = delete;

    // Appends the hook (a hook may be in the list more than once).
    virtual void Add(IWinHook* hook);
    // Removes every node holding the hook. During a dispatch on this thread
    // the nodes are skipped at once and taken out when the dispatch ends, so
    // a hook may remove itself or others (and be deleted) from inside Hook.
    virtual void Remove(IWinHook* hook);
    virtual void Clear();
    // Calls each hook in order under the list's lock and returns the first
    // non-zero result, else 0. A hook may dispatch again (a modal loop).
    virtual uint32_t Dispatch(plat::WindowId window, uint32_t message, plat::WParam wParam,
                              plat::LParam lParam);

    size_t Count();

private:
    struct Node {
        IWinHook* hook;
        bool removed;
    };
    void EraseRemoved();

    CCriticalSection lock_;
    std::list<Node> hooks_;
    int depth_ = 0;  // dispatches running on the thread that holds the lock
    bool pendingErase_ = false;
};
