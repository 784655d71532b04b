#include "platform/system.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace plat {
namespace {

std::mutex g_boxMutex;
MessageBoxHandler g_boxHandler;

std::string WithSlash(std::string s) {
    if (s.empty() || s.back() != '/') s.push_back('/');
    return s;
}

}  // namespace

std::string ExecutablePath() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    return std::string(buf, static_cast<size_t>(n));
}

std::string ExecutableFolder() {
    std::string exe = ExecutablePath();
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

std::string CurrentFolder() {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) == nullptr) return std::string("./");
    return WithSlash(buf);
}

uint16_t UserDefaultLangId() {
    const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string locale;
    for (const char* v : vars) {
        const char* s = std::getenv(v);
        if (s != nullptr && *s != '\0') {
            locale = s;
            break;
        }
    }
    if (locale.rfind("ja", 0) == 0) return 0x0411;
    if (locale.rfind("zh_TW", 0) == 0 || locale.rfind("zh_HK", 0) == 0) return 0x0404;
    if (locale.rfind("zh", 0) == 0) return 0x0804;
    return 0x0409;
}

int DefaultMessageBoxAnswer(uint32_t type) {
    uint32_t buttons = type & 0xF;
    bool second = (type & kMbDefButton2) != 0;
    switch (buttons) {
        case kMbOkCancel:
            return second ? kIdCancel : kIdOk;
        case kMbYesNo:
            return second ? kIdNo : kIdYes;
        default:
            return kIdOk;
    }
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> lock(g_boxMutex);
    g_boxHandler = std::move(handler);
}

int MessageBox(const std::string& caption, const std::string& text, uint32_t type) {
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_boxMutex);
        handler = g_boxHandler;
    }
    if (handler && std::getenv("TAVROSEL_HEADLESS") == nullptr) return handler(caption, text, type);
    int answer = DefaultMessageBoxAnswer(type);
    std::fprintf(stderr, "[message box] %s: %s (answered %d)\n", caption.c_str(), text.c_str(), answer);
    return answer;
}

}  // namespace plat
