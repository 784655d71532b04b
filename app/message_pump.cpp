#include "app/message_pump.h"

#include <atomic>

#include "platform/system.h"
#include "platform/window.h"

namespace {
std::atomic<uint64_t> g_passes{0};
}  // namespace

uint64_t PumpPassNumber() {
    return g_passes.load();
}

int PumpMessagePass(plat::WindowId accelWindow, const std::vector<plat::Accel>& accelerators) {
    ++g_passes;
    // Boxes that other threads could not wait for are shown here.
    plat::ShowPostedMessageBoxes();
    int taken = 0;
    plat::Msg msg;
    while (plat::PeekMessage(msg, plat::PM_REMOVE)) {
        ++taken;
        if (msg.message == plat::WM_SYSKEYDOWN || msg.message == plat::WM_SYSKEYUP) {
            plat::TranslateAccelerator(accelWindow, accelerators, msg);
            break;
        }
        if (msg.message == plat::WM_PAINT || msg.message == plat::WM_MOUSEMOVE) {
            plat::TranslateMessage(msg);
            plat::DispatchMessage(msg);
            break;
        }
        // A pass also ends when a button or key is let go or the wheel turns:
        // the screens, which read the input between passes, then see each
        // press and each turn in a pass of its own and in order (a click
        // with the pointer where it was made, before any later move).
        const bool released = msg.message == plat::WM_LBUTTONUP ||
                              msg.message == plat::WM_RBUTTONUP ||
                              msg.message == plat::WM_MBUTTONUP || msg.message == plat::WM_KEYUP ||
                              msg.message == plat::WM_MOUSEWHEEL;
        if (!plat::TranslateAccelerator(accelWindow, accelerators, msg))
            plat::TranslateMessage(msg);
        plat::DispatchMessage(msg);
        if (released) break;
    }
    return taken;
}
