// The extended library's language-table texts: the table chosen by name,
// texts laid out through the screen manager's language table, the name and
// ids recorded in the latest recorded backlog entry, and the system flags
// that hold each of them back.
#include <gtest/gtest.h>

#include "core/broken_file_text.h"
#include "library_fixture.h"
#include "platform/file.h"
#include "script/lib/library_registry.h"
#include "script/log_buffer.h"
#include "tests/tools/file_failures.h"

namespace {

class Language : public IScriptLanguageText {
public:
    void SelectTable(const CStringUTF8& name) override { calls.push_back("select " + name.Str()); }
    void LayoutMessage(int32_t id) override { calls.push_back("layout " + std::to_string(id)); }
    CStringUTF8 GetText(int32_t) override { return CStringUTF8(); }
    std::vector<std::string> calls;
};

class Window : public IScriptMessageWindow {
public:
    void ApplyWindowColor() override { calls.push_back("color"); }
    void RefreshWindow() override { calls.push_back("refresh"); }
    void Show() override { calls.push_back("show"); }
    void Hide() override { calls.push_back("hide"); }
    SCRIPT_VALUE RunModal(int32_t, int32_t) override { return SCRIPT_VALUE(); }
    void ClearText() override { calls.push_back("clear"); }
    void HideNow() override { calls.push_back("hide now"); }
    std::vector<std::string> calls;
};

class ExtendedDocument : public LibraryDocument {
public:
    IScriptLanguageText* LanguageText() override { return withLanguage ? &language : nullptr; }
    IScriptMessageWindow* MessageWindow() override { return withWindow ? &window : nullptr; }
    bool RunConfirmation(int32_t number, int32_t depth) override {
        dialogs.push_back(std::to_string(number) + " at " + std::to_string(depth));
        return dialogMade;
    }
    // Records general value 54 as each auto save sees it.
    bool AutoSave() override {
        autoSaves.push_back(variables.values[54].integer);
        return true;
    }
    std::vector<int32_t> autoSaves;
    Language language;
    bool withLanguage = true;
    Window window;
    bool withWindow = true;
    std::vector<std::string> dialogs;
    bool dialogMade = true;
};

class ExtendedLibrary : public ::testing::Test {
protected:
    ExtendedLibrary() {
        RegisterScriptLibraries(doc);
        // Three entries, the first two recorded: the second is the latest.
        doc.Manager().log.Append(3);
        doc.Manager().log.entries[0]->replay = {1, 0};
        doc.Manager().log.entries[1]->replay = {2, 0};
    }
    LOG_ENTRY& Latest() { return *doc.Manager().log.entries[1]; }
    void Flags(uint32_t flags) {
        doc.variables.systemValues[kSysFlags] = SCRIPT_VALUE(int32_t(flags));
    }

