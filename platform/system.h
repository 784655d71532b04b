// Process-wide facts and the message box seam.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

// Folder of the running program and the current folder, each ending in "/".
std::string ExecutableFolder();
std::string ExecutablePath();
std::string CurrentFolder();

// The user's language as a Windows language id from the locale (LC_ALL,
// LC_MESSAGES, then LANG): 0x0411 Japanese; Chinese by region 0x0804 (CN),
// 0x0404 (TW), 0x0C04 (HK), 0x1004 (SG), 0x1404 (MO); 0x0409 otherwise.
uint16_t UserDefaultLangId();

// Message-box types and answers with their usual numbers.
enum : uint32_t {
    kMbOk = 0x0,
    kMbOkCancel = 0x1,
    kMbAbortRetryIgnore = 0x2,
    kMbYesNoCancel = 0x3,
    kMbYesNo = 0x4,
    kMbRetryCancel = 0x5,
    kMbIconError = 0x10,
    kMbIconQuestion = 0x20,
    kMbIconWarning = 0x30,
    kMbIconInfo = 0x40,
    kMbDefButton2 = 0x100,
    kMbDefButton3 = 0x200,
    kMbTopMost = 0x40000,
};
enum : int {
    kIdOk = 1,
    kIdCancel = 2,
    kIdAbort = 3,
    kIdRetry = 4,
    kIdIgnore = 5,
    kIdYes = 6,
    kIdNo = 7,
};

// Shows a message box and returns the button pressed. Until a window layer
// installs its own handler (and always when TAVROSEL_HEADLESS is set), the
// box is written to standard error and answered with its default button.
int MessageBox(const std::string& caption, const std::string& text, uint32_t type);
using MessageBoxHandler = std::function<int(const std::string&, const std::string&, uint32_t)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
// The answer a box of this type gives by default.
int DefaultMessageBoxAnswer(uint32_t type);
// The buttons of a box of this type, in order (kIdOk ... kIdNo).
std::vector<int> MessageBoxButtons(uint32_t type);

// A message box for threads that must never wait (sound threads holding their
// channel's lock): the box is written to the log at once and kept until the
// main thread shows it with ShowPostedMessageBoxes. Its answer is not asked
// for. At most kMaxPostedMessageBoxes wait; later ones are only logged.
struct PostedMessageBox {
    std::string caption;
    std::string text;
    uint32_t type = 0;
};
constexpr size_t kMaxPostedMessageBoxes = 16;
void PostMessageBox(const std::string& caption, const std::string& text, uint32_t type);
// Takes the waiting boxes, oldest first.
std::vector<PostedMessageBox> TakePostedMessageBoxes();
// Shows the waiting boxes one after the other (main thread).
void ShowPostedMessageBoxes();

}  // namespace plat
