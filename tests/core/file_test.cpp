#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/file.h"
#include "platform/file.h"
#include "platform/sync.h"
#include "tests/tools/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(FileTest, MissingFileFailsCleanly) {
    TempDir dir;
    CFile f;
    EXPECT_FALSE(f.OpenRead(dir.File("missing.bin")));
    EXPECT_EQ(f.Handle(), plat::kNoHandle);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_TRUE(f.Close());
    EXPECT_TRUE(f.Close());
    char b = 0;
    EXPECT_FALSE(f.Read(&b, 1));
    EXPECT_EQ(f.Transferred(), 0u);
    EXPECT_FALSE(f.Write(&b, 1));
    EXPECT_FALSE(f.Seek(0, plat::kFileBegin));
    EXPECT_EQ(f.DuplicateForRead(), plat::kNoHandle);
    // Opening a folder is no file either.
    EXPECT_FALSE(f.OpenRead(dir.Path()));
    EXPECT_FALSE(f.IsOpen());
}

TEST(FileTest, ReadSeekTellAndSize) {
    TempDir dir;
    const std::string path = dir.Write("data.bin", "0123456789");
    CFile f;
    ASSERT_TRUE(f.OpenRead(path));
    EXPECT_NE(f.Handle(), plat::kNoHandle);
    EXPECT_EQ(f.GetSize(), 10u);
    EXPECT_EQ(f.SizeHigh(), 0u);
    char buf[16] = {};
    ASSERT_TRUE(f.Read(buf, 4));
    EXPECT_EQ(f.Transferred(), 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(f.Tell(), 4u);
    ASSERT_TRUE(f.Seek(2, plat::kFileCurrent));
    EXPECT_EQ(f.Tell(), 6u);
    ASSERT_TRUE(f.Seek(0, plat::kFileEnd));
    EXPECT_EQ(f.Tell(), 10u);
    ASSERT_TRUE(f.Seek(8, plat::kFileBegin));
    // A read across the end succeeds with the bytes that were there.
    ASSERT_TRUE(f.Read(buf, 16));
    EXPECT_EQ(f.Transferred(), 2u);
    EXPECT_EQ(std::string(buf, 2), "89");
    ASSERT_TRUE(f.Read(buf, 16));
    EXPECT_EQ(f.Transferred(), 0u);
    ASSERT_TRUE(f.Seek(5, plat::kFileBegin));
    EXPECT_FALSE(f.ReadExact(buf, 6));
    // Reading a read handle never writes.
    EXPECT_FALSE(f.Write("x", 1));
    EXPECT_TRUE(f.Close());
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(dir.Read("data.bin"), "0123456789");
}

TEST(FileTest, TwoReadersAtOnce) {
    TempDir dir;
    const std::string path = dir.Write("shared.bin", "abcdef");
    CFile a, b;
    ASSERT_TRUE(a.OpenRead(path));
    ASSERT_TRUE(b.OpenRead(path));
    char x[3], y[6];
    ASSERT_TRUE(a.ReadExact(x, 3));
    ASSERT_TRUE(b.ReadExact(y, 6));
    EXPECT_EQ(std::string(x, 3), "abc");
    EXPECT_EQ(std::string(y, 6), "abcdef");
    EXPECT_EQ(a.Tell(), 3u);
}

TEST(FileTest, DuplicatedHandleHasItsOwnPosition) {
    TempDir dir;
    const std::string path = dir.Write("dup.bin", "0123456789");
    CFile f;
    ASSERT_TRUE(f.OpenRead(path));
    ASSERT_TRUE(f.Seek(4, plat::kFileBegin));
    plat::FileHandle h = f.DuplicateForRead();
    ASSERT_NE(h, plat::kNoHandle);
    ASSERT_NE(h, f.Handle());
    CFile d;
    d.Attach(h);
    EXPECT_EQ(d.Tell(), 4u);  // starts where the original stood
    char buf[3];
    ASSERT_TRUE(d.ReadExact(buf, 3));
    EXPECT_EQ(std::string(buf, 3), "456");
    EXPECT_EQ(d.Tell(), 7u);
    EXPECT_EQ(f.Tell(), 4u);
    ASSERT_TRUE(f.ReadExact(buf, 2));
    EXPECT_EQ(std::string(buf, 2), "45");
    EXPECT_EQ(d.Tell(), 7u);
    // Each closes on its own; the other stays usable.
    EXPECT_TRUE(f.Close());
    ASSERT_TRUE(d.Seek(0, plat::kFileBegin));
    ASSERT_TRUE(d.ReadExact(buf, 3));
    EXPECT_EQ(std::string(buf, 3), "012");
}

TEST(FileTest, AttachClosesTheHandleItHeld) {
    TempDir dir;
    const std::string a = dir.Write("a.bin", "A");
    const std::string b = dir.Write("b.bin", "B");
    CFile f, g;
    ASSERT_TRUE(f.OpenWrite(a, plat::kOpenExisting));
    ASSERT_TRUE(g.OpenRead(b));
    f.Attach(g.DuplicateForRead());
    // The writer on a.bin is gone: a new writer gets it at the first attempt.
    plat::FileHandle w = plat::OpenFile(a, plat::FileAccess::Write, plat::kOpenExisting);
    EXPECT_NE(w, plat::kNoHandle);
    EXPECT_TRUE(plat::CloseFile(w));
    char c = 0;
    ASSERT_TRUE(f.ReadExact(&c, 1));
    EXPECT_EQ(c, 'B');
    f.Attach(f.Handle());  // the same handle again is kept
    EXPECT_TRUE(f.IsOpen());
}

TEST(FileTest, WriteDispositions) {
    TempDir dir;
    const std::string path = dir.File("out.bin");
    CFile f;
    EXPECT_FALSE(f.OpenWrite(path, plat::kOpenExisting));
    EXPECT_FALSE(f.OpenWrite(path, plat::kTruncateExisting));
    ASSERT_TRUE(f.OpenWrite(path, plat::kCreateNew));
    ASSERT_TRUE(f.Write("hello", 5));
    EXPECT_EQ(f.Transferred(), 5u);
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(dir.Read("out.bin"), "hello");

    EXPECT_FALSE(f.OpenWrite(path, plat::kCreateNew));  // exists
    EXPECT_EQ(plat::LastError(), plat::kErrorFileExists);

    ASSERT_TRUE(f.OpenWrite(path, plat::kOpenAlways));
    ASSERT_TRUE(f.Seek(0, plat::kFileEnd));
    ASSERT_TRUE(f.Write("!", 1));
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(dir.Read("out.bin"), "hello!");

    ASSERT_TRUE(f.OpenWrite(path, plat::kOpenExisting));
    ASSERT_TRUE(f.Write("J", 1));
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(dir.Read("out.bin"), "Jello!");

    ASSERT_TRUE(f.OpenWrite(path, plat::kCreateAlways));
    ASSERT_TRUE(f.Write("ab", 2));
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(dir.Read("out.bin"), "ab");

    ASSERT_TRUE(f.OpenWrite(path, plat::kTruncateExisting));
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(dir.Read("out.bin"), "");

    // Backslashes separate folders as well.
    dir.Write("sub/x.bin", "");
    ASSERT_TRUE(f.OpenWrite(dir.Path() + "sub\\x.bin", plat::kCreateAlways));
    ASSERT_TRUE(f.Write("z", 1));
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(dir.Read("sub/x.bin"), "z");
}

TEST(FileTest, PathInAMissingFolderFailsAtOnce) {
    TempDir dir;
    CFile f;
    auto start = Clock::now();
    EXPECT_FALSE(f.OpenWrite(dir.File("no/such/folder/a.bin"), plat::kCreateAlways));
    EXPECT_EQ(plat::LastError(), plat::kErrorPathNotFound);
    EXPECT_FALSE(f.IsOpen());
    // The retries for a shared file would take 100 ms; this is not one.
    EXPECT_LT(MillisecondsSince(start), 100);
    EXPECT_FALSE(plat::PathExists(dir.File("no")));
}

// A writer shares with nobody: while another handle holds the file, OpenWrite
// tries 10 times 10 ms apart and then fails, leaving the file as it was.
TEST(FileTest, WriteGivesUpWhileAnotherHandleHoldsTheFile) {
    TempDir dir;
    const std::string path = dir.Write("held.bin", "original");
    for (bool holderWrites : {false, true}) {
        CFile holder;
        ASSERT_TRUE(holderWrites ? holder.OpenWrite(path, plat::kOpenExisting)
                                 : holder.OpenRead(path));
        CFile f;
        auto start = Clock::now();
        EXPECT_FALSE(f.OpenWrite(path, plat::kCreateAlways)) << holderWrites;
        long long ms = MillisecondsSince(start);
        EXPECT_EQ(plat::LastError(), plat::kErrorSharingViolation);
        EXPECT_FALSE(f.IsOpen());
        EXPECT_GE(ms, 100) << "10 attempts, each followed by 10 ms";
        EXPECT_LT(ms, 5000);
        // The refused CREATE_ALWAYS did not empty the file.
        EXPECT_EQ(dir.Read("held.bin"), "original");
        // Reading is refused at once while a writer holds the file.
        CFile r;
        EXPECT_EQ(r.OpenRead(path), !holderWrites);
    }
    // Once the holder is gone the file opens at the first attempt.
    CFile f;
    EXPECT_TRUE(f.OpenWrite(path, plat::kCreateAlways));
}

TEST(FileTest, ThreadedWriteSucceedsWhenTheHolderLetsGo) {
    TempDir dir;
    const std::string path = dir.Write("held.bin", "x");
    CFile holder;
    ASSERT_TRUE(holder.OpenRead(path));
    auto start = Clock::now();
    std::thread t([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        holder.Close();
    });
    CFile f;
    EXPECT_TRUE(f.OpenWrite(path, plat::kCreateAlways));
    // It can only have got the file after the holder let go.
    EXPECT_GE(MillisecondsSince(start), 15);
    t.join();
}

// The same sharing rule against another process: `flock` holds the file until
// the test removes a marker file.
TEST(FileTest, WriteGivesUpWhileAnotherProcessHoldsTheFile) {
    if (std::system("command -v flock >/dev/null 2>&1") != 0) GTEST_SKIP() << "no flock";
    TempDir dir;
    const std::string path = dir.Write("held.bin", "original");
    const std::string ready = dir.File("ready");
    const std::string hold = dir.Write("hold", "");
    const std::string cmd = "flock -x '" + path + "' sh -c 'touch \"" + ready +
                            "\"; while [ -e \"" + hold + "\" ]; do sleep 0.01; done' &";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (int i = 0; i < 500 && !plat::PathExists(ready); ++i) plat::Sleep(10);
    ASSERT_TRUE(plat::PathExists(ready));

    CFile f;
    auto start = Clock::now();
    EXPECT_FALSE(f.OpenWrite(path, plat::kCreateAlways));
    EXPECT_EQ(plat::LastError(), plat::kErrorSharingViolation);
    EXPECT_GE(MillisecondsSince(start), 100);
    EXPECT_FALSE(f.OpenRead(path));
    EXPECT_EQ(dir.Read("held.bin"), "original");

    ASSERT_TRUE(plat::DeleteFile(hold));
    bool opened = false;
    for (int i = 0; i < 50 && !opened; ++i) opened = f.OpenWrite(path, plat::kOpenExisting);
    EXPECT_TRUE(opened);
}

TEST(FileTest, WriteFileAtomicallyReplacesTheWholeFile) {
    TempDir dir;
    const std::string path = dir.Write("config.xml", "old contents that are longer");
    ASSERT_TRUE(WriteFileAtomically(path, "new", 3));
    EXPECT_EQ(dir.Read("config.xml"), "new");
    EXPECT_FALSE(plat::PathExists(path + ".tmp"));
    ASSERT_TRUE(WriteFileAtomically(dir.File("fresh.bin"), "", 0));
    EXPECT_TRUE(plat::PathExists(dir.File("fresh.bin")));
}

TEST(FileTest, WriteFileAtomicallyKeepsTheOldFileOnFailure) {
    TempDir dir;
    // The temporary file cannot be made: a folder stands in its place.
    const std::string path = dir.Write("a.xml", "old");
    ASSERT_TRUE(plat::CreateDirectory(path + ".tmp"));
    EXPECT_FALSE(WriteFileAtomically(path, "new", 3));
    EXPECT_EQ(dir.Read("a.xml"), "old");

    // The temporary file is written but cannot replace the target (a folder
    // that is not empty): it is removed again.
    const std::string folder = dir.File("b.xml");
    dir.Write("b.xml/inside", "keep");
    EXPECT_FALSE(WriteFileAtomically(folder, "new", 3));
    EXPECT_EQ(dir.Read("b.xml/inside"), "keep");
    EXPECT_FALSE(plat::PathExists(folder + ".tmp"));

    // A missing folder.
    EXPECT_FALSE(WriteFileAtomically(dir.File("none/c.xml"), "new", 3));
}

// A whole-file write whose flush the disk refuses says why; the old file
// stays as it was.
TEST(FileTest, AFailedWholeFileWriteTellsWhy) {
    TempDir dir;
    const std::string path = dir.Write("a.dat", "old");
    plat::SetLastError(plat::kErrorSuccess);
    plat::FailFlushesForTesting(true);
    const bool written = WriteFileAtomically(path, "new", 3);
    plat::FailFlushesForTesting(false);
    EXPECT_FALSE(written);
    EXPECT_EQ(plat::LastError(), plat::kErrorIoDevice);
    EXPECT_EQ(dir.Read("a.dat"), "old");
    EXPECT_FALSE(plat::PathExists(path + ".tmp"));

    plat::SetLastError(plat::kErrorSuccess);
    EXPECT_FALSE(plat::FlushFile(plat::kNoHandle));
    EXPECT_EQ(plat::LastError(), plat::kErrorInvalidHandle);
}

// A file past the 32-bit sizes files are addressed by is refused, saying so.
TEST(FileTest, AFileTooLargeToReadSaysSo) {
    TempDir dir;
    const std::string path = dir.Write("huge.bin", "");
    std::filesystem::resize_file(path, (1ull << 32) + 1);
    std::string out = "stale";
    plat::SetLastError(plat::kErrorSuccess);
    EXPECT_FALSE(ReadWholeFile(path, out));
    EXPECT_EQ(plat::LastError(), plat::kErrorFileTooLarge);
    EXPECT_EQ(out, "");
}

TEST(FileTest, ReadWholeFile) {
    TempDir dir;
    std::string bytes(70000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    dir.Write("big.bin", bytes);
    dir.Write("empty.bin", "");
    std::string out = "stale";
    ASSERT_TRUE(ReadWholeFile(dir.File("big.bin"), out));
    EXPECT_EQ(out, bytes);
    ASSERT_TRUE(ReadWholeFile(dir.File("empty.bin"), out));
    EXPECT_EQ(out, "");
    out = "stale";
    EXPECT_FALSE(ReadWholeFile(dir.File("missing.bin"), out));
    EXPECT_EQ(out, "");
}

TEST(LockTest, CriticalSectionIsReentrant) {
    CCriticalSection cs;
    cs.Enter();
    cs.Enter();
    EXPECT_TRUE(cs.TryEnter());
    cs.Leave();
    cs.Leave();
    cs.Leave();
    {
        CLockGuard a(RenderLock);
        CLockGuard b(RenderLock);
        CLockGuard c(HeapLock);
        CLockGuard d(DisplayListLock);
    }
}

TEST(LockTest, ThreadedCriticalSectionExcludesOtherThreads) {
    CCriticalSection cs;
    cs.Enter();
    cs.Enter();
    bool got = true;
    std::thread([&] { got = cs.TryEnter(); }).join();
    EXPECT_FALSE(got);
    cs.Leave();
    std::thread([&] { got = cs.TryEnter(); }).join();
    EXPECT_FALSE(got);  // still held once
    cs.Leave();
    std::thread([&] {
        got = cs.TryEnter();
        if (got) cs.Leave();
    }).join();
    EXPECT_TRUE(got);

    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            CLockGuard guard(cs);
            CLockGuard again(cs);
            ++counter;
        }
    };
    std::thread t1(work), t2(work);
    t1.join();
    t2.join();
    EXPECT_EQ(counter, 40000);
}

