// Text conversions. UTF-8 and UTF-16 are converted by our own codec; the
// system's "ANSI" code page is CP932 (Microsoft's Shift-JIS). Malformed input
// becomes U+FFFD (or "?" in CP932); nothing here throws.
#pragma once
#include <string>
#include <string_view>

namespace plat {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// A text's characters (code points), and back.
std::u32string Utf8ToUtf32(std::string_view utf8);
std::string Utf32ToUtf8(std::u32string_view utf32);
std::u16string AnsiToUtf16(std::string_view cp932);
std::string Utf16ToAnsi(std::u16string_view utf16);

}  // namespace plat
