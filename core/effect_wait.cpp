/*
 * Runs timed waits that keep the window's message pump going and end early on the player's input.
 * A pump handed over by SetMessagePump is shared across threads under g_pumpLock, and each pass or
 * idle wait falls back to a short sleep when no pump is set. CheckSkip reads the input interface
 * and throws EVENT_SKIP, which Wait catches and turns into its return value of 1.
 */
#include "core/effect_wait.h"

#include <atomic>

#include "core/file.h"
#include "platform/sync.h"

namespace {
CCriticalSection g_pumpLock;
IMessagePump* g_pump = nullptr;
// Atomic because COverScreen changes it on the main thread while other threads read it.
std::atomic<uint32_t> g_overScreens{0};
}  // namespace

uint32_t OverScreenCount() {
    return g_overScreens.load();
}

COverScreen::COverScreen() {
    ++g_overScreens;
}

COverScreen::~COverScreen() {
    --g_overScreens;
}

void SetMessagePump(IMessagePump* pump) {
    CLockGuard lock(g_pumpLock);
    g_pump = pump;
}

bool PumpApplicationMessages() {
    IMessagePump* pump;
    {
        // The pointer is copied under the lock and called after it is released, so the lock is not
        // held during a pump pass.
        CLockGuard lock(g_pumpLock);
        pump = g_pump;
    }
    return pump != nullptr ? pump->PumpOnce() : true;
}

void IMessagePump::WaitForMessages(uint32_t ms) {
    // A millisecond at a time, yielding only in the last few.
    plat::Sleep(ms > 3 ? 1 : 0);
}

void WaitApplicationMessages(uint32_t ms) {
    IMessagePump* pump;
    {
        CLockGuard lock(g_pumpLock);
        pump = g_pump;
    }
    if (pump != nullptr)
        pump->WaitForMessages(ms);
    else
        plat::Sleep(ms > 3 ? 1 : 0);
}

void CEffectWait::CheckSkip() {
    if (view == nullptr) return;
    IWaitInput& in = *view;
    // Groups are tested in this order and the first matching input throws; with no match the call
    // simply returns.
    if ((skipBits & kSkipDecide) &&
        (in.IsKeyDown(0x1C) || in.IsKeyDown(0x9C) || in.IsLeftDown() || in.GetTouchTap())) {
        throw EVENT_SKIP;
    }
    if ((skipBits & kSkipCancel) &&
        (in.IsKeyDown(0x01) || in.IsKeyDown(0xD3) || in.IsRightDown() || in.GetTouchHold())) {
        throw EVENT_SKIP;
    }
    if ((skipBits & kSkipWheel) && in.GetWheel() != 0) throw EVENT_SKIP;
    // Extra inputs, Ctrl and Shift do not skip while the script forbids it.
    if (!(skipBits & (kSkipExtra | kSkipCtrl | kSkipShift))) return;
    // Only the extra, Ctrl and Shift groups obey the script's ban; decide, cancel and wheel inputs
    // above skip regardless.
    if (document != nullptr && document->IsSkipForbidden()) return;
    if ((skipBits & kSkipExtra) && (in.GetExtraInput(0) != 0 || in.GetExtraInput(1) != 0)) {
        throw EVENT_SKIP;
    }
    if ((skipBits & kSkipCtrl) && (in.IsKeyDown(0x1D) || in.IsKeyDown(0x9D))) throw EVENT_SKIP;
    if ((skipBits & kSkipShift) && (in.IsKeyDown(0x2A) || in.IsKeyDown(0x36))) throw EVENT_SKIP;
}

int CEffectWait::Wait(uint32_t ms, bool serveInput) {
    // For example, start 1000 and ms 500 end the loop once the clock reads 1500 or later.
    const uint32_t end = start + ms;
    try {
        for (;;) {
            uint32_t now = plat::TimeGetTime();
            if (now >= end) return 0;
            // A quitting application ends the wait like a timeout, with 0 rather than 1.
            if (!PumpApplicationMessages()) return 0;
            plat::Sleep(0);
            if (serveInput && document != nullptr && document->HasRequestWord()) {
                document->ServeRequests();
                if ((skipBits & kSkipRequest) && (document->GetRequestWord() & keyMask)) {
                    throw EVENT_SKIP;
                }
            } else if (document != nullptr && document->HasRequestWord()) {
                // A wait that does not serve input still lets the full-screen menu open or close.
                document->ServeFullScreenMenu();
            }
            // Inputs are checked after requests are served, so a request's own effects come first.
            CheckSkip();
            // Idle until the window system has news (an input, a request, a
            // frame to show) or the time is up, instead of waking every
            // millisecond.
            WaitApplicationMessages(end - now);
        }
    } catch (tagEVENT_SKIP) {
        return 1;
    }
}
