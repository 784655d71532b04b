#include <gtest/gtest.h>

#include <algorithm>

#include "library_fixture.h"
#include "script/lib/func_backlog.h"

namespace {

constexpr int kBackLog = 22;

TEST(LogBuffer, AdvanceKeepsAFixedNumberOfEntriesAndTheFlags) {
    LibraryDocument doc;
    CLogBuffer& log = doc.Manager().log;
    EXPECT_FALSE(log.Advance(doc.variables, doc.scriptState, doc.runningScripts));
    log.Append(3);
    std::vector<LOG_ENTRY*> made;
    doc.variables.systemValues[55] = SCRIPT_VALUE(0x100);
    doc.variables.values = {SCRIPT_VALUE(1)};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(log.Advance(doc.variables, doc.scriptState, doc.runningScripts));
        made.push_back(log.Current());
        log.Current()->text = std::to_string(i);
    }
    ASSERT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(log.cursor, 2);
    EXPECT_EQ(log.entries[0]->text.Str(), "2");  // messages 0 and 1 were dropped
    EXPECT_EQ(log.entries[2].get(), made[4]);
    EXPECT_EQ(doc.variables.SystemFlags(), 0x100u);
    // The snapshot is taken while the state is being recorded.
    EXPECT_EQ(made[4]->Snapshot().SystemFlags(), 0x1000u);
    EXPECT_EQ(made[4]->Snapshot().values[0].integer, 1);
    // Each entry holds the state its message began in, so the backlog can
    // resume the game from it.
    for (const auto& entry : log.entries) EXPECT_EQ(entry->resume, 1);
}

// A message recorded while it is shown replays, as an attached script, to
// the same texts, including numbers printed by the value library in either
// digit form.
TEST(Backlog, RecordedMessagesReplayToTheSameText) {
    LibraryDocument doc;
    doc.variables.systemValues[55] = SCRIPT_VALUE(0x80);
    doc.RunSource(Call(kBackLog, 0, {4}) + R"(
            text "あい"
            push 1
            store sys 40
            push 3
            store sys 41
            push 7
            push 0
            push 11
            lib
            push 0
            store sys 40
            push 42
            push 0
            lib 11
            newline
            textrun "う"
    )" + Call(kBackLog, 3) +
                  Call(kBackLog, 4) + "end\n");
    EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
    const std::vector<std::string> shown = {"あい", "００７", "042", "う"};
    EXPECT_EQ(doc.drawn, shown);
    ASSERT_EQ(doc.Stack().size(), 1u);
    EXPECT_EQ(doc.Stack()[0].integer, 1);  // entries with a message
    const LOG_ENTRY& entry = *doc.Manager().log.entries[1];
    EXPECT_EQ(entry.text.Str(), "あい００７042\nう");
    EXPECT_EQ(std::count(entry.replay.begin(), entry.replay.end(), 0x0B), 1);
    ASSERT_GE(entry.replay.size(), 2u);
    EXPECT_EQ(entry.replay[entry.replay.size() - 1], 0);
    EXPECT_EQ(entry.replay[entry.replay.size() - 2], 0);
    EXPECT_EQ(doc.variables.SystemFlags() & 0x100u, 0u);

    doc.drawn.clear();
    doc.variables.systemValues[55] = SCRIPT_VALUE(0);
    doc.AttachScript(entry.replay);
    EXPECT_EQ(doc.drawn, shown);
    EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
}

// A digit style other than plain or full width has no text code: the
// number reaches the entry's text, and the replay bytes, which could not
// carry it, get neither a code nor the digits.
TEST(Backlog, ANumberInAnotherDigitStyleIsKeptOutOfTheReplayBytes) {
    LibraryDocument doc;
    doc.variables.systemValues[55] = SCRIPT_VALUE(0x80);
    doc.variables.systemValues[40] = SCRIPT_VALUE(2);
    doc.RunSource(Call(kBackLog, 0, {4}) + "text \"あ\"\n" + Call(11, 0, {42}) + Call(kBackLog, 3) +
                  "end\n");
    EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
    EXPECT_EQ(doc.drawn, (std::vector<std::string>{"あ", "42"}));
    const LOG_ENTRY& entry = *doc.Manager().log.entries[1];
    EXPECT_EQ(entry.text.Str(), "あ42");
    EXPECT_EQ(std::count(entry.replay.begin(), entry.replay.end(), 0x0B), 0);
    EXPECT_EQ(std::count(entry.replay.begin(), entry.replay.end(), '4'), 0);
    doc.drawn.clear();
    doc.AttachScript(entry.replay);
    EXPECT_EQ(doc.drawn, (std::vector<std::string>{"あ"}));
    EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
}

// With no entries the log cursor names nothing: closing a message, printing
// a number and showing text while the flags say "recording" write nowhere.
TEST(Backlog, AnEmptyLogIsNeverWrittenThrough) {
    LibraryDocument doc;
    doc.variables.systemValues[55] = SCRIPT_VALUE(0x180);
    doc.Manager().log.cursor = 5;
    doc.RunSource(Call(11, 0, {3}) + "utext \"x\"\n" + Call(kBackLog, 3) + Call(kBackLog, 2) +
                  Call(kBackLog, 4) + "end\n");
    ASSERT_EQ(doc.errors.size(), 1u);
    EXPECT_EQ(doc.ErrorsWith("履歴バッファが作成されていません"), 1u);
    EXPECT_EQ(doc.drawn, (std::vector<std::string>{"3", "x"}));
    ASSERT_EQ(doc.Stack().size(), 1u);
    EXPECT_EQ(doc.Stack()[0].integer, 0);
    EXPECT_EQ(doc.variables.SystemFlags(), 0x80u);
}

