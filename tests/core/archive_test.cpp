/*
 * Tests the archive reader: CArchiveFile opens one archive and reads its entries, and
 * CArchiveManager looks a name up as a loose file, then in the update archive, then in each
 * archive of a semicolon-separated list. Archives are built in a temporary folder with
 * ArchiveWriter and LzssEncode, or byte by byte where the stored layout itself is pinned. An entry
 * is read in a set order: OpenEntry, then GetSize, Read or Tell, then CloseEntry. Two pieces of
 * state reach past a single test, the working folder and the update archive, so both are put back
 * when each test ends. Malformed archives are checked by the exact exception type and message they
 * produce.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/archive.h"
#include "core/broken_file_text.h"
#include "platform/file.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/lzss_encoder.h"
#include "tests/tools/temp_dir.h"

namespace {

// Runs a test with the working folder set to a temporary one.
class ScopedWorkingFolder {
public:
    // The working folder belongs to the whole process, so the old one is saved here before it is
    // changed, and every thread sees the change while this object lives.
    explicit ScopedWorkingFolder(const std::string& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    // The destructor also runs when a failed ASSERT returns early from a test, so later tests
    // start in the original folder.
    ~ScopedWorkingFolder() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

// The buffer is sized from GetSize after OpenEntry, and Read fills exactly that many bytes.
// CloseEntry then leaves the manager free for the next lookup.
std::string ReadWhole(CArchiveManager& m, const std::string& name) {
    m.OpenEntry(name);
    std::vector<char> buf(m.GetSize());
    m.Read(buf.data());
    m.CloseEntry();
    return std::string(buf.begin(), buf.end());
}

// The caller must already have opened an entry on this archive. This helper only sizes a buffer
// and reads into it.
std::string ReadWhole(CArchiveFile& a) {
    std::vector<char> buf(a.GetSize());
    a.ReadEntry(buf.data());
    return std::string(buf.begin(), buf.end());
}

// What a call threw: the exception type and its text.
struct Thrown {
    // The type is kept as a name so that one EXPECT_EQ checks both the kind of exception and its
    // text.
    std::string type;
    std::string text;
    bool operator==(const Thrown&) const = default;
};
// Lets gtest print both fields when two Thrown values differ.
std::ostream& operator<<(std::ostream& os, const Thrown& t) {
    return os << t.type << " \"" << t.text << "\"";
}

// An exception type other than the two shown is turned into "other" rather than escaping and
// ending the test. "nothing" means the call returned normally.
Thrown Catch(const std::function<void()>& f) {
    try {
        f();
    } catch (const CExecException& e) {
        return {"CExecException", e.Str()};
    } catch (const CString& e) {
        return {"CString", e.Str()};
    } catch (...) {
        return {"other", ""};
    }
    return {"nothing", ""};
}

// Each int becomes one char, so 0 to 255 each give one byte. For example, {15, 0, 0, 0} is a
// little-endian 15.
std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s.push_back(static_cast<char>(b));
    return s;
}

}  // namespace

// The update archive is process-wide: every test that sets it clears it.
class ArchiveTest : public ::testing::Test {
protected:
    // A test may register a CArchiveFile that lives on its own stack. Clearing the pointer here
    // keeps the next test from reaching a destroyed object.
    void TearDown() override { CArchiveManager::SetUpdateArchive(nullptr); }
    TempDir dir_;
};

TEST_F(ArchiveTest, SearchOrderIsLooseFileThenUpdateThenListInOrder) {
    // Each lookup case runs twice, once on stored archives and once on compressed ones.
    for (bool compressed : {false, true}) {
        ArchiveWriter a(compressed), b(compressed), update(compressed);
        a.Add("SHARED.TXT", "from a");
        a.Add("ONLY_A.TXT", "only in a");
        a.Add("LOOSE.TXT", "archived copy");
        b.Add("SHARED.TXT", "from b");
        b.Add("ONLY_B.TXT", "only in b");
        update.Add("SHARED.TXT", "from update");
        ASSERT_TRUE(a.Save(dir_.File("a.arc")));
        ASSERT_TRUE(b.Save(dir_.File("b.arc")));
        ASSERT_TRUE(update.Save(dir_.File("update.arc")));
        dir_.Write("LOOSE.TXT", "plain file");
        ScopedWorkingFolder cwd(dir_.Path());

        // The third argument is true, so an archive that cannot be opened throws.
        // MissingArchiveFile passes false and keeps such an archive in the list, unopened.
        CArchiveManager m("a.arc;b.arc", compressed, true);
        EXPECT_EQ(m.ArchiveNames().size(), 2u);
        // Both a and b hold SHARED.TXT, and the list order decides: a comes first.
        EXPECT_EQ(ReadWhole(m, "SHARED.TXT"), "from a");
        EXPECT_EQ(ReadWhole(m, "ONLY_B.TXT"), "only in b");
        EXPECT_EQ(ReadWhole(m, "LOOSE.TXT"), "plain file");
        // The plain file is opened by the name as given, so its case follows
        // the file system; the archived entry is found in any case.
        EXPECT_EQ(ReadWhole(m, "loose.txt"), "archived copy");

        CArchiveFile updateArchive;
        updateArchive.OpenArchive("update.arc", compressed, true);
        CArchiveManager::SetUpdateArchive(&updateArchive);
        EXPECT_EQ(ReadWhole(m, "shared.txt"), "from update");
        EXPECT_EQ(ReadWhole(m, "ONLY_A.TXT"), "only in a");
        EXPECT_EQ(ReadWhole(m, "LOOSE.TXT"), "plain file");
        CArchiveManager::SetUpdateArchive(nullptr);

        // When no source has the name, the message carries it as given, in lower case.
        EXPECT_EQ(Catch([&] { m.OpenEntry("nowhere.txt"); }),
                  (Thrown{"CString", "ファイルオープンエラー\nnowhere.txt"}));
    }
}

TEST_F(ArchiveTest, OpenEntryUpperCasesAndExistsDoesNot) {
    ArchiveWriter w;
    w.Add("DATA.BIN", "xyz");
    ASSERT_TRUE(w.Save(dir_.File("d.arc")));
    CArchiveManager m(dir_.File("d.arc"), false, true);
    EXPECT_EQ(ReadWhole(m, "data.bin"), "xyz");
    EXPECT_EQ(ReadWhole(m, "Data.Bin"), "xyz");
    // Exists compares names exactly as stored, while OpenEntry upper-cases the name first. So
    // "data.bin" is not found here even though it opens.
    EXPECT_FALSE(m.Exists("data.bin"));
    EXPECT_TRUE(m.Exists("DATA.BIN"));
    EXPECT_FALSE(m.Exists("OTHER.BIN"));
    // A plain file counts for Exists by the file system's rule.
    EXPECT_TRUE(m.Exists(dir_.File("d.arc")));
}

// A hand-made archive pins the byte layout: little-endian table length,
// scrambled names, big-endian sizes and offset.
TEST_F(ArchiveTest, ReadsTheStoredLayout) {
    // "AB": n = 2, byte 0 stored as 'A' - 2, byte 1 as 'B' - 1.
    std::string bytes = Bytes({15, 0, 0, 0,             // T
                               2, 'A' - 2, 'B' - 1,     // name
                               0, 0, 0, 3, 0, 0, 0, 3,  // sizes
                               0, 0, 0, 19});           // offset
    // Traced: the table holds 1 length byte, 2 name bytes, 8 size bytes and 4 offset bytes, 15 in
    // all. The data therefore starts at 4 + 15 = 19, and the file is 19 + 3 = 22 bytes.
    bytes += "hi!";
    ASSERT_EQ(bytes.size(), 22u);
    std::string path = dir_.Write("hand.arc", bytes);
    CArchiveFile a;
    a.OpenArchive(path, false, true);
    ASSERT_TRUE(a.IsOpened());
    ASSERT_EQ(a.EntryCount(), 1u);
    const ARCHIVE_ENTRY* e = a.FindEntry("AB");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->offset, 19u);
    // The lower-case "ab" opens because OpenEntry upper-cases it to the stored "AB".
    ASSERT_TRUE(a.OpenEntry("ab"));
    EXPECT_EQ(ReadWhole(a), "hi!");
    EXPECT_EQ(a.GetArchiveName(), CStringUTF8(path));

    // Every byte value survives the scrambling, names up to 255 bytes.
    std::string allBytes;
    // Bytes 1 to 255 give a 255-byte name. That is the largest a one-byte length can hold.
    for (int i = 0; i < 255; ++i) allBytes.push_back(static_cast<char>(i + 1));
    EXPECT_EQ(ScrambleArchiveName("AB"), Bytes({'A' - 2, 'B' - 1}));
    ArchiveWriter w;
    w.Add(allBytes, "all");
    ASSERT_TRUE(w.Save(dir_.File("all.arc")));
    CArchiveFile b;
    b.OpenArchive(dir_.File("all.arc"), false, true);
    EXPECT_NE(b.FindEntry(allBytes), nullptr);
}

TEST_F(ArchiveTest, EmptyArchiveZeroLengthNameAndZeroSizeEntry) {
    ArchiveWriter empty;
    // An archive with no records at all still opens, and every lookup in it fails without
    // throwing.
    ASSERT_TRUE(empty.Save(dir_.File("empty.arc")));
    CArchiveFile e;
    e.OpenArchive(dir_.File("empty.arc"), true, true);
    EXPECT_TRUE(e.IsOpened());
    EXPECT_EQ(e.EntryCount(), 0u);
    EXPECT_FALSE(e.OpenEntry("ANY"));

    for (bool compressed : {false, true}) {
        ArchiveWriter w(compressed);
        // A nameless entry and a zero-size one sit ahead of AFTER. AFTER must still be read from
        // its own offset.
        w.Add("", "nameless");
        w.Add("EMPTY", "");
        w.Add("AFTER", "still read");
        ASSERT_TRUE(w.Save(dir_.File("odd.arc")));
        CArchiveFile a;
        a.OpenArchive(dir_.File("odd.arc"), compressed, true);
        EXPECT_EQ(a.EntryCount(), 3u);
        ASSERT_TRUE(a.OpenEntry(""));
        EXPECT_EQ(ReadWhole(a), "nameless");
        ASSERT_TRUE(a.OpenEntry("empty"));
        EXPECT_EQ(a.GetSize(), 0u);
        EXPECT_EQ(ReadWhole(a), "");
        ASSERT_TRUE(a.OpenEntry("after"));
        EXPECT_EQ(ReadWhole(a), "still read");
    }
}

TEST_F(ArchiveTest, FirstRecordOfARepeatedNameWins) {
    ArchiveWriter w;
    w.Add("TWICE", "first");
    w.Add("TWICE", "second");
    ASSERT_TRUE(w.Save(dir_.File("t.arc")));
    CArchiveFile a;
    a.OpenArchive(dir_.File("t.arc"), false, true);
    // FindEntry stops at the first matching record, so the second "TWICE" can never be reached.
    ASSERT_TRUE(a.OpenEntry("TWICE"));
    EXPECT_EQ(ReadWhole(a), "first");
}

// The movie reader reads an entry's stored bytes from a duplicated handle,
// starting at Tell; the duplicate must not move the archive's position.
TEST_F(ArchiveTest, EntryReadAtItsOffsetThroughTellAndADuplicatedHandle) {
    for (bool compressed : {false, true}) {
        ArchiveWriter w(compressed);
        w.Add("FIRST", std::string(1000, 'f'));
        w.Add("MOVIE", "the movie's bytes, the movie's bytes");
        ASSERT_TRUE(w.Save(dir_.File("m.arc")));
        const ArchiveWriter::Entry& stored = w.Entries()[1];

        CArchiveManager m(dir_.File("m.arc"), compressed, true);
        m.OpenEntry("MOVIE");
        const uint32_t offset = m.Tell();
        // The offset counts the 4-byte table length, the table, and FIRST's stored bytes. In
        // compressed mode those are the LZSS output, not the 1000 decoded bytes.
        EXPECT_EQ(offset, 4 + w.TableLength() + w.Entries()[0].stored.size());
        plat::FileHandle dup = m.DuplicateHandle();
        ASSERT_NE(dup, plat::kNoHandle);
        EXPECT_EQ(plat::SetFilePointer(dup, 0, plat::kFileCurrent), offset);
        std::string raw(stored.stored.size(), '\0');
        uint32_t got = 0;
        ASSERT_TRUE(plat::ReadFile(dup, raw.data(), static_cast<uint32_t>(raw.size()), &got));
        EXPECT_EQ(got, raw.size());
        EXPECT_EQ(raw, stored.stored);
        EXPECT_EQ(m.Tell(), offset);
        plat::CloseFile(dup);

        // After the duplicate is closed, the manager still reads the entry itself, decoded in
        // compressed mode.
        std::vector<char> buf(m.GetSize());
        m.Read(buf.data());
        EXPECT_EQ(std::string(buf.begin(), buf.end()), "the movie's bytes, the movie's bytes");
        m.CloseEntry();
    }

    // A plain file's handle is duplicated the same way.
    dir_.Write("plain.bin", "0123456789");
    // A full path to a plain file is opened as a loose file, even though the manager was built on
    // m.arc.
    CArchiveManager m(dir_.File("m.arc"), true, true);
    m.OpenEntry(dir_.File("plain.bin"));
    char two[2];
    plat::FileHandle dup = m.DuplicateHandle();
    uint32_t got = 0;
    ASSERT_TRUE(plat::ReadFile(dup, two, 2, &got));
    EXPECT_EQ(std::string(two, 2), "01");
    // Tell stays at 0 because only the duplicate advanced by two bytes.
    EXPECT_EQ(m.Tell(), 0u);
    EXPECT_EQ(m.GetSize(), 10u);
    plat::CloseFile(dup);
}

TEST_F(ArchiveTest, QueriesWithoutAnOpenEntry) {
    ArchiveWriter w;
    w.Add("THERE", "x");
    ASSERT_TRUE(w.Save(dir_.File("q.arc")));
    CArchiveFile a;
    a.OpenArchive(dir_.File("q.arc"), false, true);
    // A failed OpenEntry keeps the upper-cased name, and the calls below use it in their messages.
    EXPECT_FALSE(a.OpenEntry("missing"));
    EXPECT_EQ(Catch([&] { a.GetSize(); }),
              (Thrown{"CString", "ファイルサイズの取得に失敗しました\nMISSING"}));
    EXPECT_EQ(Catch([&] { a.Tell(); }),
              (Thrown{"CString", "ファイルポインタの取得に失敗しました\nMISSING"}));
    EXPECT_EQ(Catch([&] { a.DuplicateHandle(); }),
              (Thrown{"CString", "ファイルハンドルの取得に失敗しました\nMISSING"}));
    char c;
    EXPECT_EQ(Catch([&] { a.ReadEntry(&c); }),
              (Thrown{"CString", "ファイルの読み込みに失敗しました\nMISSING"}));

    // A manager with no entry open does nothing and gives 0.
    CArchiveManager m(dir_.File("q.arc"), false, true);
    // A manager with no entry open answers 0 or kNoHandle rather than throwing, unlike
    // CArchiveFile above.
    EXPECT_EQ(m.GetSize(), 0u);
    EXPECT_EQ(m.Tell(), 0u);
    EXPECT_EQ(m.DuplicateHandle(), plat::kNoHandle);
    m.Read(&c);
}

TEST_F(ArchiveTest, MissingArchiveFile) {
    const std::string missing = dir_.File("missing.arc");
    CArchiveFile a;
    EXPECT_EQ(Catch([&] { a.OpenArchive(missing, false, true); }),
              (Thrown{"CExecException", "ファイルが見つかりません\n" + missing +
                                            "\n指定されたファイルが見つかりません。"}));

    // Without reporting, the archive stays in the list, unopened, and only
    // plain files are found through it; reading does nothing.
    dir_.Write("PLAIN.TXT", "plain");
    ScopedWorkingFolder cwd(dir_.Path());
    // With reporting off, the missing archive is kept in the list, and its message is held for
    // UnopenedArchiveMessage.
    CArchiveManager m(missing, false, false);
    ASSERT_EQ(m.ArchiveNames().size(), 1u);
    EXPECT_EQ(ReadWhole(m, "PLAIN.TXT"), "plain");
    // Names that are not plain files still throw, because the unopened archive adds nothing to the
    // search.
    EXPECT_THROW(m.OpenEntry("OTHER.TXT"), CString);
    EXPECT_EQ(m.UnopenedArchiveMessage(),
              "ファイルが見つかりません\n" + missing + "\n指定されたファイルが見つかりません。");
    // An archive that is there but cannot be opened says why; to a player
    // who reads another language, in theirs.
    std::filesystem::create_directory(dir_.File("folder.arc"));
    // Language 0 gives the English reason text that the next check expects.
    SetPlayerLanguage(0);
    EXPECT_EQ(
        CArchiveManager(dir_.File("folder.arc"), false, false).UnopenedArchiveMessage(),
        "ファイルが見つかりません\n" + dir_.File("folder.arc") +
            "\nThe archive file could not be opened.\nA folder stands where the file should be.");
    SetPlayerLanguage(3);
    CArchiveFile unopened;
    unopened.OpenArchive(missing, false, false);
    EXPECT_FALSE(unopened.IsOpened());
    char c = 'k';
    // An unopened archive's ReadEntry leaves the buffer as it was, so c keeps 'k'.
    unopened.ReadEntry(&c);
    EXPECT_EQ(c, 'k');
}

TEST(ArchiveListTest, SplitsAtEverySemicolon) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    // n semicolons always give n + 1 names. An empty text gives one empty name, and empty parts
    // are kept.
    const Case cases[] = {
        {"", {""}},
        {"a.arc", {"a.arc"}},
        {"a.arc;b.arc", {"a.arc", "b.arc"}},
        {"a.arc;;b.arc", {"a.arc", "", "b.arc"}},
        {";", {"", ""}},
        {"a.arc;", {"a.arc", ""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const CStringUTF8& s : SplitArchiveList(c.text)) got.push_back(s.Str());
        EXPECT_EQ(got, c.names) << '"' << c.text << '"';
    }
}

// Malformed archives end in the thrown message and never read or write out
// of bounds.
TEST_F(ArchiveTest, MalformedArchivesThrowTheirMessages) {
    const std::string path = dir_.File("bad.arc");
    const Thrown tableError{"CExecException", "ファイル情報の読み込みに失敗しました\n" + path};
    const Thrown readError{"CString", "ファイルの読み込みに失敗しました\nE"};

    // Each call rewrites bad.arc, so every case starts from its own bytes.
    auto openArchive = [&](const std::string& bytes, bool compressed) {
        dir_.Write("bad.arc", bytes);
        return Catch([&] {
            CArchiveFile a;
            a.OpenArchive(path, compressed, true);
        });
    };
    // Opens "E" and reads it into a buffer of exactly GetSize bytes.
    auto readEntry = [&](const std::string& bytes, bool compressed) {
        dir_.Write("bad.arc", bytes);
        return Catch([&] {
            CArchiveManager m(path, compressed, true);
            m.OpenEntry("E");
            std::vector<uint8_t> buf(m.GetSize());
            m.Read(buf.data());
        });
    };
    // Builds one compressed entry "E" from raw stored bytes and a declared decoded size. The two
    // need not agree, so the reader's checks can be exercised.
    auto single = [](const std::string& stored, uint32_t decoded) {
        ArchiveWriter w(true);
        w.AddStored("E", stored, decoded);
        return w.Build();
    };

    // Fewer than 4 bytes fail at the header with a CString, before any table is read.
    EXPECT_EQ(openArchive(Bytes({0, 0}), false),
              (Thrown{"CString", "アーカイブのヘッダー情報が読み込めません\n" + path}));
    // A table length of 0 is a valid archive with no records.
    EXPECT_EQ(openArchive(Bytes({0, 0, 0, 0}), false), (Thrown{"nothing", ""}));
    // T = 20 claims a table of 20 bytes, but only 4 bytes follow it in the file.
    EXPECT_EQ(openArchive(Bytes({20, 0, 0, 0, 1, 'A', 0, 0}), false), tableError)
        << "a table length past the file";
    EXPECT_EQ(openArchive(Bytes({0xFF, 0xFF, 0xFF, 0xFF}), false), tableError)
        << "a table length of 4 GB";
    // T = 10 covers the length, name and both sizes (1 + 1 + 8) but leaves no room for the 4-byte
    // offset.
    EXPECT_EQ(openArchive(Bytes({10, 0, 0, 0, 1, 'A', 0, 0, 0, 0, 0, 0, 0, 0}), false), tableError)
        << "a record cut short";
    EXPECT_EQ(openArchive(Bytes({14, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), false),
              tableError)
        << "a name running past the table";

    ArchiveWriter full;
    // Exactly kMaxEntries empty records still open. The first record past that limit makes the
    // table fail.
    for (size_t i = 0; i < CArchiveFile::kMaxEntries; ++i) full.AddStored("", "", 0);
    EXPECT_EQ(openArchive(full.Build(), false), (Thrown{"nothing", ""}));
    full.AddStored("", "", 0);
    EXPECT_EQ(openArchive(full.Build(), false), tableError) << "more than 30000 records";

    // A literal, then a reference of which one byte is stored.
    EXPECT_EQ(readEntry(single(Bytes({0x01, 'A', 0xEE}), 4), true), readError)
        << "compressed data ending inside a reference";
    EXPECT_EQ(readEntry(single(LzssEncode("abcdefgh"), 5), true), readError)
        << "compressed data past the decoded size";
    EXPECT_EQ(readEntry(single(LzssEncode("abc"), 5), true), readError)
        << "compressed data short of the decoded size";
    EXPECT_EQ(readEntry(single("", 0), true), (Thrown{"nothing", ""})) << "an empty entry";
    EXPECT_EQ(readEntry(single(LzssEncode("abc"), 3), true), (Thrown{"nothing", ""}));

    // Entries the file cannot back are refused with the table, before any
    // reader sizes a buffer from them.
    EXPECT_EQ(readEntry(single("", 5), true), tableError) << "a zero-size compressed entry";
    for (bool compressed : {false, true}) {
        ArchiveWriter w(compressed);
        w.Add("E", "twelve bytes");
        std::string bytes = w.Build();
        // Dropping the last 3 bytes leaves the entry's data running past the end of the file.
        bytes.resize(bytes.size() - 3);
        EXPECT_EQ(readEntry(bytes, compressed), tableError) << "data cut short";
    }
    std::string huge = single(LzssEncode("abc"), 3);
    // Index 6 follows the 4-byte length, the name length and 'E', so it is the high byte of the
    // big-endian stored size.
    huge[4 + 2] = '\x7F';  // stored size 0x7F000004
    EXPECT_EQ(readEntry(huge, true), tableError) << "a stored size past the end of the file";
    // 18 bytes: a stored entry of 0x90000000 bytes at offset 0.
    const std::string stored = Bytes({14, 0, 0, 0, 1, 'D', 0x90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(openArchive(stored, false), tableError) << "a stored size of 2.4 GB";
    std::string offset = single("abc", 3);
    // Index 14 skips the two 4-byte sizes and lands on the high byte of the offset.
    offset[4 + 2 + 8] = '\x10';  // offset 0x10000000 + the real one
    EXPECT_EQ(openArchive(offset, true), tableError) << "an offset past the end of the file";
    // Each stored byte stands for at most 9 decoded ones (18-byte references).
    const std::string refs(1, '\0');  // a flag byte of eight references
    // One flag byte of 0 means eight references of 2 bytes each, 17 stored bytes in all. The
    // largest size allowed is therefore 17 × 9 = 153, while the actual decoded size is 8 × 18 =
    // 144.
    std::string eight = refs + std::string(16, '\x0F');
    EXPECT_EQ(readEntry(single(eight, 144), true), (Thrown{"nothing", ""}));
    EXPECT_EQ(openArchive(single(eight, 17 * 9), true), (Thrown{"nothing", ""}))
        << "the largest size the stored bytes allow";
    EXPECT_EQ(openArchive(single(eight, 17 * 9 + 1), true), tableError)
        << "a decoded size beyond what the stored bytes can give";
    EXPECT_EQ(openArchive(single("abc", 0xFFFFFFFFu), true), tableError)
        << "a decoded size of 4 GB";
    // Archives opened as stored ignore the decoded size, so even 0xFFFFFFFF passes.
    EXPECT_EQ(openArchive(single("abc", 0xFFFFFFFFu), false), (Thrown{"nothing", ""}))
        << "stored archives do not use the decoded size";
}

// Readers on different threads decode compressed entries at the same time.
TEST_F(ArchiveTest, ThreadedReadersDecodeAtOnce) {
    std::string big;
    // Builds about 200000 bytes of text, so the decoding takes long enough to overlap with the
    // other thread.
    for (int i = 0; big.size() < 200000; ++i) big += "line " + std::to_string(i % 97) + ";";
    ArchiveWriter w(true);
    w.Add("BIG", big);
    w.Add("SMALL", "small");
    ASSERT_TRUE(w.Save(dir_.File("c.arc")));
    auto reader = [&](const char* name, const std::string& expected, bool* ok) {
        // Each thread builds its own manager, so only the archive file on disk is shared between
        // them.
        CArchiveManager m(dir_.File("c.arc"), true, true);
        *ok = true;
        // Twenty reads per thread make it likely that the two threads decode at the same time.
        for (int i = 0; i < 20; ++i) *ok = *ok && ReadWhole(m, name) == expected;
    };
    bool ok1 = false, ok2 = false;
    std::thread t1(reader, "BIG", big, &ok1);
    std::thread t2(reader, "SMALL", std::string("small"), &ok2);
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}
