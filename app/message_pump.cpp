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
        if (!plat::TranslateAccelerator(accelWindow, accelerators, msg))
            plat::TranslateMessage(msg);
        plat::DispatchMessage(msg);
    }
    return taken;
}