TEST(Backlog, EntryQueriesAndClearing) {
    LibraryDocument doc;
    CLogBuffer& log = doc.Manager().log;
    log.Append(3);
    log.entries[0]->replay = {0x0B, 'b', 0, 0};
    log.entries[1]->replay = {0x0B, 'a', 0, 0};
    log.entries[1]->name = "Ren";
    log.entries[1]->hasVoice = 1;
    doc.RunSource(Call(kBackLog, 6, {1}) + Call(kBackLog, 6, {-1}) + Call(kBackLog, 6, {3}) +
                  Call(kBackLog, 7, {1}) + Call(kBackLog, 7, {2}) + Call(kBackLog, 7, {9}) +
                  Call(kBackLog, 5, {-1}) + Call(kBackLog, 5, {1}) + Call(kBackLog, 5, {2}) +
                  Call(kBackLog, 1) + Call(kBackLog, 4) + Call(kBackLog, 0, {-2}) + "end\n");
    ASSERT_EQ(doc.Stack().size(), 10u);
    const auto& s = doc.Stack();
    EXPECT_EQ(s[0].integer, 1);
    EXPECT_EQ(s[1].integer, 0);
    EXPECT_EQ(s[2].integer, 0);
    EXPECT_EQ(s[3].text.Str(), "Ren");
    EXPECT_EQ(s[4].type, kValueText);
    EXPECT_EQ(s[4].text.Str(), "");
    EXPECT_EQ(s[5].text.Str(), "");
    EXPECT_EQ(s[6].integer, 0);
    EXPECT_EQ(s[7].integer, 1);  // entry 1 holds a message: a flag, not a location
    EXPECT_EQ(s[8].integer, 0);  // not below the two entries with a message
    EXPECT_EQ(s[9].integer, 0);  // all emptied
    EXPECT_EQ(log.entries[1]->name.Str(), "");
    EXPECT_EQ(log.entries[1]->hasVoice, 0);
    EXPECT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(doc.ErrorsWith("-1番の履歴は存在しません"), 1u);
    EXPECT_EQ(doc.ErrorsWith("履歴の数が負の値です (-2)"), 1u);
}

// Emptying the log while a message still has its entry open (a page the
// script never ended, as a prologue's page left by a return to the title)
// leaves nothing of it: the next message opens an entry of its own, with
// the state it began in, the only message in the log.
TEST(Backlog, EmptyingTheLogEndsTheOpenEntry) {
    LibraryDocument doc;
    doc.variables.systemValues[55] = SCRIPT_VALUE(0x80);
    doc.variables.values = {SCRIPT_VALUE(0)};
    doc.RunSource(Call(kBackLog, 0, {4}) + "text \"夜明け\"\n" + Call(kBackLog, 1) +
                  "push 7\nstore val 0\ntext \"港\"\n" + Call(kBackLog, 3) + Call(kBackLog, 4) +
                  "end\n");
    EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
    ASSERT_EQ(doc.Stack().size(), 1u);
    EXPECT_EQ(doc.Stack()[0].integer, 1);
    const CLogBuffer& log = doc.Manager().log;
    EXPECT_EQ(log.cursor, 1);
    const LOG_ENTRY& entry = *log.entries[1];
    EXPECT_EQ(entry.text.Str(), "港");
    EXPECT_EQ(entry.Snapshot().values[0].integer, 7);
    EXPECT_EQ(doc.variables.SystemFlags() & 0x100u, 0u);
}

// Choice checkpoints share the variables of an earlier equal record; a
// change gives a copy of its own. Returning to the last choice goes to the
// choice checkpoint.
TEST(ChoiceHistory, RecordsLinkOrCopyAndTheLastChoiceIsResumed) {
    LibraryDocument doc;
    doc.variables.values.resize(2);
    doc.RunSource(R"(
            choicepoint 0
            choicepoint 1
            push 1
            store val 0
            choicepoint 2
            push 5
            push 0
            push 1
            lib                 ; choice list 5
            read val 1
            jz first
            end
    first:  push 1
            store val 1
            push 8
            push 1
            lib                 ; back to the last choice: choice checkpoint 2
    )");
    EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
    const auto& records = doc.selectBuffer.Records();
    ASSERT_EQ(records.size(), 4u);  // the checkpoint ran twice
    EXPECT_EQ(records[0]->link, nullptr);
    EXPECT_EQ(records[1]->link, records[0].get());
    EXPECT_TRUE(records[1]->values.empty());
    EXPECT_EQ(records[2]->link, nullptr);
    EXPECT_EQ(records[2]->values[0].integer, 1);
    EXPECT_EQ(records[3]->Data().values[1].integer, 1);
    EXPECT_EQ(records[2]->choiceCheckpoint.integer, 2);
    EXPECT_NE(records[2]->table.Find(0xFFFF0000), nullptr);
    EXPECT_EQ(doc.selectBuffer.Cursor(), 3);
    EXPECT_EQ(doc.Manager().currentChoiceGroup, 5);
    EXPECT_EQ(doc.Manager().choices.count(5), 1u);

    doc.RunSource(Call(1, 1) + "end\n", "b.mes");
    EXPECT_TRUE(doc.selectBuffer.Records().empty());
    EXPECT_EQ(doc.selectBuffer.Cursor(), -1);
}

}  // namespace
