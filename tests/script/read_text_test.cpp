#include <gtest/gtest.h>

#include "library_fixture.h"
#include "platform/file.h"
#include "tests/tools/file_failures.h"

namespace {

constexpr int kOneMes = 24;

TEST(ReadTextRecord, MarkTestSaveAndReloadBitExactly) {
    LibraryDocument doc;
    doc.RunSource(Call(kOneMes, 0, {20}) + Call(kOneMes, 4, {0}) + Call(kOneMes, 4, {9}) +
                  Call(kOneMes, 4, {19}) + Call(kOneMes, 5, {9}) + Call(kOneMes, 5, {10}) +
                  Call(kOneMes, 5, {-1}) + Call(kOneMes, 3) + Call(kOneMes, 1) +
                  Call(kOneMes, 5, {9}) + Call(kOneMes, 2) + Call(kOneMes, 5, {9}) +
                  Call(kOneMes, 5, {19}) + "end\n");
    EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
    std::vector<int32_t> results;
    for (const SCRIPT_VALUE& v : doc.Stack()) results.push_back(v.integer);
    EXPECT_EQ(results, (std::vector<int32_t>{1, 0, 1, 0, 1, 1}));
    EXPECT_EQ(doc.dir.Read("onemes.dat"), std::string("\x80\x40\x10", 3));
    EXPECT_EQ(doc.Manager().readText, (std::vector<uint8_t>{0x80, 0x40, 0x10}));
}

TEST(ReadTextRecord, SizesAndFilesOfOtherLengths) {
    const std::pair<int, size_t> sizes[] = {{9, 2}, {8, 1}, {0, 0}, {1, 1}};
    for (auto [n, bytes] : sizes) {
        LibraryDocument doc;
        doc.RunSource(Call(kOneMes, 0, {n}) + "end\n");
        EXPECT_EQ(doc.Manager().readText.size(), bytes) << n;
    }
    // A longer file loads the vector's length; the next save keeps the
    // file's tail (the pages a record sized for more messages marked).
    LibraryDocument doc;
    doc.dir.Write("onemes.dat", "\x01\x02\x03\x04");
    doc.RunSource(Call(kOneMes, 0, {16}) + Call(kOneMes, 2) + "end\n");
    EXPECT_EQ(doc.Manager().readText, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(doc.dir.Read("onemes.dat").size(), 4u);
    doc.RunSource(Call(kOneMes, 3) + "end\n", "b.mes");
    EXPECT_EQ(doc.dir.Read("onemes.dat"), "\x01\x02\x03\x04");
    EXPECT_TRUE(doc.errors.empty());
}

TEST(ReadTextRecord, RefusalsAndMessages) {
    LibraryDocument doc;
    doc.RunSource(Call(kOneMes, 2) + Call(kOneMes, 3) + Call(kOneMes, 0, {-100}) +
                  Call(kOneMes, 0, {8}) + Call(kOneMes, 2) + "line 12\n" + Call(kOneMes, 4, {8}) +
                  Call(kOneMes, 5, {70}) + "end\n");
    ASSERT_EQ(doc.errors.size(), 3u);
    EXPECT_EQ(doc.ErrorsWith("既読バッファが作成されていません"), 2u);
    EXPECT_EQ(doc.ErrorsWith("メッセージ数が負の値です (-100)"), 1u);
    EXPECT_TRUE(doc.Manager().readText == std::vector<uint8_t>{0});
    ASSERT_EQ(doc.Stack().size(), 1u);
    EXPECT_EQ(doc.Stack()[0].integer, 0);
    ASSERT_EQ(doc.boxes.size(), 3u);
    // A record that is not there: a plain box naming it as the player finds
    // it beside the game, and why.
    EXPECT_EQ(doc.boxes[0], ShownSavePath(doc, BuildReadTextPath(doc)).Str() +
                                " が存在しません\n指定されたファイルが見つかりません。");
    EXPECT_EQ(doc.boxes[1],
              "既読バッファを超えて登録しようとしています。 n = 8 adv = test.mes  line = 12");
    EXPECT_EQ(doc.boxes[2],
              "既読バッファを超えてチェックしようとしています。 n = 70  adv = test.mes line = 12");

    doc.saveFolder = doc.dir.File("none/");
    doc.RunSource(Call(kOneMes, 3) + "end\n", "b.mes");
    EXPECT_EQ(doc.BoxesWith("none/onemes.dat が作成出来ません"), 1u);
}

// A record that is not there is told once, in a plain box that names it as
// "Save/onemes.dat" (not by its full path, not as a script error), also at a
// start after the previous run could not write it; while the run's own
// write failed, the missing file says nothing more.
TEST(ReadTextRecord, AMissingRecordIsToldOnceInAPlainBox) {
    LibraryDocument doc;
    doc.saveFolder = doc.dir.File("Save/");
    ASSERT_TRUE(plat::CreateDirectory(doc.saveFolder.Str()));
    doc.RunSource(Call(kOneMes, 0, {8}) + Call(kOneMes, 2) + Call(kOneMes, 2) + "end\n");
    EXPECT_TRUE(doc.errors.empty());
    ASSERT_EQ(doc.boxes.size(), 1u);
    EXPECT_EQ(doc.boxes[0], "Save/onemes.dat が存在しません\n指定されたファイルが見つかりません。");

    LibraryDocument failing;
    failing.saveFolder = failing.dir.File("Save/");
    ASSERT_TRUE(plat::CreateDirectory(failing.saveFolder.Str()));
    {
        FailingWrites writes(
            FailingPath(failing.dir.File("Save/onemes.dat"), plat::kErrorDiskFull));
        failing.RunSource(Call(kOneMes, 0, {8}) + Call(kOneMes, 3) + Call(kOneMes, 2) + "end\n");
    }
    EXPECT_EQ(failing.boxes.size(), 1u);
    EXPECT_EQ(failing.BoxesWith("Save/onemes.dat が作成出来ません"), 1u);
}

// A write of the record never holds fewer pages than the file held when the
// run began, whether or not the run read the file back, and also after the
// run cleared its record; pages only this run marked may be cleared again.
TEST(ReadTextRecord, AWriteKeepsThePagesTheFileHeldWhenTheRunBegan) {
    struct Case {
        const char* name;
        const char* before;  // the file when the run begins; null: none
        std::string run;
        std::string after;
    };
    const Case cases[] = {
        {"not read back", "\xf0\x01", Call(kOneMes, 4, {4}) + Call(kOneMes, 3), "\xf8\x01"},
        {"read back, then cleared", "\xf0\x01",
         Call(kOneMes, 2) + Call(kOneMes, 4, {4}) + Call(kOneMes, 3) + Call(kOneMes, 1) +
             Call(kOneMes, 3),
         "\xf0\x01"},
        {"written twice", "\x01\x80",
         Call(kOneMes, 4, {0}) + Call(kOneMes, 3) + Call(kOneMes, 1) + Call(kOneMes, 3),
         "\x01\x80"},
        {"no file", nullptr,
         Call(kOneMes, 4, {0}) + Call(kOneMes, 3) + Call(kOneMes, 1) + Call(kOneMes, 3),
         std::string("\0\0", 2)},
        {"longer file", "\x40\x02\x03", Call(kOneMes, 4, {0}) + Call(kOneMes, 3), "\xc0\x02\x03"},
        {"longer file, cleared", "\xf8\xff\x01\x01\xff", Call(kOneMes, 1) + Call(kOneMes, 3),
         "\xf8\xff\x01\x01\xff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryDocument doc;
        if (c.before) doc.dir.Write("onemes.dat", c.before);
        doc.RunSource(Call(kOneMes, 0, {16}) + c.run + "end\n");
        EXPECT_TRUE(doc.errors.empty());
        EXPECT_TRUE(doc.boxes.empty());
        EXPECT_EQ(doc.dir.Read("onemes.dat"), c.after);
    }
}

// A record that is there but cannot be read is not written over: the write
// is refused, told once as the unreadable file; once it reads again its
// pages are kept in the write.
TEST(ReadTextRecord, ARecordThatCannotBeReadIsNotWrittenOver) {
    LibraryDocument doc;
    const std::string path = doc.dir.Write("onemes.dat", "\xc0");
    {
        FailingReads failing(FailingPath(path, plat::kErrorIoDevice));
        doc.RunSource(Call(kOneMes, 0, {8}) + Call(kOneMes, 4, {7}) + Call(kOneMes, 3) +
                      Call(kOneMes, 3) + "end\n");
    }
    EXPECT_EQ(doc.dir.Read("onemes.dat"), "\xc0");
    ASSERT_EQ(doc.boxes.size(), 1u);
    EXPECT_EQ(doc.BoxesWith("/onemes.dat を読み込めませんでした。\n"
                            "I/O デバイス エラーが発生したため、要求を実行できませんでした。"),
              1u);
    doc.RunSource(Call(kOneMes, 3) + "end\n", "b.mes");
    EXPECT_EQ(doc.dir.Read("onemes.dat"), "\xc1");
    EXPECT_EQ(doc.boxes.size(), 1u);
}

// A write whose flush the disk refuses is told with the disk's reason.
TEST(ReadTextRecord, AFailedFlushIsToldWithItsReason) {
    LibraryDocument doc;
    plat::FailFlushesForTesting(true);
    doc.RunSource(Call(kOneMes, 0, {8}) + Call(kOneMes, 3) + "end\n");
    plat::FailFlushesForTesting(false);
    ASSERT_EQ(doc.boxes.size(), 1u);
    EXPECT_EQ(doc.BoxesWith("/onemes.dat が作成出来ません\n"
                            "I/O デバイス エラーが発生したため、要求を実行できませんでした。"),
              1u)
        << doc.boxes[0];
    EXPECT_FALSE(plat::PathExists(doc.dir.File("onemes.dat")));
}

// Only a record that is not there is "not there": one that is there but
// cannot be read (a folder in its place, not allowed, a disk error) is told
// with the system's words, once, as an unreadable flag file is.
TEST(ReadTextRecord, ARecordThatCannotBeReadIsNotToldAsMissing) {
    struct Case {
        const char* name;
        uint32_t error;  // 0: a folder in the record's place
        const char* reason;
    };
    const Case cases[] = {
        {"a folder", 0, "ファイルがあるべき場所にフォルダーがあります。"},
        {"not allowed", plat::kErrorAccessDenied, "アクセスが拒否されました。"},
        {"a disk error", plat::kErrorIoDevice,
         "I/O デバイス エラーが発生したため、要求を実行できませんでした。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryDocument doc;
        const std::string path = doc.dir.File("onemes.dat");
        if (c.error == 0)
            ASSERT_TRUE(plat::CreateDirectory(path));
        else
            doc.dir.Write("onemes.dat", std::string("\xff", 1));
        FailingReads failing(FailingPath(path, c.error));
        doc.RunSource(Call(kOneMes, 0, {8}) + Call(kOneMes, 2) + Call(kOneMes, 2) + "end\n");
        EXPECT_TRUE(doc.errors.empty());
        ASSERT_EQ(doc.boxes.size(), 1u);
        EXPECT_EQ(doc.BoxesWith(std::string("/onemes.dat を読み込めませんでした。\n") + c.reason),
                  1u)
            << doc.boxes[0];
        EXPECT_EQ(doc.BoxesWith(doc.dir.Path()), 0u);
        EXPECT_EQ(doc.Manager().readText, std::vector<uint8_t>{0});
    }
}

}  // namespace