    ExtendedDocument doc;
};

TEST_F(ExtendedLibrary, TextsComeFromTheNamedTableAndAreRecorded) {
    doc.RunSource("push \"page\"\npush 2\npush 6\nlib 29\n" + Call(29, 6, {0, 12}) +
                  Call(29, 6, {1, 40}) + "end\n");
    EXPECT_EQ(doc.language.calls,
              (std::vector<std::string>{"select page", "select page", "layout 12"}));
    EXPECT_EQ(doc.Manager().languageTable, "page");
    EXPECT_EQ(Latest().languageTable, "page");
    EXPECT_EQ(Latest().nameMessageId, 40);
    EXPECT_TRUE(doc.Stack().empty());
    EXPECT_TRUE(doc.errors.empty());
}

TEST_F(ExtendedLibrary, TheSystemFlagsHoldTheTextsAndTheRecordsBack) {
    struct Case {
        uint32_t flags;
        bool laidOut, named, idSet;
    } cases[] = {
        // Measured, the text is laid out (the layout counts it) and not
        // recorded; measured by lines, the name's id still goes in.
        {0x80000000u, true, false, false},
        {0x20000000u, true, false, true},
        {0x400, true, false, false},  // backlog mode: shown, not recorded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        doc.language.calls.clear();
        Latest().languageTable = CStringUTF8();
        Latest().nameMessageId = -1;
        doc.Manager().languageTable = "page";
        Flags(c.flags);
        doc.RunSource(Call(29, 6, {0, 12}) + Call(29, 6, {1, 40}) + "end\n");
        EXPECT_EQ(!doc.language.calls.empty(), c.laidOut);
        EXPECT_EQ(Latest().languageTable == "page", c.named);
        EXPECT_EQ(Latest().nameMessageId == 40, c.idSet);
        EXPECT_TRUE(doc.Stack().empty());
    }
}

TEST_F(ExtendedLibrary, WithoutALanguageTableItReportsAndOtherFunctionsDoNothing) {
    doc.withLanguage = false;
    doc.RunSource(Call(29, 6, {0, 12}) + "end\n");
    EXPECT_EQ(doc.ErrorsWith("The language table is not available"), 1u);
    // Numbers the library does not list take nothing more and say nothing.
    doc.errors.clear();
    doc.RunSource("push 7\npush 99\nlib 29\npush 3\nlib 29\npush -2\nlib 29\nend\n");
    EXPECT_TRUE(doc.errors.empty());
    ASSERT_EQ(doc.Stack().size(), 1u);
    EXPECT_EQ(doc.Stack()[0].integer, 7);
}

TEST_F(ExtendedLibrary, FileNameSpeakerMessageWindowAndDialogs) {
    // As the log fills: its cursor moves before the first message is
    // written, so the first entry stays empty until the log turns round.
    doc.Manager().log.entries[0]->replay.clear();
    doc.RunSource("push \"bg/title.png\"\npush 5\nlib 29\n" +
                  std::string("push \"真琴\"\npush 7\nlib 29\n") + Call(29, 10, {10}) +
                  Call(29, 10, {11}) + Call(29, 10, {14}) + Call(29, 10, {12}) + Call(29, 23, {2}) +
                  "end\n");
    // Without settings the language is English: its suffix, no folder.
    ASSERT_EQ(doc.Stack().size(), 1u);
    EXPECT_EQ(doc.Stack()[0].text.Str(), "title_en.png");
    // The pushed name is UTF-8 already and is kept as it came.
    EXPECT_EQ(Latest().name.Str(), "真琴");
    EXPECT_EQ(doc.window.calls, (std::vector<std::string>{"clear", "hide", "hide now"}));
    EXPECT_EQ(doc.dialogs, (std::vector<std::string>{"11 at 200"}));
    EXPECT_TRUE(doc.errors.empty());
}

TEST_F(ExtendedLibrary, SpeakerNameHeldBackAndMissingObjectsReported) {
    for (uint32_t flags : {0x80000000u, 0x400u}) {
        SCOPED_TRACE(flags);
        Flags(flags);
        doc.RunSource("push \"name\"\npush 7\nlib 29\nend\n");
        EXPECT_TRUE(Latest().name.IsEmpty());
    }
    Flags(0);
    doc.withWindow = false;
    doc.dialogMade = false;
    doc.RunSource(Call(29, 10, {14}) + Call(29, 23, {0}) + Call(29, 23, {2147483647}) + "end\n");
    EXPECT_EQ(doc.ErrorsWith("The message window is not available"), 1u);
    EXPECT_EQ(doc.ErrorsWith("could not be made"), 2u);
    // The number past the last dialog is never asked for.
    EXPECT_EQ(doc.dialogs, (std::vector<std::string>{"9 at 200"}));
    EXPECT_TRUE(doc.Stack().empty());
}

}  // namespace

