/*
 * Tests how the script document nests scripts, keeps resident and attached scripts, and saves and
 * restores its running group. Test libraries registered on the manager let script code enter other
 * scripts or throw document codes. Each test runs a TestDocument and then checks its stacks,
 * variables and errors. The state tests save a checkpointed run to a value table and a flag file,
 * compare their bytes, then restore them into a fresh document and continue from the checkpoint.
 * The last test reads a script from a compressed archive file.
 */
#include <gtest/gtest.h>

#include "script/script_archive.h"
#include "script_fixture.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/temp_dir.h"
#include "tests/tools/value_bytes.h"

namespace {

// Test libraries standing in for the script library: 21 enters the named
// script, 20 enters it as a resident script, 19 stops the program, 18
// throws the popped document code.
void AddTestLibraries(TestDocument& doc, bool stopAt19 = true) {
    // The lambdas capture the document by reference, so they may only run while that document is
    // alive.
    CScriptManager& m = doc.Manager();
    m.RegisterLibrary(21, [&doc](CScript&) {
        doc.EnterScript(doc.OpenScriptArchive(doc.Manager().PopValue().text));
    });
    m.RegisterLibrary(20, [&doc](CScript&) {
        auto s = doc.OpenScriptArchive(doc.Manager().PopValue().text);
        s->SetKept();
        doc.residentScripts.push_back(s);
        doc.EnterScript(s);
    });
    // With stopAt19 false the call does nothing, which lets a restored run pass the point where
    // the first run stopped.
    m.RegisterLibrary(19, [stopAt19](CScript&) {
        if (stopAt19) throw kDocEndProgram;
    });
    m.RegisterLibrary(18, [&doc](CScript&) {
        // The popped integer becomes the thrown document code: code 0 ends the frame, while codes
        // such as 4 or 77 let it go on.
        throw static_cast<tagDOCUMENT_CODE>(doc.Manager().PopValue().integer);
    });
}

// sub.mes calls function 7, which only main.mes defines; the pushed 100 becomes its local 0 and
// lands in val 0. Once both scripts end, every stack must be empty again.
TEST(ScriptNesting, CallsAndReturnsAcrossTwoScripts) {
    TestDocument doc;
    doc.variables.values.resize(4);
    AddTestLibraries(doc);
    doc.AddScript("main.mes", R"(
            function 7 1
            read local 0
            store val 0
            return
            endfunction
            push "sub.mes"
            lib 21
            push 1
            store val 1
            end
    )");
    doc.AddScript("sub.mes", R"(
            push 100
            call 7            ; defined in the caller, which is on the return stack
            push 2
            store val 2
            end
    )");
    doc.Start("main.mes");
    doc.Run();
    // The streamed message is evaluated only when the check fails, so errors[0] is read only when
    // there is one.
    EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
    EXPECT_EQ(doc.variables.values[0].integer, 100);
    EXPECT_EQ(doc.variables.values[1].integer, 1);
    EXPECT_EQ(doc.variables.values[2].integer, 2);
    EXPECT_TRUE(doc.returnStack.empty());
    EXPECT_TRUE(doc.runningScripts.empty());
    EXPECT_TRUE(doc.localFrames.empty());
}

// main.mes calls its own function twice and then stops with code 0, so it is still the single
// running script and the current one.
TEST(ScriptNesting, CallIntoTheCallersOwnScriptKeepsItAlive) {
    TestDocument doc;
    doc.variables.values.resize(2);
    doc.AddScript("main.mes", R"(
            function 1 0
            push 5
            store val 0
            return
            endfunction
            call 1
            call 1
            push 6
            store val 1
            push 0
            lib 18            ; stop here (document code 0)
    )");
    AddTestLibraries(doc);
    doc.Start("main.mes");
    doc.Run();
    EXPECT_TRUE(doc.errors.empty());
    EXPECT_EQ(doc.variables.values[0].integer, 5);
    EXPECT_EQ(doc.variables.values[1].integer, 6);
    ASSERT_EQ(doc.runningScripts.size(), 1u);
    EXPECT_EQ(doc.runningScripts[0], doc.currentScript);
}

TEST(ScriptNesting, ResidentScriptsStayLoadedWhenLeft) {
    TestDocument doc;
    doc.variables.values.resize(2);
    AddTestLibraries(doc);
    // After res.mes ends, control comes back to main.mes, which stores 2 in val 1 and stops with
    // code 0.
    doc.AddScript("main.mes", "push \"res.mes\"\nlib 20\npush 2\nstore val 1\npush 0\nlib 18\n");
    doc.AddScript("res.mes", "push 1\nstore val 0\nend\n");
    doc.Start("main.mes");
    doc.Run();
    EXPECT_EQ(doc.variables.values[0].integer, 1);
    EXPECT_EQ(doc.variables.values[1].integer, 2);
    ASSERT_EQ(doc.residentScripts.size(), 1u);
    EXPECT_TRUE(doc.residentScripts[0]->IsKept());
    EXPECT_EQ(doc.runningScripts.size(), 1u);  // never listed as running
    EXPECT_EQ(doc.currentScript->Name().Str(), "main.mes");
}

TEST(ScriptNesting, DocumentCodesEndOrContinueTheFrame) {
    TestDocument doc;
    AddTestLibraries(doc);
    // Trace: 4 and 77 are thrown and the frame goes on; then 9 is pushed, 0 is thrown and the
    // frame stops. That leaves only 9, because push 1 never runs.
    doc.RunSource("push 4\nlib 18\npush 77\nlib 18\npush 9\npush 0\nlib 18\npush 1\nend\n");
    ASSERT_EQ(doc.Stack().size(), 1u);  // code 4 and 77 go on, code 0 stops
    EXPECT_EQ(doc.Stack()[0].integer, 9);
    EXPECT_NE(doc.currentScript, nullptr);
}

// The attached code runs to its end inside AttachScript, so main.mes keeps its position 0 and
// stays current.
TEST(ScriptNesting, AttachedScriptsRunInsideTheCurrentInstruction) {
    TestDocument doc;
    doc.AddScript("main.mes", "push 1\nend\n");
    doc.Start("main.mes");
    auto main = doc.currentScript;
    doc.AttachScript(AssembleCode("push 7\nutext \"attached\"\nend"));
    ASSERT_EQ(doc.Stack().size(), 1u);
    EXPECT_EQ(doc.Stack()[0].integer, 7);
    EXPECT_EQ(doc.drawn, (std::vector<std::string>{"attached"}));
    EXPECT_EQ(doc.currentScript, main);
    EXPECT_EQ(main->GetPosition(), 0u);

    // One that never reaches its end runs until the program closes.
    doc.pumpsLeft = 5;
    // This loop never ends, so it runs until pumpsLeft closes the program; by then it has pushed
    // three more values.
    doc.AttachScript(AssembleCode("again: push 1\njmp again"));
    EXPECT_EQ(doc.Stack().size(), 1u + 3u);
}

// Each choice records its value and the code that follows it. After the script has ended, those
// labels can still be attached, and they draw A and B.
TEST(ScriptNesting, ChoiceLabelsOutliveTheirScript) {
    TestDocument doc;
    doc.RunSource(R"(
            push 3
            choice second
            utext "A"
            end
    second: push 4
            choice done
            utext "B"
            end
    done:   end
    )");
    EXPECT_TRUE(doc.runningScripts.empty());
    const auto& list = doc.Manager().choices[0];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].value, 3);
    EXPECT_EQ(list[1].value, 4);
    for (const CHOICE_ENTRY& e : list) doc.AttachScript(e.Label(), e.LabelSize());
    EXPECT_EQ(doc.drawn, (std::vector<std::string>{"A", "B"}));
}

