#include "platform/shell.h"

#include <SDL.h>

#include <cstdio>

#include "platform/codepage.h"

namespace plat {
namespace {

bool HasScheme(const std::string& s) {
    size_t colon = s.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        char c = s[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return false;
    }
    return true;
}

// SDL's clipboard needs the video subsystem; it is started for the call when
// the window layer has not started it yet.
class VideoForClipboard {
public:
    VideoForClipboard() : ok_(SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        // own_ is set only when this object started video, so the destructor never shuts down
        // video the window layer started.
        if (!ok_) ok_ = own_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~VideoForClipboard() {
        if (own_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    bool own_ = false;
};

}  // namespace

bool GetClipboardUnicodeText(std::u16string& text) {
    VideoForClipboard video;
    if (!video.ok() || SDL_HasClipboardText() != SDL_TRUE) return false;
    char* utf8 = SDL_GetClipboardText();
    if (utf8 == nullptr) return false;
    // SDL hands back a copy that the caller must release with SDL_free once converted.
    text = Utf8ToUtf16(utf8);
    SDL_free(utf8);
    return true;
}

bool SetClipboardUnicodeText(const std::u16string& text) {
    VideoForClipboard video;
    return video.ok() && SDL_SetClipboardText(Utf16ToUtf8(text).c_str()) == 0;
}

std::string FileUrlFromPath(const std::string& path) {
    std::string url = "file://";
    if (path.empty() || (path[0] != '/' && path[0] != '\\')) url += '/';
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : path) {
        if (c == '\\') c = '/';
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            // Each byte becomes two hex digits, so a space gives "%20" and every byte of a
            // multi-byte UTF-8 character is encoded on its own.
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0xF];
        }
    }
    return url;
}

bool OpenUrl(const std::string& urlOrPath) {
    std::string url = HasScheme(urlOrPath) ? urlOrPath : FileUrlFromPath(urlOrPath);
    if (SDL_OpenURL(url.c_str()) != 0) {
        std::fprintf(stderr, "open %s: %s\n", url.c_str(), SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace plat
