/*
 * Tests two shell helpers: turning a path into a file URL, and a round trip of UTF-16 text through
 * the clipboard without a real display.
 */
#include "platform/shell.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/window.h"

TEST(Shell, FileUrlsFromWindowsAndPosixPaths) {
    EXPECT_EQ(plat::FileUrlFromPath("/opt/game/manual/screen1.html"),
              "file:///opt/game/manual/screen1.html");
    // Backslashes count as separators and come out as forward slashes.
    EXPECT_EQ(plat::FileUrlFromPath("/opt/game\\manual\\screen1.html"),
              "file:///opt/game/manual/screen1.html");
    // Bytes that would end or change the address are escaped.
    EXPECT_EQ(plat::FileUrlFromPath("/a b/#?%\"'$;&x"), "file:///a%20b/%23%3F%25%22%27%24%3B%26x");
    // Non-ASCII names are escaped byte by byte from their UTF-8 form, in upper-case hex.
    EXPECT_EQ(plat::FileUrlFromPath("/マニュアル"),
              "file:///%E3%83%9E%E3%83%8B%E3%83%A5%E3%82%A2%E3%83%AB");
    EXPECT_EQ(plat::FileUrlFromPath("relative"), "file:///relative");
}

TEST(Shell, ClipboardCarriesUnicodeText) {
    // Set before WindowingStartup, so the offscreen driver is the one started.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(plat::WindowingStartup());
    // The last character lies outside the Basic Multilingual Plane, so the round trip must keep a
    // surrogate pair intact.
    std::u16string text = u"メモ 1 \U0001F600";
    ASSERT_TRUE(plat::SetClipboardUnicodeText(text));
    std::u16string back;
    ASSERT_TRUE(plat::GetClipboardUnicodeText(back));
    EXPECT_EQ(back, text);
    ASSERT_TRUE(plat::SetClipboardUnicodeText(u""));
    EXPECT_FALSE(plat::GetClipboardUnicodeText(back));  // empty: no text to paste
    plat::WindowingShutdown();
}