const char* kMain = R"(
            push "sub.mes"
            lib 21
            push 3
            store val 3
            end
)";
// The jump skips two bytes that are never executed, so checkpoint 0 lies past them; its offset is
// tableA[0].
const char* kSub = R"(
            push 2
            store val 1
            jmp cp
            bytes 0xEE 0xEE
    cp:     checkpoint 0
            lib 19            ; the first run stops here
            read val 1
            push 10
            add
            store val 2
            end
)";

TEST(ScriptState, SaveAtACheckpointAndRestoreIntoAFreshDocument) {
    TempDir dir;
    const std::string tablePath = dir.File("SaveData001.dat"), flagPath = dir.File("FLAG001");
    {
        TestDocument doc;
        doc.variables.name = "slot";
        doc.variables.values.resize(4);
        AddTestLibraries(doc);
        doc.AddScript("main.mes", kMain);
        doc.AddScript("sub.mes", kSub);
        doc.Start("main.mes");
        doc.Run();
        ASSERT_TRUE(doc.errors.empty());
        ASSERT_EQ(doc.currentScript->Name().Str(), "sub.mes");
        // Writes one record per running script under key 0xFFFF0000 plus its depth: the name, a
        // position and a flag. The flag is 1 only for the deepest script, and that script's
        // position is its checkpoint number.
        doc.SaveScriptState(doc.scriptState);
        ASSERT_TRUE(doc.scriptState.SaveFile(tablePath));
        ASSERT_TRUE(SaveFlagFile(flagPath, doc.variables));
    }
    // The first document has gone out of scope, so no script object is left.
    EXPECT_EQ(CScript::LiveCount(), 0);
    EXPECT_EQ(SharedScriptArchive(), nullptr);  // went with the last script

    // main.mes stopped after "push text, lib 21": 9 + 6 bytes.
    const std::string table = U32(2) + U32(0xFFFF0000) + U32(3) + TextValue("main.mes") +
                              IntValue(15) + IntValue(0) + U32(0xFFFF0001) + U32(3) +
                              TextValue("sub.mes") + IntValue(0) + IntValue(1);
    EXPECT_EQ(dir.Read("SaveData001.dat"), table);
    std::string flag = "slot" + std::string(256, '\0') + U32(56);
    for (int i = 0; i < 56; ++i) flag += IntValue(0);
    // Of the four values only val 1 holds 2, since the first run stopped at lib 19 before writing
    // vals 2 and 3.
    flag +=
        U32(0) + U32(0) + U32(4) + IntValue(0) + IntValue(2) + IntValue(0) + IntValue(0) + U32(0);
    EXPECT_EQ(dir.Read("FLAG001"), flag);

    TestDocument doc;
    // With stopAt19 false, the restored run goes past lib 19 to the end of sub.mes.
    AddTestLibraries(doc, false);
    doc.AddScript("main.mes", kMain);
    doc.AddScript("sub.mes", kSub);
    ASSERT_TRUE(LoadFlagFile(flagPath, doc.variables));
    ASSERT_TRUE(doc.scriptState.LoadFile(tablePath));
    // Restoring rebuilds both scripts: main.mes at its saved cursor 15, and sub.mes at position 0
    // until JumpToCheckpoint moves it.
    EXPECT_EQ(doc.HandleDocumentCode(kDocRestore), 1);
    ASSERT_EQ(doc.runningScripts.size(), 2u);
    EXPECT_EQ(doc.currentScript->Name().Str(), "sub.mes");
    EXPECT_EQ(doc.currentScript->GetPosition(), 0u);
    EXPECT_EQ(doc.runningScripts[0]->GetPosition(), 15u);
    doc.JumpToCheckpoint();
    EXPECT_EQ(doc.currentScript->GetPosition(), AssembleScript(kSub).tableA[0]);
    doc.Run();
    EXPECT_TRUE(doc.errors.empty());
    EXPECT_EQ(doc.variables.name.Str(), "slot");
    EXPECT_EQ(doc.variables.values[1].integer, 2);
    // The restored val 1 of 2 plus 10 gives 12. Then sub.mes ends, main.mes resumes at 15 and
    // stores 3.
    EXPECT_EQ(doc.variables.values[2].integer, 12);
    EXPECT_EQ(doc.variables.values[3].integer, 3);
}

