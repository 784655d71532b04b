/*
 * Tests the menu and accelerator layer. Menus are built from resource templates by
 * CreateMenuFromTemplate, then queried and changed by command id or by position through
 * GetMenuState, EnableMenuItem and CheckMenuItem; a missing item gives kMenuItemNotFound.
 * Templates whose levels don't nest properly are refused with 0. MatchAccelerator returns the
 * matching entry's command, or -1.
 */
#include "platform/menu.h"

#include <gtest/gtest.h>

#include "resources/menus.h"

using namespace plat;

namespace {
// Returns 0 when no resource has the id, so a caller's ASSERT_NE stops before any menu call is
// made with a missing menu.
MenuId LoadMenu(uint32_t id) {
    resources::MenuResource res;
    if (!resources::FindMenu(id, res)) return 0;
    return CreateMenuFromTemplate(res.items, res.count);
}
}  // namespace

TEST(Menu, TemplateBuildsTheTreeAndStatesChangeByCommand) {
    MenuId menu = LoadMenu(108);
    ASSERT_NE(menu, 0u);
    std::vector<MenuItem> items = GetMenuItems(menu);
    // The tree has four top-level items, and items[1] is a pop-up whose children are listed in its
    // own items vector.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].text, "終了");
    ASSERT_EQ(items[1].items.size(), 5u);
    EXPECT_EQ(items[1].items[3].flags & MF_SEPARATOR, MF_SEPARATOR);
    EXPECT_EQ(items[1].items[4].id, 40006u);

    EXPECT_EQ(GetMenuState(menu, 40001, MF_BYCOMMAND), 0u);
    // EnableMenuItem returns the state the item had before the change, so the first call gives 0
    // and the re-enabling call gives MF_GRAYED.
    EXPECT_EQ(EnableMenuItem(menu, 40001, MF_GRAYED), 0u);
    EXPECT_EQ(GetMenuState(menu, 40001, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(menu, 40001, MF_ENABLED), MF_GRAYED);
    // CheckMenuItem likewise returns the previous check state, which is MF_UNCHECKED at first.
    EXPECT_EQ(CheckMenuItem(menu, 40004, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(GetMenuState(menu, 40004, MF_BYCOMMAND), MF_CHECKED);
    // A change made by command shows in the tree as well: 40004 is the second child of items[1].
    EXPECT_EQ(GetMenuItems(menu)[1].items[1].flags & MF_CHECKED, MF_CHECKED);
    // A pop-up by position reports its item count in the second byte.
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION), (2u << 8) | MF_POPUP);
    // Top-level positions run from 0 to 3, so 4 is past the end.
    EXPECT_EQ(GetMenuState(menu, 4, MF_BYPOSITION), kMenuItemNotFound);
    EXPECT_EQ(GetMenuState(menu, 40045, MF_BYCOMMAND), kMenuItemNotFound);  // only in menu 105
    EXPECT_EQ(CheckMenuItem(menu, 12345, MF_CHECKED), kMenuItemNotFound);

    MenuId popup = LoadMenu(105);
    EXPECT_NE(GetMenuState(popup, 40045, MF_BYCOMMAND), kMenuItemNotFound);
    // The check set on 40004 in menu 108 does not appear in menu 105, because each menu keeps its
    // own states.
    EXPECT_EQ(GetMenuState(popup, 40004, MF_BYCOMMAND), 0u);  // menus do not share states

    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(menu));
    // Once destroyed, the id is no longer a menu, and queries on it report not found.
    EXPECT_EQ(GetMenuState(menu, 40001, MF_BYCOMMAND), kMenuItemNotFound);
    EXPECT_TRUE(DestroyMenu(popup));
    resources::MenuResource none;
    EXPECT_FALSE(resources::FindMenu(107, none));
}

TEST(Menu, MalformedTemplatesAreRefused) {
    // The first field of each template item is its level: here the second item jumps from level 0
    // to level 2.
    const MenuTemplateItem skipsLevel[] = {{0, MF_POPUP, 0, "a"}, {2, 0, 1, "b"}};
    EXPECT_EQ(CreateMenuFromTemplate(skipsLevel, 2), 0u);
    // A level-1 item that follows an item without MF_POPUP has no pop-up to belong to, so the
    // template is refused.
    const MenuTemplateItem underCommand[] = {{0, 0, 1, "a"}, {1, 0, 2, "b"}};
    EXPECT_EQ(CreateMenuFromTemplate(underCommand, 2), 0u);
}

TEST(Accelerators, TableMatchesKeyAndExactModifiers) {
    // The pointer is dereferenced unchecked, so table 108 must exist.
    const std::vector<Accel>& table = *resources::FindAccelerators(108);
    KeyModifiers none, alt, shift, ctrlAlt;
    alt.alt = true;
    shift.shift = true;
    ctrlAlt.ctrl = ctrlAlt.alt = true;
    struct Case {
        uint32_t message;
        WParam key;
        KeyModifiers mods;
        int cmd;
    } cases[] = {
        {WM_SYSKEYDOWN, VK_F4, alt, 40001}, {WM_SYSKEYDOWN, VK_RETURN, alt, 40011},
        {WM_KEYDOWN, VK_F1, none, 40008},   {WM_KEYDOWN, VK_F4, none, -1},
        {WM_KEYDOWN, VK_F1, shift, -1},     {WM_KEYDOWN, VK_F4, ctrlAlt, -1},
        {WM_KEYUP, VK_F1, none, -1},        {WM_SYSKEYUP, VK_F4, alt, -1},
        {WM_CHAR, VK_F1, none, -1},         {WM_KEYDOWN, VK_RETURN, none, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.message << " " << c.key);
        // An entry matches only on the same message kind, the same key and exactly the same
        // modifiers. Alt+F4 is in the table, yet F4 with Ctrl+Alt misses, and key-up and WM_CHAR
        // messages never hit virtual-key entries.
        EXPECT_EQ(MatchAccelerator(table, c.message, c.key, c.mods), c.cmd);
    }
    // An id with no table gives nullptr.
    EXPECT_EQ(resources::FindAccelerators(109), nullptr);

    // Character entries match typed characters, with Alt as given.
    std::vector<Accel> chars = {{0, 'q', 7}, {FALT, 'x', 8}};
    EXPECT_EQ(MatchAccelerator(chars, WM_CHAR, 'q', none), 7);
    // Character entries do not answer to key-down messages.
    EXPECT_EQ(MatchAccelerator(chars, WM_KEYDOWN, 'q', none), -1);
    EXPECT_EQ(MatchAccelerator(chars, WM_SYSCHAR, 'x', alt), 8);
    // The FALT entry needs Alt: it matches WM_SYSCHAR with Alt but not a plain WM_CHAR.
    EXPECT_EQ(MatchAccelerator(chars, WM_CHAR, 'x', none), -1);
}
