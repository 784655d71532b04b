// The program's menus and accelerator tables, compiled in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/menu.h"

namespace resources {

struct MenuResource {
    const plat::MenuTemplateItem* items = nullptr;
    size_t count = 0;
};
// Menu 108 (the main window's strip) and 105 (the full-screen pop-up);
// false for any other id.
bool FindMenu(uint32_t id, MenuResource& menu);
// Accelerator table 108; null for any other id.
const std::vector<plat::Accel>* FindAccelerators(uint32_t id);

}  // namespace resources