// A second save replaces every 0xFFFF entry, including the stray 0xFFFF0009, but keeps key 5. That
// leaves 1 + 3 entries.
TEST(ScriptState, SavingReplacesTheRunningGroupOnly) {
    TestDocument doc;
    AddTestLibraries(doc);
    doc.AddScript("main.mes", "push \"a.mes\"\nlib 21\nend\n");
    doc.AddScript("a.mes", "push \"b.mes\"\nlib 21\nend\n");
    doc.AddScript("b.mes", "checkpoint 7\nlib 19\nend\n");
    doc.Start("main.mes");
    doc.Run();
    VALUE_TABLE table;
    table.Set({5, {SCRIPT_VALUE(1)}});
    table.Set({0xFFFF0009, {}});
    doc.SaveScriptState(table);
    doc.SaveScriptState(table);
    const auto& e = table.Entries();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].key, 5u);
    const char* names[] = {"main.mes", "a.mes", "b.mes"};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(e[1 + i].key, 0xFFFF0000 + i);
        ASSERT_EQ(e[1 + i].values.size(), 3u);
        EXPECT_EQ(e[1 + i].values[0].text.Str(), names[i]);
        EXPECT_EQ(e[1 + i].values[2].integer, i == 2 ? 1 : 0);
    }
    EXPECT_EQ(e[3].values[1].integer, 7);  // the checkpoint, not the cursor
    // a.mes is not the deepest script, so its record holds its cursor, which lies just after its
    // lib 21.
    EXPECT_EQ(e[2].values[1].integer, doc.runningScripts[1]->GetPosition());
}

