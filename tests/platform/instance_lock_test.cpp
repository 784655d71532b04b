/*
 * Tests the per-name single-instance lock. SanitizeName percent-escapes a name into one file-name
 * component. Acquire takes an exclusive lock file in the runtime folder and reports whether a
 * failure came from another holder. RuntimeFolder falls back to /tmp/ unless XDG_RUNTIME_DIR names
 * an existing absolute folder. The tests set that variable through RuntimeDir, so each runs in its
 * own temporary folder.
 */
#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/tools/temp_dir.h"

using plat::InstanceLock;

namespace {
// Points XDG_RUNTIME_DIR somewhere for one test.
class RuntimeDir {
public:
    // Records whether the variable was set and its value, so the destructor can restore or unset
    // it exactly.
    explicit RuntimeDir(const char* value) {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value != nullptr)
            setenv("XDG_RUNTIME_DIR", value, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    ~RuntimeDir() {
        if (had_)
            setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

private:
    bool had_ = false;
    std::string old_;
};
}  // namespace

// Dots, slashes, backslashes, percent signs, NUL and non-ASCII bytes become %XX, and an empty name
// becomes %00. None of these results is empty, "." or "..", and none holds a separator.
TEST(InstanceLock, NamesBecomeOneSafeFileNamePart) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"__X_M_P_P_E_Y_T__", "__X_M_P_P_E_Y_T__"},
        {"../x", "%2E%2E%2Fx"},
        {"a/b", "a%2Fb"},
        {"..", "%2E%2E"},
        {"", "%00"},
        {"Global\\Game", "Global%5CGame"},
        {"ab%2F", "ab%252F"},  // escapes never collide with names that look like them
        {"\xE3\x81\x82", "%E3%81%82"},
        {std::string("a\0b", 3), "a%00b"},
    };
    for (const Case& c : cases) EXPECT_EQ(InstanceLock::SanitizeName(c.in), c.out) << c.in;

    std::string longA(1000, '/'), longB = longA;
    longB.back() = '.';
    std::string a = InstanceLock::SanitizeName(longA), b = InstanceLock::SanitizeName(longB);
    EXPECT_LE(a.size(), 200u);
    EXPECT_NE(a, b);  // the hash keeps long names apart
    EXPECT_EQ(a.find('/'), std::string::npos);
}

TEST(InstanceLock, SecondAcquireFailsUntilReleased) {
    TempDir dir;
    RuntimeDir env(dir.Path().c_str());
    InstanceLock first, second;
    ASSERT_TRUE(first.Acquire("game"));
    EXPECT_TRUE(first.Held());
    EXPECT_FALSE(second.Acquire("game"));
    EXPECT_FALSE(second.Held());
    EXPECT_TRUE(second.HeldElsewhere());
    InstanceLock other;
    EXPECT_TRUE(other.Acquire("another game"));
    first.Release();
    EXPECT_TRUE(second.Acquire("game"));
    EXPECT_FALSE(second.HeldElsewhere());
    {
        InstanceLock scoped;
        // This fails because other, in the same process, still holds "another game", so locks
        // exclude each other even within one process.
        EXPECT_FALSE(scoped.Acquire("another game"));
    }
}

// A lock file that cannot be made is no other holder: the failure says why.
TEST(InstanceLock, ALockFileThatCannotBeMadeIsNotHeldElsewhere) {
    TempDir dir;
    RuntimeDir env(dir.Path().c_str());
    // A folder at the lock file's path makes creating the file fail for a reason other than a
    // holder.
    ASSERT_TRUE(std::filesystem::create_directory(dir.Path() + "tavrosel_re-game.lock"));
    InstanceLock lock;
    EXPECT_FALSE(lock.Acquire("game"));
    EXPECT_FALSE(lock.Held());
    EXPECT_FALSE(lock.HeldElsewhere());
    EXPECT_FALSE(lock.Error().empty());
}

TEST(InstanceLock, HostileNamesStayInTheRuntimeFolder) {
    TempDir dir;
    RuntimeDir env(dir.Path().c_str());
    for (const char* name : {"../x", "a/b", "..", "/etc/passwd", "x/../../y"}) {
        InstanceLock lock;
        ASSERT_TRUE(lock.Acquire(name)) << name;
        const std::string& path = lock.Path();
        EXPECT_EQ(path.rfind(dir.Path(), 0), 0u) << path;
        // No slash after the folder's prefix, so the file sits directly in the folder.
        EXPECT_EQ(path.find('/', dir.Path().size()), std::string::npos) << path;
    }
}

TEST(InstanceLock, FallsBackToTmpWithoutAnAbsoluteRuntimeFolder) {
    for (const char* value :
         {static_cast<const char*>(nullptr), "relative/dir", "/no/such/folder"}) {
        RuntimeDir env(value);
        // Unset, relative and missing folders all fall back.
        EXPECT_EQ(InstanceLock::RuntimeFolder(), "/tmp/");
    }
    TempDir dir;
    RuntimeDir env(dir.Path().c_str());
    EXPECT_EQ(InstanceLock::RuntimeFolder(), dir.Path());
}
