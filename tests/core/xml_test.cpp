/*
 * Tests CXMLDocument end to end. It covers parsing bytes, with each error's message and line
 * number; exact path lookups; the bytes Serialize produces; setters that build missing elements;
 * saving to disk; and reads, writes and saves running at once on several threads. The Parsed
 * helper loads bytes into a document whose file name is never opened, so most cases need no files,
 * while the TempDir tests go through Load and Save. The threaded tests hold one thread at a chosen
 * point through a testing hook and a Gate. Each test resets its hook to nullptr before its
 * assertions, so no hook outlives it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>

#include "core/xml.h"
#include "platform/file.h"
#include "tests/tools/temp_dir.h"

namespace {

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
// The UTF-8 byte-order mark, expected as the first three bytes of every serialized document here.
const std::string kBom = "\xEF\xBB\xBF";

// Returns the document whatever the load gave. The result, 1 for loaded and 0 for failed in these
// cases, goes to *ok only when a pointer is passed.
std::unique_ptr<CXMLDocument> Parsed(const std::string& bytes, int* ok = nullptr) {
    auto doc = std::make_unique<CXMLDocument>(CStringUTF8("unused.xml"));
    int r = doc->LoadFromBytes(bytes);
    if (ok != nullptr) *ok = r;
    return doc;
}

}  // namespace

TEST(XmlDocumentTest, ParseTable) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::pair<const char*, const char*>> values;  // path -> value
        // When set, the load must fail with this message at this line; line is checked only then.
        const char* error;                                        // null: loads
        uint32_t line;
    };
    // Element paths are at most 512 bytes: "/" and a name of 511.
    const std::string name511(511, 'n'), name512(512, 'n');
    // tooLong is the expected message for a 512-byte name, one byte past the limit.
    const std::string path511 = "/" + name511, tooLong = name512 + " の階層が深すぎます";
    // 20000 nested <a> elements, which must be refused with a depth error.
    std::string deep;
    for (int i = 0; i < 20000; ++i) deep += "<a>";
    for (int i = 0; i < 20000; ++i) deep += "</a>";
    const Case cases[] = {
        {"blank line before the header",
         "\n" + kHead + "<a>1</a>\n",
         {},
         "XML ヘッダーが存在しません。",
         1},
        {"tab before the header", "\t" + kHead, {}, "XML ヘッダーが存在しません。", 1},
        {"not xml", "<?xsl version=\"1.0\"?>\n", {}, "XML ヘッダーが存在しません。", 1},
        {"loose header",
         "<? xml version = '1.1'  encoding= 'Shift_JIS' ?>\n<a>1</a>\n",
         {{"/a", "1"}},
         nullptr,
         0},
        {"standalone",
         "<?xml version=\"1.0\" standalone=\"yes\"?>\n",
         {},
         "XML ヘッダーに不正な文字列が存在します。",
         1},
        {"version without =",
         "<?xml version \"1.0\"?>\n",
         {},
         "XML バージョン定義に不正な文字列が存在します。",
         1},
        {"version unquoted",
         "<?xml version=1.0?>\n",
         {},
         "XML バージョン定義に不正な文字列が存在します。",
         1},
        {"encoding unquoted",
         "<?xml encoding=UTF-8?>\n",
         {},
         "XML エンコード定義に不正な文字列が存在します。",
         1},
        {"header never ends",
         "<?xml version=\"1.0\" ?",
         {},
         "XML ヘッダーの終端子が存在しません。",
         1},
        {"header line runs on",
         "<?xml version=\"1.0\"\n<a>1</a>",
         {},
         "XML ヘッダーに不正な文字列が存在します。",
         1},
        {"attribute in a tag",
         kHead + "<a x=\"1\">v</a>\n",
         {},
         "a x=\"1\" の終端子が見つかりません",
         2},
        {"text across lines", kHead + "<a>1\n\t\t2</a>\n", {{"/a", "12"}}, nullptr, 0},
        {"spaces kept", kHead + "<a> 1 </a>\n", {{"/a", " 1 "}}, nullptr, 0},
        {"tab eats the spaces after it", kHead + "<a>\t  x y</a>\n", {{"/a", "x y"}}, nullptr, 0},
        {"entities decoded",
         kHead + "<a>&amp;&lt;b&gt;&quot;</a>\n",
         {{"/a", "&<b>&quot;"}},
         nullptr,
         0},
        {"text around a child",
         kHead + "<a>x<b>1</b>y</a>\n",
         {{"/a", "xy"}, {"/a/b", "1"}},
         nullptr,
         0},
        {"element never closed", kHead + "<a>\n<b>1</b>\n", {}, "a の終端子が見つかりません", 4},
        {"wrong end tag", kHead + "<a>\n<b>1</c>\n</a>\n", {}, "b の終端子が見つかりません", 3},
        {"comment never closed",
         kHead + "<a>1</a>\n<!-- x\n y\n",
         {},
         "コメントの終端子が見つかりません",
         3},
        {"nested comment never closed",
         kHead + "<!-- a\n<!-- b\n",
         {},
         "コメントの終端子が見つかりません",
         3},
        {"carriage returns",
         "<?xml version=\"1.0\"?>\r\n<C>\r\n\t<D>5</D>\r\n</C>\r\n",
         {{"/C/D", "5"}},
         nullptr,
         0},
        {"CP932 without a BOM", kHead + "<a>\x82\xA0</a>\n", {{"/a", "あ"}}, nullptr, 0},
        {"UTF-8 BOM", kBom + kHead + "<a>あ</a>\n", {{"/a", "あ"}}, nullptr, 0},
        {"stops at a zero byte",
         kHead + "<a>1</a>\n" + std::string(1, '\0') + "<b>2</b>",
         {{"/a", "1"}},
         nullptr,
         0},
        {"twins", kHead + "<a><b>1</b><b>2</b></a>\n", {{"/a/b", "1"}}, nullptr, 0},
        {"path at its limit",
         kHead + "<" + name511 + ">1</" + name511 + ">\n",
         {{path511.c_str(), "1"}},
         nullptr,
         0},
        {"path past its limit",
         kHead + "<" + name512 + ">1</" + name512 + ">\n",
         {},
         tooLong.c_str(),
         2},
        {"nested 20000 deep", kHead + deep, {}, "a の階層が深すぎます", 2},
        {"header eats the next character",
         "<?xml version=\"1.0\"?><a>1</a>",
         {{"/a", "-"}},
         nullptr,
         0},
    };
    // SCOPED_TRACE tags each failure with the case's what text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int ok = -1;
        auto doc = Parsed(c.bytes, &ok);
        if (c.error != nullptr) {
            // A failed load returns 0 and keeps one error's message and line.
            EXPECT_EQ(ok, 0);
            EXPECT_EQ(doc->GetLastError().message.Str(), c.error);
            EXPECT_EQ(doc->GetLastError().line, c.line);
            // A failed load leaves an empty document.
            EXPECT_EQ(doc->GetInt("/a", 7), 7);
            std::string saved = doc->Serialize();
            EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 1);  // the header alone
        } else {
            // A good load returns 1. Lookups use "-" as the default, so an expected "-" means the
            // path was not found.
            EXPECT_EQ(ok, 1);
            for (auto& [path, value] : c.values)
                EXPECT_EQ(doc->GetString(path, "-").Str(), value) << path;
        }
    }
}

// The UTF-16 file is built by hand: the FF FE mark, then each unit low byte first. GetEncoding
// then reports the declared "UTF-16".
TEST(XmlDocumentTest, Utf16Files) {
    std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<a>あい</a>\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t u : text) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    auto doc = Parsed(bytes);
    EXPECT_EQ(doc->GetString("/a", "").Str(), "あい");
    EXPECT_EQ(doc->GetEncoding().Str(), "UTF-16");
    // An odd trailing byte is read as a unit of its own, never past the end.
    int ok = -1;
    Parsed(bytes + "x", &ok);
    EXPECT_EQ(ok, 1);
}

// A path must start with "/", match case exactly and have no trailing slash; otherwise the default
// comes back. A value that is not a number gives 0.
TEST(XmlDocumentTest, LookupsAreExact) {
    auto doc = Parsed(kHead +
                      "<Config>\n\t<Sound>\n\t\t<Enable>1</Enable>\n\t\t<Name>abc</Name>\n\t</"
                      "Sound>\n</Config>\n");
    EXPECT_EQ(doc->GetInt("/Config/Sound/Enable", 9), 1);
    EXPECT_EQ(doc->GetInt("Config/Sound/Enable", 9), 9);
    EXPECT_EQ(doc->GetInt("/config/sound/enable", 9), 9);
    EXPECT_EQ(doc->GetInt("/Config/Sound/Enable/", 9), 9);
    EXPECT_EQ(doc->GetInt("/Config/Sound/Name", 9), 0);  // not a number: 0, not the default
    EXPECT_EQ(doc->GetString(CStringUTF8("/Config/Sound/Nope"), CStringUTF8("d")).Str(), "d");
}

// In every case here Serialize writes the BOM, then a header with double quotes that declares
// UTF-8 whatever was declared before, then tab indentation by depth and line feeds only. Comments
// stay where they were.
TEST(XmlDocumentTest, SavedBytes) {
    struct Case {
        const char* what;
        std::string in;
        std::string out;  // after the BOM
    };
    // Nested comments, empty elements and an element opened and closed on separate lines must all
    // come back byte for byte.
    const std::string canonical =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
        "<!-- settings -->\n"
        "<Config>\n"
        "\t<Sound>\n"
        "\t\t<Enable>1</Enable>\n"
        "<!-- the volume <!-- in percent --> -->\n"
        "\t\t<Volume>75</Volume>\n"
        "\t\t<Empty></Empty>\n"
        "\t\t<Open>\n"
        "\t\t</Open>\n"
        "\t</Sound>\n"
        "\t<Name>a b</Name>\n"
        "</Config>\n";
    const Case cases[] = {
        {"canonical file comes back unchanged", canonical, canonical},
        {"indentation rebuilt, line feeds only",
         "<?xml version='1.0' encoding='UTF-8'?>\r\n<Config>\r\n  <Sound>\r\n    "
         "<Enable>1</Enable>\r\n"
         "  </Sound>\r\n</Config>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" "
         "?>\n<Config>\n\t<Sound>\n\t\t<Enable>1</Enable>\n"
         "\t</Sound>\n</Config>"},
        {"no encoding", "<?xml version=\"1.0\"?>\n<a>1</a>\n",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<a>1</a>\n"},
        {"another encoding declared", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<a>1</a>\n",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<a>1</a>\n"},
        {"text around a child is not written", kHead + "<a>x<b>1</b>y</a>\n",
         kHead + "<a>\t<b>1</b></a>\n"},
        {"twins saved as they were", kHead + "<a><b>1</b><b>2</b></a>\n",
         kHead + "<a>\t<b>1</b>\t<b>2</b></a>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = Parsed(c.in);
        EXPECT_EQ(doc->Serialize(), kBom + c.out);
    }
}

// SetString builds the missing New and Key under Config, after the existing A, indented like the
// rest, and the value then reads back.
TEST(XmlDocumentTest, NewKeyIsWrittenInPlace) {
    auto doc = Parsed(kHead + "<Config>\n\t<A>1</A>\n</Config>\n");
    doc->SetString("/Config/New/Key", CStringUTF8("5"));
    EXPECT_EQ(
        doc->Serialize(),
        kBom + kHead + "<Config>\n\t<A>1</A>\n\t<New>\n\t\t<Key>5</Key>\n\t</New>\n</Config>\n");
    EXPECT_EQ(doc->GetInt("/Config/New/Key", 0), 5);
    // A path a load would refuse is not made.
    const std::string deep = "/Config/" + std::string(600, 'd');
    doc->SetString(deep.c_str(), CStringUTF8("6"));
    EXPECT_EQ(doc->GetInt(deep.c_str(), 0), 0);
    EXPECT_EQ(doc->Serialize().find("ddd"), std::string::npos);

    // A document that never loaded makes its root on the first setter.
    CXMLDocument fresh(CStringUTF8("none.xml"));
    EXPECT_EQ(fresh.GetInt("/R18", 3), 3);
    SetXmlValue(fresh, "/Config/Voice/Loop", -12);
    EXPECT_EQ(fresh.Serialize(),
              kBom +
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                  "<Config>\n\t<Voice>\n\t\t<Loop>-12</Loop>\n\t</Voice>\n</Config>\n");
}

// With two b elements under a, the setter changes only the first, the same one a lookup would
// read.
TEST(XmlDocumentTest, TwinsSetterReachesTheFirst) {
    auto doc = Parsed(kHead + "<a><b>1</b><b>2</b></a>\n");
    doc->SetString("/a/b", CStringUTF8("9"));
    EXPECT_EQ(doc->Serialize(), kBom + kHead + "<a>\t<b>9</b>\t<b>2</b></a>\n");
}

// Saving escapes <, > and & every time, so the "&amp;" typed in the value is written as
// "&amp;amp;" and reads back exactly as typed.
TEST(XmlDocumentTest, MarkupInValuesSurvivesSaveAndLoad) {
    TempDir dir;
    CXMLDocument doc(CStringUTF8(dir.File("a.xml")));
    const char* value = "x<y & z>w &amp; </Config>";
    doc.SetString("/Config/Text", CStringUTF8(value));
    doc.SetString("/Config/Plain", CStringUTF8("1"));
    ASSERT_TRUE(doc.Save());
    EXPECT_NE(dir.Read("a.xml").find("x&lt;y &amp; z&gt;w &amp;amp; &lt;/Config&gt;"),
              std::string::npos);
    CXMLDocument again(CStringUTF8(dir.File("a.xml")));
    ASSERT_EQ(again.Load(), 1);
    EXPECT_EQ(again.GetString("/Config/Text", "").Str(), value);
    EXPECT_EQ(again.GetInt("/Config/Plain", 0), 1);
}

// Load of a missing file returns 0, but the document still takes values. Save creates the missing
// Save folder and leaves no ".tmp" file beside the result.
TEST(XmlDocumentTest, SaveMakesTheFolderAndReportsFailure) {
    TempDir dir;
    CXMLDocument doc(CStringUTF8(dir.File("Save/config.xml")));
    EXPECT_EQ(doc.Load(), 0);  // missing file
    SetXmlValue(doc, "/Config/A", 1);
    ASSERT_TRUE(doc.Save());
    EXPECT_EQ(dir.Read("Save/config.xml"), kBom +
                                               "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                                               "<Config>\n\t<A>1</A>\n</Config>\n");
    EXPECT_FALSE(plat::PathExists(dir.File("Save/config.xml.tmp")));

    // The folder is a file: nothing can be written, and the caller hears it.
    dir.Write("Blocked", "x");
    CXMLDocument blocked(CStringUTF8(dir.File("Blocked/config.xml")));
    SetXmlValue(blocked, "/Config/A", 1);
    EXPECT_FALSE(blocked.Save());
}

// One thread adds 300 keys in 10 groups while the main thread reads and serializes. Each read must
// see Base, a key either absent or whole, and bytes that start with the BOM.
TEST(XmlDocumentTest, ThreadedReaderAndWriterOnOneDocument) {
    auto doc = Parsed(kHead + "<Config>\n\t<Base>7</Base>\n</Config>\n");
    const int n = 300;
    std::thread writer([&] {
        for (int i = 0; i < n; ++i) {
            char key[64];
            // For example, i = 295 gives "/Config/Group05/Key295", because 295 % 10 is 5.
            std::snprintf(key, sizeof key, "/Config/Group%02d/Key%03d", i % 10, i);
            SetXmlValue(*doc, key, i);
        }
    });
    for (int round = 0; round < 200; ++round) {
        EXPECT_EQ(doc->GetInt("/Config/Base", 0), 7);
        // A key is either absent or complete with its value.
        int v = doc->GetInt("/Config/Group05/Key295", -1);
        EXPECT_TRUE(v == -1 || v == 295);
        std::string bytes = doc->Serialize();
        EXPECT_EQ(bytes.compare(0, 3, kBom), 0);
    }
    writer.join();
    for (int i = 0; i < n; ++i) {
        char key[64];
        std::snprintf(key, sizeof key, "/Config/Group%02d/Key%03d", i % 10, i);
        EXPECT_EQ(doc->GetInt(key, -1), i);
    }
    // The tree written while the writer ran reads back whole.
    auto again = Parsed(doc->Serialize());
    EXPECT_EQ(again->GetInt("/Config/Group09/Key299", -1), 299);
}

namespace {

// Holds the thread that calls Enter until Release; Entered waits (boundedly)
// for that thread to arrive.
class Gate {
public:
    // Signals arrival, then blocks until Release. It may run once only, because a second set_value
    // on the same promise throws std::future_error.
    void Enter() {
        entered_.set_value();
        released_.wait();
    }
    // Returns false after 60 s, so a thread that never arrives fails the test rather than hanging
    // it.
    bool Entered() {
        return entered_future_.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    }
    void Release() { release_.set_value(); }

private:
    std::promise<void> entered_;
    // Declared after entered_, so get_future runs on a promise that is already constructed.
    std::future<void> entered_future_ = entered_.get_future();
    std::promise<void> release_;
    // A shared_future, so more than one thread could wait on the single Release.
    std::shared_future<void> released_ = release_.get_future().share();
};

}  // namespace

// The compose thread and the movie read settings at every page left, while
// the settings file is written: a slow disk must not hold them.
TEST(XmlDocumentTest, ThreadedReaderIsNotHeldWhileTheFileIsWritten) {
    TempDir dir;
    // Never loaded: the setter below gives the document its root.
    CXMLDocument doc(CStringUTF8(dir.File("Save/config.xml")));
    SetXmlValue(doc, "/Config/DisplayEffect/Speed", 1);
    Gate write;
    // The hook holds the saving thread inside it until Release. The test still expects Save to
    // report success afterwards.
    SetWriteFailureForTesting([&](const std::string&) {
        write.Enter();
        return 0u;
    });
    bool saved = false;
    std::thread saver([&] { saved = doc.Save(); });
    ASSERT_TRUE(write.Entered());

    std::promise<int> read;
    std::future<int> readValue = read.get_future();
    // The reader both sets and reads while the saver is held, so neither call may wait for the
    // write to finish.
    std::thread reader([&] {
        SetXmlValue(doc, "/Config/Master/Volume", 40);
        read.set_value(doc.GetInt("/Config/DisplayEffect/Speed", -1));
    });
    // The timeout is recorded rather than asserted before Release, so the threads are always
    // released and joined even when the read was held.
    const bool readInTime =
        readValue.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    write.Release();
    saver.join();
    reader.join();
    SetWriteFailureForTesting(nullptr);

    ASSERT_TRUE(readInTime);
    EXPECT_EQ(readValue.get(), 1);
    EXPECT_TRUE(saved);
    // The file holds the bytes taken when the save began.
    CXMLDocument again(CStringUTF8(dir.File("Save/config.xml")));
    ASSERT_EQ(again.Load(), 1);
    EXPECT_EQ(again.GetInt("/Config/DisplayEffect/Speed", -1), 1);
    // Volume was set after the save took its bytes, so the file does not have it: -1.
    EXPECT_EQ(again.GetInt("/Config/Master/Volume", -1), -1);
}

// Two threads save at once: whichever writes last, the file ends with the
// bytes taken last.
TEST(XmlDocumentTest, ThreadedSavesLandInTheOrderTheirBytesWereTaken) {
    TempDir dir;
    CXMLDocument doc(CStringUTF8(dir.File("config.xml")));
    SetXmlValue(doc, "/Config/Master/Volume", 10);
    Gate first;
    std::atomic<int> calls{0};
    // Runs after each save takes its bytes. Only the first caller stops at the gate.
    SetSaveBytesTakenForTesting([&](const CStringUTF8&) {
        if (calls.fetch_add(1) == 0) first.Enter();
    });
    bool earlierSaved = false;
    std::thread earlier([&] { earlierSaved = doc.Save(); });
    ASSERT_TRUE(first.Entered());  // its bytes (10) are taken, not yet written

    // The later save takes bytes with 20 and finishes while the earlier one, holding 10, waits.
    // After release, the earlier write must not leave 10 in the file.
    SetXmlValue(doc, "/Config/Master/Volume", 20);
    const bool laterSaved = doc.Save();
    first.Release();
    earlier.join();
    SetSaveBytesTakenForTesting(nullptr);

    EXPECT_TRUE(laterSaved);
    EXPECT_TRUE(earlierSaved);
    CXMLDocument again(CStringUTF8(dir.File("config.xml")));
    ASSERT_EQ(again.Load(), 1);
    EXPECT_EQ(again.GetInt("/Config/Master/Volume", -1), 20);
}