// Depth 1 is missing, so restoring stops after depth 0 and c.mes at depth 2 is never entered.
TEST(ScriptState, RestoreStopsAtTheFirstMissingDepth) {
    TestDocument doc;
    doc.AddScript("a.mes", "end\n");
    doc.AddScript("c.mes", "end\n");
    VALUE_TABLE t;
    t.Set({0xFFFF0000, {SCRIPT_VALUE::Text("a.mes"), SCRIPT_VALUE(0), SCRIPT_VALUE(1)}});
    t.Set({0xFFFF0002, {SCRIPT_VALUE::Text("c.mes"), SCRIPT_VALUE(0), SCRIPT_VALUE(1)}});
    doc.RestoreScriptState(t);
    ASSERT_EQ(doc.runningScripts.size(), 1u);
    EXPECT_EQ(doc.currentScript->Name().Str(), "a.mes");

    // Broken records are reported, never followed outside the code.
    t.Set({0xFFFF0000, {SCRIPT_VALUE::Text("a.mes"), SCRIPT_VALUE(500), SCRIPT_VALUE(0)}});
    t.Set({0xFFFF0001, {SCRIPT_VALUE::Text("c.mes")}});
    doc.RestoreScriptState(t);
    doc.scriptState.Set(
        {0xFFFF0000, {SCRIPT_VALUE::Text("a.mes"), SCRIPT_VALUE(3), SCRIPT_VALUE(1)}});
    doc.JumpToCheckpoint();
    ASSERT_EQ(doc.errors.size(), 3u);
    EXPECT_NE(doc.errors[0].find("コードの外にあります"), std::string::npos);
    EXPECT_NE(doc.errors[1].find("記録が不完全です"), std::string::npos);
    EXPECT_NE(doc.errors[2].find("チェックポイント 3 が"), std::string::npos);
}

// The archive is written compressed with the name START.MES but opened as start.mes.
TEST(ScriptState, ScriptsLoadFromTheArchiveFile) {
    TempDir dir;
    ArchiveWriter writer(true);
    const std::vector<uint8_t> file = AssembleScriptFile("push 42\nend\n");
    writer.Add("START.MES", std::string(file.begin(), file.end()));
    ASSERT_TRUE(writer.Save(dir.File("script.arc")));
    {
        CScriptDocument doc;
        doc.scriptArchiveList = dir.File("script.arc");
        doc.scriptArchiveCompressed = true;
        doc.StartScript(doc.OpenScriptArchive("start.mes"));
        EXPECT_NE(SharedScriptArchive(), nullptr);
        EXPECT_EQ(doc.ScriptFrame(), 1);
        EXPECT_EQ(doc.ScriptFrame(), 0);
        EXPECT_EQ(doc.Manager().Stack()[0].integer, 42);
        // An unknown name throws a CString that contains the requested name.
        try {
            doc.OpenScriptArchive("none.mes");
            FAIL();
        } catch (const CString& e) {
            EXPECT_NE(e.Str().find("none.mes"), std::string::npos);
        }
    }
    // Once the document is gone, the shared archive is released too.
    EXPECT_EQ(SharedScriptArchive(), nullptr);
}

}  // namespace