TEST_F(ExtendedLibrary, AutoSavesRunUnlessGeneralValue54SkipsOne) {
    doc.variables.values.assign(100, SCRIPT_VALUE(0));
    doc.variables.values[54] = SCRIPT_VALUE(1);
    doc.RunSource(Call(29, 14) + Call(29, 14) + "end\n");
    // The first was skipped; the second ran with the value set, then cleared.
    EXPECT_EQ(doc.autoSaves, (std::vector<int32_t>{1}));
    EXPECT_EQ(doc.variables.values[54].integer, 0);
    EXPECT_TRUE(doc.Stack().empty());
}

TEST_F(ExtendedLibrary, BlankThumbnailsAreZeroBytesOfTheSizeAndBadSizesAreRefused) {
    doc.variables.values.assign(100, SCRIPT_VALUE(0));
    doc.dir.Write("thm007", "old picture");
    doc.RunSource(Call(29, -1, {7, 4, 2}) + "end\n");
    EXPECT_EQ(doc.dir.Read("thm007"), std::string(32, '\0'));

    // The second set of saves has its own name.
    doc.variables.values[80] = SCRIPT_VALUE(1);
    doc.RunSource(Call(29, -1, {8, 1, 1}) + "end\n");
    EXPECT_EQ(doc.dir.Read("SP_thm008"), std::string(4, '\0'));

    for (auto args : {std::vector<int64_t>{9, -1, 2}, {9, 2, -1}, {9, 1 << 20, 1 << 20}}) {
        doc.errors.clear();
        doc.RunSource(Call(29, -1, {args[0], args[1], args[2]}) + "end\n");
        EXPECT_EQ(doc.ErrorsWith("blank thumbnail"), 1u);
        EXPECT_FALSE(plat::PathExists(doc.dir.File("SP_thm009")));
    }
    EXPECT_TRUE(doc.Stack().empty());
}

// A blank thumbnail that cannot be written (a full disk) is told as the
// save library's writes are: in a plain box, not as a script error, naming
// the file as the player finds it beside the game, what failed in the
// player's language and the system's reason; once until it is written
// again, and then again at the next failure.
TEST(BlankThumbnail, AWriteThatFailsIsToldInThePlayersLanguageWithWhy) {
    const struct {
        int32_t language;
        std::string box;
    } languages[] = {
        {3, "Save/thm001 が作成出来ません。\nディスクに十分な空き領域がありません。"},
        {0,
         "Save/thm001 が作成出来ません。\nThe file could not be created.\n"
         "There is not enough space on the disk."},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        SetPlayerLanguage(l.language);
        LibraryDocument doc;
        RegisterScriptLibraries(doc);
        doc.variables.values.assign(100, SCRIPT_VALUE(0));
        doc.saveFolder = doc.dir.File("Save/");
        ASSERT_TRUE(plat::CreateDirectory(doc.saveFolder.Str()));
        doc.dir.Write("Save/thm001", "old picture");
        const std::string blank = Call(29, -1, {1, 2, 2});
        {
            FailingWrites full(FailingPath(doc.dir.File("Save/thm001"), plat::kErrorDiskFull));
            doc.RunSource(blank + blank + "end\n");
            EXPECT_EQ(doc.boxes, std::vector<std::string>{l.box});
            EXPECT_EQ(doc.dir.Read("Save/thm001"), "old picture");
            // Written, then refused again: told again.
            SetWriteFailureForTesting(nullptr);
            doc.RunSource(blank + "end\n", "b.mes");
            EXPECT_EQ(doc.dir.Read("Save/thm001"), std::string(16, '\0'));
            SetWriteFailureForTesting(
                FailingPath(doc.dir.File("Save/thm001"), plat::kErrorDiskFull));
            doc.RunSource(blank + "end\n", "c.mes");
        }
        EXPECT_EQ(doc.boxes, (std::vector<std::string>{l.box, l.box}));
        EXPECT_TRUE(doc.errors.empty());
    }
    SetPlayerLanguage(3);
}
