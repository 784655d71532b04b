/*
 * Reports where the program runs from, the current folder and a language number picked from locale
 * environment variables, and routes message boxes. MessageBox copies the handler set by
 * SetMessageBoxHandler and calls it; with no handler, or with TAVROSEL_HEADLESS set, it prints the
 * box to stderr and returns the default answer read from the type bits. PostMessageBox prints a
 * box and queues it under its own lock, and ShowPostedMessageBoxes later takes the whole queue and
 * passes each box to MessageBox.
 */
#include "platform/system.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>

namespace plat {
namespace {

std::mutex g_boxMutex;
MessageBoxHandler g_boxHandler;
std::mutex g_postedMutex;
std::vector<PostedMessageBox> g_posted;

std::string WithSlash(std::string s) {
    if (s.empty() || s.back() != '/') s.push_back('/');
    return s;
}

}  // namespace

std::string ExecutablePath() {
    char buf[PATH_MAX];
    // readlink writes no terminator, so the string is built from the returned length; failure
    // gives an empty string.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    return std::string(buf, static_cast<size_t>(n));
}

std::string ExecutableFolder() {
    std::string exe = ExecutablePath();
    size_t slash = exe.rfind('/');
    // The trailing slash is kept, so "/usr/bin/app" gives "/usr/bin/"; a path without a slash,
    // including the empty one from a failed lookup, gives "./".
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
    // The first non-empty variable wins; if none is set, locale stays empty, matches no prefix and
    // yields the final return.
    for (const char* v : vars) {
        const char* s = std::getenv(v);
        if (s != nullptr && *s != '\0') {
            locale = s;
            break;
        }
    }
    // rfind from position 0 can only match at the start, so this is a prefix test.
    auto startsWith = [&locale](const char* prefix) { return locale.rfind(prefix, 0) == 0; };
    if (startsWith("ja")) return 0x0411;
    if (startsWith("zh")) {
        if (startsWith("zh_TW")) return 0x0404;
        if (startsWith("zh_HK")) return 0x0C04;
        if (startsWith("zh_SG")) return 0x1004;
        if (startsWith("zh_MO")) return 0x1404;
        return 0x0804;
    }
    return 0x0409;
}

namespace {

// The buttons of each box in order.
const int kButtons[][3] = {
    {kIdOk, 0, 0},                    // kMbOk
    {kIdOk, kIdCancel, 0},            // kMbOkCancel
    {kIdAbort, kIdRetry, kIdIgnore},  // kMbAbortRetryIgnore
    {kIdYes, kIdNo, kIdCancel},       // kMbYesNoCancel
    {kIdYes, kIdNo, 0},               // kMbYesNo
    {kIdRetry, kIdCancel, 0},         // kMbRetryCancel
};

}  // namespace

std::vector<int> MessageBoxButtons(uint32_t type) {
    // The low four bits pick the table row; a value past the table, such as 7, falls back to the
    // OK-only row.
    const uint32_t buttons = (type & 0xF) < std::size(kButtons) ? type & 0xF : 0;
    std::vector<int> out;
    for (int id : kButtons[buttons]) {
        if (id != 0) out.push_back(id);
    }
    return out;
}

int DefaultMessageBoxAnswer(uint32_t type) {
    // The default-button bits pick one (a number past the last button falls
    // back to the first).
    uint32_t buttons = type & 0xF;
    if (buttons >= std::size(kButtons)) return kIdOk;
    uint32_t index = (type >> 8) & 0xF;
    // Bits 8 to 11 pick the button: type 0x104 (row 4, Yes/No) with index 1 gives kIdNo, while
    // index 2 lands on that row's 0 and falls back to kIdYes.
    int answer = index < 3 ? kButtons[buttons][index] : 0;
    return answer != 0 ? answer : kButtons[buttons][0];
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> lock(g_boxMutex);
    g_boxHandler = std::move(handler);
}

int MessageBox(const std::string& caption, const std::string& text, uint32_t type) {
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_boxMutex);
        // The handler is copied under the lock and called outside it, so a handler may itself call
        // SetMessageBoxHandler.
        handler = g_boxHandler;
    }
    if (handler && std::getenv("TAVROSEL_HEADLESS") == nullptr) return handler(caption, text, type);
    int answer = DefaultMessageBoxAnswer(type);
    std::fprintf(stderr, "[message box] %s: %s (answered %d)\n", caption.c_str(), text.c_str(),
                 answer);
    return answer;
}

void PostMessageBox(const std::string& caption, const std::string& text, uint32_t type) {
    std::fprintf(stderr, "[message box] %s: %s\n", caption.c_str(), text.c_str());
    std::lock_guard<std::mutex> lock(g_postedMutex);
    // Past the cap a box is still printed but not queued.
    if (g_posted.size() < kMaxPostedMessageBoxes) g_posted.push_back({caption, text, type});
}

std::vector<PostedMessageBox> TakePostedMessageBoxes() {
    std::lock_guard<std::mutex> lock(g_postedMutex);
    std::vector<PostedMessageBox> taken;
    // Swapping leaves the queue empty, so each posted box is returned once.
    taken.swap(g_posted);
    return taken;
}

void ShowPostedMessageBoxes() {
    // The queue is taken first, so boxes posted while these are shown wait for the next call.
    for (const PostedMessageBox& box : TakePostedMessageBoxes())
        MessageBox(box.caption, box.text, box.type);
}

}  // namespace plat
