// Menus and accelerator tables as plain data: items with ids, check marks and
// grey states that the window's menu strip draws and the engine updates.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/messages.h"

namespace plat {

using MenuId = uint32_t;  // 0 is "no menu"

// Item flags (state queries, template kinds and the check/enable calls).
enum : uint32_t {
    MF_BYCOMMAND = 0x0000,
    MF_ENABLED = 0x0000,
    MF_UNCHECKED = 0x0000,
    MF_GRAYED = 0x0001,
    MF_DISABLED = 0x0002,
    MF_CHECKED = 0x0008,
    MF_POPUP = 0x0010,
    MF_BYPOSITION = 0x0400,
    MF_SEPARATOR = 0x0800,
};
constexpr uint32_t kMenuItemNotFound = 0xFFFFFFFFu;

struct MenuItem {
    uint32_t id = 0;              // command id; 0 for pop-ups and separators
    uint32_t flags = 0;           // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED
    std::string text;             // UTF-8
    std::vector<MenuItem> items;  // a pop-up's entries
};

// One line of a menu template: items follow their pop-up at level + 1.
struct MenuTemplateItem {
    uint8_t level;
    uint32_t flags;  // MF_POPUP, MF_SEPARATOR or 0 for a command
    uint32_t id;
    const char* text;
};

// Builds a menu from a template; 0 when the template is malformed (a level
// that skips a step, or items under something that is not a pop-up).
MenuId CreateMenuFromTemplate(const MenuTemplateItem* items, size_t count);
MenuId CreateMenuFromItems(std::vector<MenuItem> items);
bool DestroyMenu(MenuId menu);
bool IsMenu(MenuId menu);

// By command id (searched through every pop-up) or, with MF_BYPOSITION, by the
// position in the top level. Each returns the previous state bits or
// kMenuItemNotFound.
uint32_t CheckMenuItem(MenuId menu, uint32_t item, uint32_t flags);
uint32_t EnableMenuItem(MenuId menu, uint32_t item, uint32_t flags);
uint32_t GetMenuState(MenuId menu, uint32_t item, uint32_t flags);
// A copy of the menu's items (for drawing); empty for an unknown menu.
std::vector<MenuItem> GetMenuItems(MenuId menu);

// Accelerator entries: a virtual key (FVIRTKEY) or a character, the modifiers
// that must be held exactly, and the command it sends.
enum : uint8_t { FVIRTKEY = 0x01, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10 };
struct Accel {
    uint8_t flags;
    uint16_t key;
    uint16_t cmd;
};
struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};
// The command of the first entry that a key message (WM_KEYDOWN, WM_SYSKEYDOWN,
// or WM_CHAR / WM_SYSCHAR for character entries) matches, or -1.
int MatchAccelerator(const std::vector<Accel>& table, uint32_t message, WParam wParam,
                     KeyModifiers mods);

}  // namespace plat
