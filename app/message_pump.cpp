#include "app/message_pump.h"

#include "platform/system.h"
#include "platform/window.h"

int PumpMessagePass(plat::WindowId accelWindow, const std::vector<plat::Accel>& accelerators) {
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
