// The program's dialog templates, compiled in.
#pragma once
#include <cstdint>

#include "platform/dialog.h"

namespace resources {
// Templates 111 (window settings), 113 (full-screen page), 114 (window-size
// page), 115 (mode-change confirmation), 120 (version) and 131 (progress);
// null for any other id.
const plat::DialogTemplate* FindDialogTemplate(uint32_t id);
}  // namespace resources
