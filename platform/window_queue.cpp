// The message queue: posting from any thread, sending, peeking, translating
// and dispatching on the main thread.
#include "platform/window_internal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/input_inject.h"
#include "platform/input_map.h"
#include "platform/sync.h"
#include "platform/system.h"

namespace plat {

namespace windowing {

namespace {

// GetKeyState follows the key messages as they leave the queue.
void TrackKeyState(const Msg& m) {
    // Only key messages change the recorded state; every other message returns at once.
    bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    bool up = m.message == WM_KEYUP || m.message == WM_SYSKEYUP;
    if (!down && !up) return;
    uint8_t vk = static_cast<uint8_t>(m.wParam);
    uint32_t bits = static_cast<uint32_t>(m.lParam);
    // Bits 16–23 of lParam hold the scan code and bit 24 the extended flag: scan 0x36 makes Shift
    // the right one, and any other scan code the left.
    uint8_t scan = static_cast<uint8_t>((bits >> 16) & 0xFF);
    bool ext = (bits >> 24) & 1;
    uint8_t sided = vk;
    if (vk == VK_SHIFT) sided = scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    if (vk == VK_CONTROL) sided = ext ? VK_RCONTROL : VK_LCONTROL;
    if (vk == VK_MENU) sided = ext ? VK_RMENU : VK_LMENU;
    // Bit 0x80 means held and bit 0x01 is the toggle. The toggle flips only on a press from up, so
    // repeats leave it: 0x00 pressed gives 0x81, a repeat keeps 0x81, release gives 0x01, and the
    // next press gives 0x80.
    auto set = [&](uint8_t k) {
        uint8_t v = g_keyState[k].load();
        if (down) {
            if ((v & 0x80) == 0) v ^= 0x01;  // toggle on each press
            v |= 0x80;
        } else {
            v &= static_cast<uint8_t>(~0x80);
        }
        g_keyState[k].store(v);
    };
    set(sided);
    // The generic key follows both sides: any side's press sets it, but a release clears it only
    // when the other side is up. With both Shifts held, releasing the left keeps VK_SHIFT down.
    if (sided != vk) {
        uint8_t other = sided == VK_LSHIFT     ? VK_RSHIFT
                        : sided == VK_RSHIFT   ? VK_LSHIFT
                        : sided == VK_LCONTROL ? VK_RCONTROL
                        : sided == VK_RCONTROL ? VK_LCONTROL
                        : sided == VK_LMENU    ? VK_RMENU
                                               : VK_LMENU;
        if (down || (g_keyState[other].load() & 0x80) == 0) set(vk);
    }
}

// The cursor position the program reads follows the mouse messages as they
// leave the queue: a click taken late is read where it was made, not where
// moves queued after it have since taken the pointer.
void TrackCursor(const Msg& m) {
    // Client and non-client mouse messages both take the screen position stored in m.pt.
    const bool client = m.message >= WM_MOUSEMOVE && m.message <= WM_XBUTTONDBLCLK;
    const bool nonClient = m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONUP;
    if (client || nonClient) SetCursorTracked(m.pt.x, m.pt.y);
}

}  // namespace

// Removing the id from the live set under the same lock makes PostMessage refuse the window from
// then on; erase returns the next element, so the loop does not skip any.
void DropMessagesOf(WindowId id) {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    g_live.erase(id);
    for (auto it = g_queue.begin(); it != g_queue.end();) {
        it = it->window == id ? g_queue.erase(it) : it + 1;
    }
}

}  // namespace windowing

using namespace windowing;

// --- The queue -----------------------------------------------------------------

LResult SendMessage(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
    // Off the main thread the message is posted instead, and the caller gets 0 without waiting for
    // a result.
    if (!OnMainThread()) {
        PostMessage(window, message, wParam, lParam);
        return 0;
    }
    return Send(window, message, wParam, lParam);
}

bool PostMessage(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        // Window 0 is always accepted; a window id that is no longer live is refused.
        if (window != 0 && g_live.count(window) == 0) return false;
    }
    Post(window, message, wParam, lParam);
    // Wakes a main thread blocked in SDL_WaitEventTimeout so it sees the new message.
    if (!OnMainThread()) WakeMainThread();
    return true;
}

// Quit is a flag, not a queued message, so a second call only replaces the exit code; PeekMessage
// delivers it once the queue is empty.
void PostQuitMessage(int exitCode) {
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        g_quitPosted = true;
        g_quitCode = exitCode;
    }
    if (!OnMainThread()) WakeMainThread();
}