TEST(CEventTest, OwnerCreatesTheEvent) {
    CEvent none;
    EXPECT_EQ(none.Get(), nullptr);
    EXPECT_FALSE(none.Wait(0));
    none.Set();  // no event yet: nothing happens

    CEvent manual;
    manual.Create(true, false);
    EXPECT_FALSE(manual.Wait(0));
    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(10));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(10));

    CEvent automatic;
    automatic.Create(false, true);
    EXPECT_TRUE(automatic.Wait(0));
    EXPECT_FALSE(automatic.Wait(10));
    automatic.Set();
    EXPECT_TRUE(automatic.Wait(plat::kInfinite));
}

}  // namespace

namespace {

// A path the system cannot use tells why with a number of its own, which
// the player's words are chosen by: a name too long, links that lead round
// in a loop, a folder where a file is asked for.
TEST(FileTest, UnusablePathsTellWhy) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    std::filesystem::create_symlink(dir.File("loop_b"), dir.File("loop_a"));
    std::filesystem::create_symlink(dir.File("loop_a"), dir.File("loop_b"));
    const struct {
        const char* what;
        std::string path;
        uint32_t error;
    } cases[] = {
        {"a name too long", dir.File(std::string(300, 'n')), plat::kErrorFilenameTooLong},
        {"links in a loop", dir.File("loop_a"), plat::kErrorCannotResolvePath},
        {"a folder", dir.File("folder"), plat::kErrorFolderInstead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFile f;
        EXPECT_FALSE(f.OpenRead(c.path));
        EXPECT_EQ(plat::LastError(), c.error);
        EXPECT_FALSE(f.OpenWrite(c.path, plat::kCreateAlways));
        EXPECT_EQ(plat::LastError(), c.error);
    }
}

}  // namespace
// A damaged file kept aside takes the first ".bad" name it can claim: a name
// any file has (a file kept earlier, a folder, a link to nothing) is passed
// over and left as it is. Moved, the file leaves its name; given a second
// name by a claim of the caller's (a link), it stays there as well.
// A drive that is read-only is told as such, not as a file the program may
// not open.
TEST(FileTest, AReadOnlyDriveHasItsOwnError) {
    EXPECT_EQ(plat::ErrorFromErrno(EROFS), plat::kErrorWriteProtect);
    EXPECT_EQ(plat::ErrorFromErrno(EACCES), plat::kErrorAccessDenied);
    EXPECT_EQ(plat::ErrorFromErrno(EPERM), plat::kErrorAccessDenied);
}

