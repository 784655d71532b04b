// One pass of the application's message pump.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/menu.h"
#include "platform/messages.h"

// Takes messages until the queue is empty, a WM_PAINT, WM_MOUSEMOVE, button
// or key release or wheel turn has been dispatched, or a system key has been
// offered to the accelerators (system keys are never translated or
// dispatched). Every other message is offered to the accelerators of
// `accelWindow`, translated when they did not take it, and dispatched in
// both cases. Returns the number of messages taken.
int PumpMessagePass(plat::WindowId accelWindow, const std::vector<plat::Accel>& accelerators);

// The number of passes begun so far (any thread may read it). The screens
// poll the input between passes, so a pass is the unit in which they see a
// state.
uint64_t PumpPassNumber();