void WakeMainThread() {
    // Zero while windowing is stopped, and then nothing is pushed.
    const uint32_t type = g_wakeEvent.load();
    if (type == 0) return;
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
}

void WaitForMessages(uint32_t ms) {
    if (!OnMainThread()) {
        Sleep(ms);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        if (!g_queue.empty() || g_quitPosted) return;
    }
    // A window waiting for its paint counts as a pending message, because PeekMessage makes
    // WM_PAINT for it.
    for (auto& [id, w] : g.windows)
        if (w->needsPaint && w->visible && !w->minimized && !w->destroying) return;
    if (g_termSignal.load()) return;
    // Blocks on the display connection; SDL's own events and the wake event
    // pushed by other threads end it. A signal cannot wake it, so the wait
    // is cut into pieces of at most 100 ms: SIGTERM is seen within that.
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<uint32_t>(ms, 100)));
}

// Order of delivery: queued messages first, then the quit, then a made-up WM_PAINT. Key and cursor
// tracking happen only when a message is removed.
bool PeekMessage(Msg& msg, uint32_t removeFlags) {
    PumpSdl();
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        if (!g_queue.empty()) {
            msg = g_queue.front();
            if (removeFlags & PM_REMOVE) {
                g_queue.pop_front();
                TrackKeyState(msg);
                TrackCursor(msg);
            }
            return true;
        }
        if (g_quitPosted) {
            msg = Msg{};
            msg.message = WM_QUIT;
            msg.wParam = static_cast<WParam>(g_quitCode);
            msg.time = TimeGetTime();
            msg.pt = CursorNow();
            // A peek without removal leaves the quit pending for the next call.
            if (removeFlags & PM_REMOVE) g_quitPosted = false;
            return true;
        }
    }
    if (!OnMainThread()) return false;
    // The first window in id order that needs painting gets WM_PAINT; needsPaint is not cleared
    // here, so it keeps coming until something else clears it.
    for (auto& [id, w] : g.windows) {
        if (w->needsPaint && w->visible && !w->minimized && !w->destroying) {
            msg = Msg{};
            msg.window = id;
            msg.message = WM_PAINT;
            msg.time = TimeGetTime();
            msg.pt = CursorNow();
            return true;
        }
    }
    return false;
}

bool GetMessage(Msg& msg) {
    for (;;) {
        // Returns false only for WM_QUIT, so the caller's loop ends with the quit.
        if (PeekMessage(msg, PM_REMOVE)) return msg.message != WM_QUIT;
        if (OnMainThread())
            SDL_WaitEventTimeout(nullptr, 100);  // the time-out lets SIGTERM be seen
        else
            Sleep(10);
    }
}

bool TranslateMessage(const Msg& msg) {
    // Only these four keys produce WM_CHAR here; every other key down yields no character from
    // this call.
    if (msg.message != WM_KEYDOWN) return false;
    switch (msg.wParam) {
        case VK_BACK:
        case VK_TAB:
        case VK_RETURN:
        case VK_ESCAPE:
            Post(msg.window, WM_CHAR, msg.wParam, msg.lParam);
            return true;
        default:
            return false;
    }
}

LResult DispatchMessage(const Msg& msg) {
    // Messages without a window, such as the quit, go to no procedure.
    if (msg.window == 0) return 0;
    return Send(msg.window, msg.message, msg.wParam, msg.lParam);
}

bool TranslateAccelerator(WindowId window, const std::vector<Accel>& table, const Msg& msg) {
    KeyModifiers mods;
    mods.shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    mods.ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    bool sys = msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSCHAR;
    // For system messages Alt comes from lParam bit 29; otherwise it comes from the tracked key
    // state.
    mods.alt = sys ? ((static_cast<uint32_t>(msg.lParam) >> 29) & 1) != 0
                   : (GetKeyState(VK_MENU) & 0x8000) != 0;
    int cmd = MatchAccelerator(table, msg.message, msg.wParam, mods);
    // A negative command means no entry matched; the command goes out with high word 1 to mark it
    // as coming from an accelerator.
    if (cmd < 0 || Find(window) == nullptr) return false;
    Send(window, WM_COMMAND, MakeWParam(static_cast<uint32_t>(cmd), 1), 0);
    return true;
}

}  // namespace plat