TEST(FileTest, KeepDamagedFileClaimsTheFirstFreeName) {
    struct Case {
        const char* name;
        std::vector<std::string> taken;  // names some file already has
        bool secondName;
        const char* keptAs;
        // A drive that neither links nor refuses to replace in a rename (a
        // FAT drive through FUSE): the file is copied to its kept name.
        bool copied;
    };
    const Case cases[] = {
        {"moved, no file kept yet", {}, false, "f.bad", false},
        {"moved, two kept earlier", {"f.bad", "f.bad.2"}, false, "f.bad.3", false},
        {"moved, a folder and a link to nothing", {"f.bad/", "f.bad.2@"}, false, "f.bad.3", false},
        {"copied, no file kept yet", {}, false, "f.bad", true},
        {"copied, one kept earlier, a folder and a link to nothing",
         {"f.bad", "f.bad.2/", "f.bad.3@"},
         false,
         "f.bad.4",
         true},
        {"second name, no file kept yet", {}, true, "f.bad", false},
        {"second name, one kept earlier", {"f.bad"}, true, "f.bad.2", false},
        {"second name, a link to nothing", {"f.bad@"}, true, "f.bad.2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::RefuseLinksForTesting(c.copied);
        plat::RefuseNoReplaceRenamesForTesting(c.copied);
        TempDir dir;
        const std::string path = dir.Write("f", "damaged");
        for (std::string name : c.taken) {
            const char kind = name.back();
            if (kind == '/' || kind == '@') name.pop_back();
            if (kind == '/')
                dir.Write(name + "/inside", "folder");
            else if (kind == '@')
                std::filesystem::create_symlink("nothing", dir.File(name));
            else
                dir.Write(name, "earlier " + name);
        }
        const CStringUTF8 kept = KeepDamagedFile(
            CStringUTF8(path), c.secondName ? ClaimKeptName([&](const CStringUTF8& name) {
                return plat::LinkFileNoReplace(path, name.Str());
            })
                                            : nullptr);
        EXPECT_EQ(kept.Str(), dir.File(c.keptAs));
        EXPECT_EQ(dir.Read(c.keptAs), "damaged");
        EXPECT_EQ(plat::PathExists(path), c.secondName);
        for (std::string name : c.taken) {
            if (name.back() == '/') {
                EXPECT_EQ(dir.Read(name + "inside"), "folder");
            } else if (name.back() != '@') {
                EXPECT_EQ(dir.Read(name), "earlier " + name);
            }
        }
        plat::RefuseLinksForTesting(false);
        plat::RefuseNoReplaceRenamesForTesting(false);
    }
    // Nothing to keep: no name is taken, and the error says why.
    TempDir dir;
    EXPECT_TRUE(KeepDamagedFile(CStringUTF8(dir.File("none"))).IsEmpty());
    EXPECT_EQ(plat::LastError(), plat::kErrorFileNotFound);
    EXPECT_FALSE(plat::PathExists(dir.File("none.bad")));
}

// While files are kept aside, another process makes files under the same
// ".bad" names: every other name the keeper chooses is taken by the other
// thread between the choice and the claim, the moment a look-then-move
// would replace it. No name taken so is replaced, and every damaged file
// kept stays whole under its own name.
TEST(FileTest, KeepDamagedFileNeverReplacesANameTakenMeanwhileThreaded) {
    TempDir dir;
    const std::string path = dir.File("config.xml");
    constexpr int kRounds = 50;
    std::mutex mutex;
    std::condition_variable changed;
    std::string wanted;  // the name the other thread is to take now
    bool keeperDone = false;
    int chosen = 0;
    SetKeptNameChosenForTesting([&](const CStringUTF8& name) {
        if (++chosen % 2 == 1) return;
        std::unique_lock<std::mutex> lock(mutex);
        wanted = name.Str();
        changed.notify_all();
        changed.wait(lock, [&] { return wanted.empty(); });
    });
    std::vector<std::string> keptNames;
    std::thread keeper([&] {
        for (int i = 0; i < kRounds; ++i) {
            dir.Write("config.xml", "damaged " + std::to_string(i));
            keptNames.push_back(KeepDamagedFile(CStringUTF8(path)).Str());
        }
        std::lock_guard<std::mutex> lock(mutex);
        keeperDone = true;
        changed.notify_all();
    });
    std::vector<std::string> made;
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return !wanted.empty() || keeperDone; });
        if (wanted.empty()) break;
        const plat::FileHandle h =
            plat::OpenFile(wanted, plat::FileAccess::Write, plat::kCreateNew);
        if (h != plat::kNoHandle) {
            const std::string text = "other " + std::to_string(made.size());
            uint32_t written = 0;
            plat::WriteFile(h, text.data(), static_cast<uint32_t>(text.size()), &written);
            plat::CloseFile(h);
            made.push_back(wanted);
        }
        wanted.clear();
        changed.notify_all();
    }
    keeper.join();
    SetKeptNameChosenForTesting(nullptr);
    EXPECT_GE(made.size(), static_cast<size_t>(kRounds / 2));
    for (size_t i = 0; i < made.size(); ++i) {
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(CStringUTF8(made[i]), bytes)) << made[i];
        EXPECT_EQ(bytes, "other " + std::to_string(i)) << made[i] << " was replaced";
    }
    for (int i = 0; i < kRounds; ++i) {
        std::string bytes;
        ASSERT_FALSE(keptNames[i].empty()) << i;
        ASSERT_TRUE(ReadWholeFile(CStringUTF8(keptNames[i]), bytes)) << keptNames[i];
        EXPECT_EQ(bytes, "damaged " + std::to_string(i)) << keptNames[i];
    }
}
