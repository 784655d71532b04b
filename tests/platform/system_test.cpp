/*
 * Tests the platform layer's system services without a real display. They cover how the user's
 * language id is picked from the locale environment variables and which answer each message box
 * type gives by default. They also cover how boxes behave when headless or without a handler, and
 * how boxes posted from another thread are held and shown later on the main thread. The last test
 * checks that the executable and current folders are existing directories ending in a slash.
 * ScopedEnv sets or clears each variable and restores it at scope end, so cases do not leak into
 * each other.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "platform/system.h"

namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    // Remembers any prior value before overwriting, so the destructor can put it back. A variable
    // that was absent is unset again rather than left set to empty.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        Put(value);
    }
    ~ScopedEnv() { Put(old_ ? old_->c_str() : nullptr); }

private:
    // A null value unsets the variable, which differs from setting it to an empty string; the
    // table's "" case depends on LANG existing but empty.
    void Put(const char* value) {
        if (value) {
            setenv(name_, value, 1);
        } else {
            unsetenv(name_);
        }
    }
    // Only the pointer is kept, so the name must outlive the object; every use here passes a
    // string literal.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SystemTest, UserLanguageFromTheLocale) {
    // Both are cleared first because they outrank LANG; otherwise the table below would not be
    // deciding the result.
    ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr);
    // A bare "zh" expects the same id as zh_CN. Every other entry without ja or zh, including
    // de_DE, C, POSIX and empty, expects 0x0409, as does an unset LANG below.
    const std::pair<const char*, uint16_t> cases[] = {
        {"ja_JP.UTF-8", 0x0411},
        {"ja_JP", 0x0411},
        {"zh_CN.UTF-8", 0x0804},
        {"zh_TW.UTF-8", 0x0404},
        {"zh_HK.UTF-8", 0x0C04},
        {"zh_SG", 0x1004},
        {"zh_MO", 0x1404},
        {"zh", 0x0804},
        {"en_US.UTF-8", 0x0409},
        {"de_DE.UTF-8", 0x0409},
        {"C", 0x0409},
        {"POSIX", 0x0409},
        {"", 0x0409},
    };
    for (const auto& [lang, id] : cases) {
        // Declared inside the loop, so LANG is restored at the end of each case before the next
        // one is set.
        ScopedEnv env("LANG", lang);
        EXPECT_EQ(plat::UserDefaultLangId(), id) << lang;
    }
    ScopedEnv noLang("LANG", nullptr);
    EXPECT_EQ(plat::UserDefaultLangId(), 0x0409);
    // LC_ALL, then LC_MESSAGES, come before LANG.
    ScopedEnv lang("LANG", "en_US.UTF-8");
    ScopedEnv msg("LC_MESSAGES", "zh_TW.UTF-8");
    // LANG still says en_US, yet the id follows zh_TW from LC_MESSAGES.
    EXPECT_EQ(plat::UserDefaultLangId(), 0x0404);
    ScopedEnv all2("LC_ALL", "ja_JP.UTF-8");
    EXPECT_EQ(plat::UserDefaultLangId(), 0x0411);
}

TEST(SystemTest, DefaultAnswers) {
    using namespace plat;
    // The default-button flag picks the nth button, and icon and top-most flags leave it
    // unchanged. For example, kMbYesNoCancel | kMbDefButton3 expects kIdCancel, the third of Yes,
    // No, Cancel.
    const std::pair<uint32_t, int> cases[] = {
        {kMbOk, kIdOk},
        {kMbOk | kMbIconError | kMbTopMost, kIdOk},
        {kMbOkCancel, kIdOk},
        {kMbOkCancel | kMbDefButton2, kIdCancel},
        {kMbAbortRetryIgnore, kIdAbort},
        {kMbAbortRetryIgnore | kMbDefButton3, kIdIgnore},
        {kMbYesNoCancel | kMbIconQuestion, kIdYes},
        {kMbYesNoCancel | kMbDefButton2, kIdNo},
        {kMbYesNoCancel | kMbDefButton3, kIdCancel},
        {kMbYesNo, kIdYes},
        {kMbYesNo | kMbDefButton2 | kMbIconWarning, kIdNo},
        {kMbYesNo | kMbDefButton3, kIdYes},  // no third button: the first
        {kMbRetryCancel, kIdRetry},
        {kMbRetryCancel | kMbDefButton2, kIdCancel},
    };
    for (const auto& [type, answer] : cases)
        EXPECT_EQ(DefaultMessageBoxAnswer(type), answer) << type;
}

TEST(SystemTest, HeadlessBoxesAreLoggedAndAnsweredWithTheirDefault) {
    // The handler counts its calls and always answers Cancel. Any other answer together with a
    // count of 0 therefore shows the handler was bypassed.
    int calls = 0;
    plat::SetMessageBoxHandler([&calls](const std::string&, const std::string&, uint32_t) {
        ++calls;
        return plat::kIdCancel;
    });
    {
        // Headless, the box is written to stderr and answered with its default, which is No here
        // because of kMbDefButton2.
        ScopedEnv headless("TAVROSEL_HEADLESS", "1");
        testing::internal::CaptureStderr();
        int answer = plat::MessageBox("caption", "config.xml load error.",
                                      plat::kMbYesNo | plat::kMbDefButton2);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, plat::kIdNo);
        EXPECT_EQ(calls, 0);
        EXPECT_NE(err.find("config.xml load error."), std::string::npos) << err;
    }
    {
        // With a display the installed handler answers.
        ScopedEnv headless("TAVROSEL_HEADLESS", nullptr);
        EXPECT_EQ(plat::MessageBox("c", "t", plat::kMbOkCancel), plat::kIdCancel);
        EXPECT_EQ(calls, 1);
        // An empty handler removes it, so the next box falls back to logging and the default,
        // kIdOk.
        plat::SetMessageBoxHandler({});
        testing::internal::CaptureStderr();
        EXPECT_EQ(plat::MessageBox("c", "no window yet", plat::kMbOkCancel), plat::kIdOk);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("no window yet"), std::string::npos);
    }
}

TEST(SystemTest, ThreadedPostedBoxesWaitForTheMainThread) {
    // A thread posting while the main thread is inside a box is not held up;
    // the boxes are shown later, in order, and only the first few are kept.
    std::vector<std::string> shown;
    // The handler starts a poster thread and joins it while the main thread is still inside this
    // box. If PostMessageBox waited for the main thread, the join would never return.
    plat::SetMessageBoxHandler([&](const std::string& caption, const std::string& text, uint32_t) {
        shown.push_back(caption + ":" + text);
        // Posting only for the first box keeps the posted boxes, shown later through this same
        // handler, from posting again.
        if (shown.size() == 1) {
            std::thread poster([] {
                // Four more than the limit are posted, so some are certain to be dropped.
                for (size_t i = 0; i < plat::kMaxPostedMessageBoxes + 4; ++i)
                    plat::PostMessageBox("c", std::to_string(i), plat::kMbIconError);
            });
            poster.join();
        }
        return plat::kIdOk;
    });
    ScopedEnv headless("TAVROSEL_HEADLESS", nullptr);
    testing::internal::CaptureStderr();
    plat::MessageBox("main", "box", plat::kMbOk);
    // Shows the held boxes on the main thread through the handler, oldest first.
    plat::ShowPostedMessageBoxes();
    std::string err = testing::internal::GetCapturedStderr();
    plat::SetMessageBoxHandler({});
    // With a limit of n, shown holds the main box, then c:0 through c:n-1; posts n through n+3 are
    // dropped.
    ASSERT_EQ(shown.size(), 1 + plat::kMaxPostedMessageBoxes);
    EXPECT_EQ(shown[1], "c:0");
    EXPECT_EQ(shown.back(), "c:" + std::to_string(plat::kMaxPostedMessageBoxes - 1));
    // Every post is logged, also those past the limit.
    EXPECT_NE(err.find("c: " + std::to_string(plat::kMaxPostedMessageBoxes + 3)),
              std::string::npos);
    // Showing the boxes also emptied the queue.
    EXPECT_TRUE(plat::TakePostedMessageBoxes().empty());
}

TEST(SystemTest, Folders) {
    std::string exe = plat::ExecutableFolder();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.back(), '/');
    EXPECT_TRUE(plat::IsDirectory(exe));
    // rfind with position 0 only matches at the start, so this checks that the folder is a prefix
    // of the path.
    EXPECT_EQ(plat::ExecutablePath().rfind(exe, 0), 0u);
    EXPECT_TRUE(plat::PathExists(plat::ExecutablePath()));
    std::string cwd = plat::CurrentFolder();
    ASSERT_FALSE(cwd.empty());
    EXPECT_EQ(cwd.back(), '/');
    EXPECT_TRUE(plat::IsDirectory(cwd));
}

}  // namespace
