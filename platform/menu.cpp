/*
 * Keeps every menu as a tree of MenuItem values in one global map, keyed by counter-issued ids and
 * guarded by one mutex. The public calls lock the mutex and look up the item, either by top-level
 * position or by command id through every pop-up. They then read or change its flags. GetMenuItems
 * returns a copy, so drawing holds no lock. MatchAccelerator uses none of this state.
 */
#include "platform/menu.h"

#include <map>
#include <mutex>

namespace plat {
namespace {

// Each public function takes this lock. FindById, FindItem and the map accesses under ChangeFlags
// expect it to be held already.
std::mutex g_menuMutex;
std::map<MenuId, std::vector<MenuItem>> g_menus;
// Ids start at 1, so 0 stays "no menu". A destroyed id is not handed out again, because the
// counter only grows.
MenuId g_nextMenu = 1;

MenuItem* FindById(std::vector<MenuItem>& items, uint32_t id) {
    for (MenuItem& item : items) {
        // Pop-ups and separators are skipped as targets. If an id repeats, the first match in
        // depth-first order wins.
        if ((item.flags & (MF_POPUP | MF_SEPARATOR)) == 0 && item.id == id) return &item;
        if (item.flags & MF_POPUP) {
            if (MenuItem* found = FindById(item.items, id)) return found;
        }
    }
    return nullptr;
}

MenuItem* FindItem(MenuId menu, uint32_t item, uint32_t flags) {
    auto it = g_menus.find(menu);
    if (it == g_menus.end()) return nullptr;
    // By position, only the top level is indexed; items inside pop-ups can be reached only by id.
    if (flags & MF_BYPOSITION) return item < it->second.size() ? &it->second[item] : nullptr;
    return FindById(it->second, item);
}

// Replaces the bits of `mask` in the item's flags; returns the old bits.
uint32_t ChangeFlags(MenuId menu, uint32_t item, uint32_t flags, uint32_t mask) {
    std::lock_guard<std::mutex> lock(g_menuMutex);
    MenuItem* found = FindItem(menu, item, flags);
    if (found == nullptr) return kMenuItemNotFound;
    uint32_t old = found->flags & mask;
    // The same argument carries both the lookup mode and the new bits; MF_BYPOSITION lies outside
    // both masks. Example: EnableMenuItem with MF_GRAYED on an item with MF_DISABLED | MF_CHECKED
    // gives mask 3, old 2, and new flags 9, so it returns MF_DISABLED.
    found->flags = (found->flags & ~mask) | (flags & mask);
    return old;
}

}  // namespace

MenuId CreateMenuFromItems(std::vector<MenuItem> items) {
    std::lock_guard<std::mutex> lock(g_menuMutex);
    MenuId id = g_nextMenu++;
    g_menus[id] = std::move(items);
    return id;
}

MenuId CreateMenuFromTemplate(const MenuTemplateItem* items, size_t count) {
    std::vector<MenuItem> top;
    // The chain of open pop-ups: path[k] is the list that level k adds to.
    std::vector<std::vector<MenuItem>*> path{&top};
    for (size_t i = 0; i < count; ++i) {
        const MenuTemplateItem& t = items[i];
        // A level deeper than the open chain allows rejects the whole template with 0 and
        // registers nothing. That covers skipping a step, and items under a non-pop-up, since only
        // pop-ups extend the chain.
        if (t.level >= path.size()) return 0;
        // Shrinking the chain first closes any deeper pop-ups. A pointer into a list's items is
        // only dropped before that list grows, so pushing here never leaves a stale pointer in the
        // chain.
        path.resize(t.level + 1u);
        std::vector<MenuItem>& list = *path.back();
        MenuItem item;
        item.flags = t.flags & (MF_POPUP | MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_CHECKED);
        item.id = (t.flags & (MF_POPUP | MF_SEPARATOR)) ? 0 : t.id;
        item.text = t.text != nullptr ? t.text : "";
        list.push_back(std::move(item));
        if (t.flags & MF_POPUP) path.push_back(&list.back().items);
    }
    return CreateMenuFromItems(std::move(top));
}

bool DestroyMenu(MenuId menu) {
    std::lock_guard<std::mutex> lock(g_menuMutex);
    return g_menus.erase(menu) != 0;
}

bool IsMenu(MenuId menu) {
    std::lock_guard<std::mutex> lock(g_menuMutex);
    return g_menus.count(menu) != 0;
}

uint32_t CheckMenuItem(MenuId menu, uint32_t item, uint32_t flags) {
    return ChangeFlags(menu, item, flags, MF_CHECKED);
}

uint32_t EnableMenuItem(MenuId menu, uint32_t item, uint32_t flags) {
    return ChangeFlags(menu, item, flags, MF_GRAYED | MF_DISABLED);
}

uint32_t GetMenuState(MenuId menu, uint32_t item, uint32_t flags) {
    std::lock_guard<std::mutex> lock(g_menuMutex);
    MenuItem* found = FindItem(menu, item, flags);
    if (found == nullptr) return kMenuItemNotFound;
    // A pop-up's state packs its item count from bit 8 up over the low byte of its flags. For
    // example, a grayed pop-up of 3 items gives 3<<8 | 0x10 | 0x01 = 0x311.
    if (found->flags & MF_POPUP)
        return (static_cast<uint32_t>(found->items.size()) << 8) | (found->flags & 0xFF);
    return found->flags;
}

std::vector<MenuItem> GetMenuItems(MenuId menu) {
    std::lock_guard<std::mutex> lock(g_menuMutex);
    auto it = g_menus.find(menu);
    return it == g_menus.end() ? std::vector<MenuItem>() : it->second;
}

int MatchAccelerator(const std::vector<Accel>& table, uint32_t message, WParam wParam,
                     KeyModifiers mods) {
    // Key-up messages never match.
    bool keyMessage = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    bool charMessage = message == WM_CHAR || message == WM_SYSCHAR;
    if (!keyMessage && !charMessage) return -1;
    for (const Accel& a : table) {
        // Entries are tried in table order and the first match wins. A virtual-key entry needs
        // Shift, Ctrl and Alt to agree exactly. A character entry checks only Alt, so Shift and
        // Ctrl do not affect it.
        if (a.flags & FVIRTKEY) {
            if (!keyMessage || a.key != wParam) continue;
            if (((a.flags & FSHIFT) != 0) != mods.shift) continue;
            if (((a.flags & FCONTROL) != 0) != mods.ctrl) continue;
            if (((a.flags & FALT) != 0) != mods.alt) continue;
            return a.cmd;
        }
        // Character entries match the typed character; Alt must agree.
        if (!charMessage || a.key != wParam) continue;
        if (((a.flags & FALT) != 0) != mods.alt) continue;
        return a.cmd;
    }
    return -1;
}

}  // namespace plat
