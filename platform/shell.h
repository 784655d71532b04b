// The clipboard's text and opening documents and web pages in the desktop's
// own programs.
#pragma once
#include <string>

namespace plat {

// The clipboard's Unicode text (CF_UNICODETEXT) as UTF-16; false when the
// clipboard holds no text or cannot be read.
bool GetClipboardUnicodeText(std::u16string& text);
bool SetClipboardUnicodeText(const std::u16string& text);

// Opens a web address or a local file with the desktop's handler, with no
// shell in between. A path ("\" or "/" separated) becomes a file:// address.
bool OpenUrl(const std::string& urlOrPath);
// The file:// address of an absolute path, with unsafe bytes percent-encoded.
std::string FileUrlFromPath(const std::string& path);

}  // namespace plat
