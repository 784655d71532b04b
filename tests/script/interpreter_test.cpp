/*
 * Tests for the script interpreter. Each test builds assembler source, runs it through a fresh
 * TestDocument with RunSource, and checks what the run left behind: the value stack, the reported
 * errors, the variables, the drawn text, the measurements and the replay log. A few tests go
 * beneath the interpreter. They load broken script headers through OpenScriptArchive, read entries
 * from archive lists with CScriptArchive, and jump through a script's entry tables with
 * CScript::Load. Error texts are matched in the player's language, which one test switches and
 * then puts back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "core/broken_file_text.h"
#include "script/script_archive.h"
#include "script_fixture.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/temp_dir.h"

namespace {

// One binary-opcode case. The two operands are pushed left first, and a null operand is not pushed
// at all. The case also holds the opcode name, the result the single stack slot must hold
// afterwards, and the number of errors expected. In the cases, a type of 0 goes with integer
// results and 1 with text results.
struct OpCase {
    const char* left;
    const char* right;
    const char* op;
    int type;  // of the result
    int32_t integer;
    const char* text;
    size_t errors;
};

// A null operand gives an empty string, so the source has no push for it and the opcode finds the
// stack short.
std::string Push(const char* operand) {
    return operand ? std::string("push ") + operand + "\n" : std::string();
}

// Each binary opcode with integer and text operands, including the wraps,
// the zero divisors and an operand missing from the stack.
TEST(Interpreter, BinaryOpcodes) {
    // Worked rows: 2147483647 + 1 wraps to INT_MIN, and 65536 * 65536 is 2^32, which wraps to 0.
    // Division and modulo truncate toward zero (-7 / 2 = -3, -7 % 2 = -1). INT_MIN / -1 is
    // reported and gives 0, while INT_MIN % -1 gives 0 without an error. A text on the left of add
    // keeps the text, and a text on the right of add counts as 0. With only the right operand
    // pushed, sub gives 0 - 5 = -5 and one error.
    const OpCase cases[] = {
        {"2", "3", "add", 0, 5, "", 0},
        {"5", "\"a\"", "add", 0, 5, "", 0},
        {"\"a\"", "5", "add", 1, 0, "a", 0},
        {"\"a\"", "\"b\"", "add", 1, 0, "ab", 0},
        {"2147483647", "1", "add", 0, INT_MIN, "", 0},
        {"5", "7", "sub", 0, -2, "", 0},
        {"\"a\"", "1", "sub", 0, 0, "", 0},
        {"-2147483648", "1", "sub", 0, INT_MAX, "", 0},
        {"6", "7", "mul", 0, 42, "", 0},
        {"\"a\"", "3", "mul", 0, 0, "", 0},
        {"65536", "65536", "mul", 0, 0, "", 0},
        {"7", "2", "div", 0, 3, "", 0},
        {"-7", "2", "div", 0, -3, "", 0},
        {"\"a\"", "2", "div", 0, 0, "", 0},
        {"7", "\"a\"", "div", 0, 0, "", 1},  // a text divides as its integer 0
        {"7", "0", "div", 0, 0, "", 1},
        {"-2147483648", "-1", "div", 0, 0, "", 1},
        {"-7", "2", "mod", 0, -1, "", 0},
        {"7", "0", "mod", 0, 0, "", 1},
        {"-2147483648", "-1", "mod", 0, 0, "", 0},
        {"1", "1", "and", 0, 1, "", 0},
        {"1", "2", "and", 0, 0, "", 0},
        {"0", "1", "or", 0, 1, "", 0},
        {"2", "3", "or", 0, 0, "", 0},
        {"12", "10", "band", 0, 8, "", 0},
        {"\"a\"", "1", "band", 0, 0, "", 0},
        {"12", "3", "bor", 0, 15, "", 0},
        {"1", "\"a\"", "bor", 0, 0, "", 0},
        {"-1", "0", "lt", 0, 1, "", 0},
        {"\"a\"", "1", "lt", 0, 1, "", 0},  // types are not looked at
        {"2", "1", "gt", 0, 1, "", 0},
        {"2", "2", "le", 0, 1, "", 0},
        {"1", "2", "ge", 0, 0, "", 0},
        {"3", "3", "eq", 0, 1, "", 0},
        {"\"a\"", "\"a\"", "eq", 0, 1, "", 0},
        {"\"a\"", "0", "eq", 0, 0, "", 0},
        {"\"a\"", "0", "ne", 0, 1, "", 0},
        {"3", "3", "ne", 0, 0, "", 0},
        {nullptr, "5", "sub", 0, -5, "", 1},  // the deeper operand is missing
        {nullptr, nullptr, "add", 0, 0, "", 2},
    };
    // A fresh document per case keeps the stack and the error list from leaking between rows.
    for (const OpCase& c : cases) {
        TestDocument doc;
        doc.RunSource(Push(c.left) + Push(c.right) + c.op + "\nend\n");
        std::string what =
            std::string(c.left ? c.left : "-") + " " + c.op + " " + (c.right ? c.right : "-");
        // Every row, including those with missing operands, must leave exactly one result on the
        // stack.
        ASSERT_EQ(doc.Stack().size(), 1u) << what;
        const SCRIPT_VALUE& r = doc.Stack()[0];
        EXPECT_EQ(r.type, c.type) << what;
        EXPECT_EQ(r.integer, c.integer) << what;
        EXPECT_EQ(r.text.Str(), c.text) << what;
        EXPECT_EQ(doc.errors.size(), c.errors) << what;
    }
}

// Worked numbers: byte clamps, so 300 reads back as 255 and -1 as 0. Word clamps -5 to 0 but takes
// 70000 to 4464 (70000 - 65536). buf16 keeps the low 16 bits, so 74565 (0x12345) becomes 0x2345
// and -1 becomes 65535.
TEST(Interpreter, VariableStoresClampWrapAndReadBack) {
    struct Case {
        const char* kind;
        const char* stored;
        int32_t readBack;
    } cases[] = {
        {"byte", "300", 255},    {"byte", "-1", 0},      {"word", "-5", 0},
        {"word", "70000", 4464}, {"buf8", "511", 255},   {"buf16", "74565", 0x2345},
        {"buf32", "-2", -2},     {"buf16", "-1", 65535},
    };
    for (const Case& c : cases) {
        TestDocument doc;
        // Each area is sized so that index 1 is valid. The 8-byte flag buffer holds two buf32
        // elements, so buf32 index 1 occupies bytes 4 to 7.
        doc.variables.byteFlags.resize(4);
        doc.variables.wordFlags.resize(4);
        doc.variables.flagBuffer.resize(8);
        doc.RunSource(std::string("push ") + c.stored + "\nstore " + c.kind + " 1\nread " + c.kind +
                      " 1\nend\n");
        ASSERT_EQ(doc.Stack().size(), 1u) << c.kind << " " << c.stored;
        EXPECT_EQ(doc.Stack()[0].integer, c.readBack) << c.kind << " " << c.stored;
        EXPECT_TRUE(doc.errors.empty());
    }
    // Buffer elements are little-endian at their own width.
    TestDocument doc;
    doc.variables.flagBuffer.resize(8);
    doc.RunSource("push 0x01020304\nstore buf32 1\npush 0x0A0B\nstore buf16 0\nend\n");
    // buf32 index 1 starts at byte 4 and buf16 index 0 at byte 0, which places 0x01020304 as 4, 3,
    // 2, 1 and 0x0A0B as 0B, 0A.
    EXPECT_EQ(doc.variables.flagBuffer, (std::vector<uint8_t>{0x0B, 0x0A, 0, 0, 4, 3, 2, 1}));
}

TEST(Interpreter, ValueVariablesKeepTypeIntegerAndText) {
    TestDocument doc;
    doc.variables.values.resize(3);
    // read sys 55 pushes a second value. That gives the expected stack size of 2 and shows that
    // system value 55 is readable.
    doc.RunSource("push \"abc\"\nstore val 2\nread val 2\nread sys 55\nend\n");
    ASSERT_EQ(doc.Stack().size(), 2u);
    EXPECT_EQ(doc.Stack()[0].text.Str(), "abc");
    EXPECT_EQ(doc.variables.values[2].type, kValueText);
}

TEST(Interpreter, JumpsAndConditionalJumpOnText) {
    TestDocument doc;
    doc.RunSource(R"(
            push "x"          ; a text's integer is 0: the jump is taken
            jz taken
            push 1
            end
    taken:  push 0
            jz also
            push 2
            end
    also:   push 7
            push 1
            jz never
            push 3
    never:  end
    )");
    // jz pops its operand. The only values left are the 7, pushed before the untaken jump, and the
    // 3 after it.
    ASSERT_EQ(doc.Stack().size(), 2u);
    EXPECT_EQ(doc.Stack()[0].integer, 7);
    EXPECT_EQ(doc.Stack()[1].integer, 3);
}

// A text doubled in a loop stops at its limit: each join past it is reported
// and the script goes on with the text it had.
TEST(Interpreter, TextsStopGrowingAtTheirLimit) {
    TestDocument doc;
    doc.variables.values.resize(2);
    // val 1 counts down from 20, so the body doubles the text 20 times. After 16 doublings the
    // text is 2^16 bytes long, and each of the 4 doublings after that is refused.
    doc.RunSource(R"(
            push "x"
            store val 0
            push 20
            store val 1
    again:  read val 0
            read val 0
            add
            store val 0
            read val 1
            push 1
            sub
            store val 1
            read val 1
            jz done
            jmp again
    done:   end
    )");
    EXPECT_EQ(doc.variables.values[0].text.Str(), std::string(kMaxTextBytes, 'x'));
    ASSERT_EQ(doc.errors.size(), 4u);  // doublings 17 to 20
    EXPECT_NE(doc.errors[0].find("A text of more than 65536 bytes"), std::string::npos);
}

TEST(Interpreter, RandomStaysInItsRange) {
    TestDocument doc;
    std::string source;
    // random n gives a value from 0 to n - 1, so the first 50 draws with n = 1 must all be 0.
    for (int i = 0; i < 50; ++i) source += "push 1\nrandom\n";
    for (int i = 0; i < 200; ++i) source += "push 10\nrandom\n";
    doc.RunSource(source + "end\n");
    ASSERT_EQ(doc.Stack().size(), 250u);
    std::set<int32_t> seen;
    for (size_t i = 0; i < 250; ++i) {
        int32_t r = doc.Stack()[i].integer;
        if (i < 50)
            EXPECT_EQ(r, 0);
        else
            EXPECT_TRUE(r >= 0 && r <= 9) << r;
        if (i >= 50) seen.insert(r);
    }
    // Over 200 draws from ten values, more than five distinct results is far beyond chance
    // failure, while a stuck generator would fail.
    EXPECT_GT(seen.size(), 5u);
    EXPECT_TRUE(doc.errors.empty());
}

TEST(Interpreter, ErrorsNameTheScriptAndLine) {
    TestDocument doc;
    // The line opcode sets the line that prefixes the next error, in the form name(line). Both
    // sub, with one operand, and random 0 report an error, and each still pushes a result.
    doc.RunSource("line 3\npush 1\nsub\nline 9\npush 0\nrandom\nend\n", "story.mes");
    ASSERT_EQ(doc.errors.size(), 2u);
    EXPECT_EQ(doc.errors[0], "story.mes(3)\nスタックが存在しません");
    EXPECT_EQ(doc.errors[1].substr(0, 13), "story.mes(9)\n");
    ASSERT_EQ(doc.Stack().size(), 2u);
    EXPECT_EQ(doc.Stack()[1].integer, 0);  // random with n = 0 gives 0
    TestDocument none;
    // With no script running, the message comes back without a prefix.
    EXPECT_EQ(none.ShowScriptError("bare").Str(), "bare");
}

TEST(Interpreter, FunctionParametersLandInReverseOrder) {
    TestDocument doc;
    // Function 1 takes 2 parameters. call pops the top value "y" into local 0 and "x" into local
    // 1, and the return drops the locals frame.
    doc.RunSource(R"(
            function 1 2
            read local 0
            read local 1
            return
            endfunction
            push "x"
            push "y"
            call 1
            push 5
            end
    )");
    ASSERT_EQ(doc.Stack().size(), 3u);
    EXPECT_EQ(doc.Stack()[0].text.Str(), "y");
    EXPECT_EQ(doc.Stack()[1].text.Str(), "x");
    EXPECT_EQ(doc.Stack()[2].integer, 5);
    EXPECT_TRUE(doc.errors.empty());
    EXPECT_TRUE(doc.localFrames.empty());
}

// A call with fewer values on the stack than the function takes reports
// each missing one and passes 0 in its place.
TEST(Interpreter, MissingFunctionArgumentsAreReportedAndReadAsZero) {
    TestDocument doc;
    doc.RunSource(R"(
            function 1 3
            read local 0
            read local 1
            read local 2
            return
            endfunction
            push "x"
            call 1
            end
    )");
    // The one pushed "x" fills local 0; locals 1 and 2 are each reported and read as 0.
    ASSERT_EQ(doc.Stack().size(), 3u);
    EXPECT_EQ(doc.Stack()[0].text.Str(), "x");
    EXPECT_EQ(doc.Stack()[1].type, kValueInteger);
    EXPECT_EQ(doc.Stack()[1].integer, 0);
    EXPECT_EQ(doc.Stack()[2].integer, 0);
    EXPECT_EQ(doc.errors.size(), 2u);
    for (const std::string& e : doc.errors)
        EXPECT_NE(e.find("スタックが存在しません"), std::string::npos);
    EXPECT_TRUE(doc.localFrames.empty());
}

TEST(Interpreter, UnknownAndDuplicateFunctionsAreReported) {
    TestDocument doc;
    doc.RunSource(R"(
            function 4 0
            push 1
            return
            endfunction
            function 4 0
            push 2
            return
            endfunction
            call 9
            call 4
            end
    )");
    // The duplicate definition is reported when it is reached, which is before call 9 runs, so it
    // comes first in the list.
    ASSERT_EQ(doc.errors.size(), 2u);
    EXPECT_NE(doc.errors[0].find("Liblary ID:4 は既に登録されている関数です"), std::string::npos);
    EXPECT_NE(doc.errors[1].find("Liblary ID:9 は登録されていない関数です"), std::string::npos);
    ASSERT_EQ(doc.Stack().size(), 1u);
    EXPECT_EQ(doc.Stack()[0].integer, 1);  // the first definition is kept
}

TEST(Interpreter, LibrariesDispatchByIdAndUnknownIdsAreReported) {
    TestDocument doc;
    std::vector<int32_t> got;
    // The registered library pops one value (the 3) and pushes 99. The 8 below it stays on the
    // stack.
    doc.Manager().RegisterLibrary(14, [&](CScript&) {
        got.push_back(doc.Manager().PopValue().integer);
        doc.Manager().PushInt(99);
    });
    // lib 7 and lib 40 are unregistered: each is reported and pops nothing, so the 6 and the 1
    // remain.
    doc.RunSource("push 8\npush 3\nlib 14\npush 6\nlib 7\npush 1\nlib 40\nend\n");
    EXPECT_EQ(got, (std::vector<int32_t>{3}));
    ASSERT_EQ(doc.errors.size(), 2u);
    EXPECT_NE(doc.errors[0].find("登録されていないファンクションの呼び出しです"),
              std::string::npos);
    // What an unknown library would have popped stays on the stack.
    ASSERT_EQ(doc.Stack().size(), 4u);
    EXPECT_EQ(doc.Stack()[0].integer, 8);
    EXPECT_EQ(doc.Stack()[1].integer, 99);
    EXPECT_EQ(doc.Stack()[2].integer, 6);
    EXPECT_EQ(doc.Stack()[3].integer, 1);
}

TEST(Interpreter, TextRunsAreConvertedAndShown) {
    TestDocument doc;
    doc.RunSource(R"(
            text "あいう"
            textrun "漢字"
            utext "utf-8 ✓"
            bytes 0x0A 0x41 0xA0 0x00   ; two packed characters
            end
    )");
    // Each text form appears once in the drawn list, in source order. The packed bytes of the last
    // opcode are drawn as the two characters given.
    EXPECT_EQ(doc.drawn, (std::vector<std::string>{"あいう", "漢字", "utf-8 ✓", "ァぁ"}));
    EXPECT_TRUE(doc.errors.empty());
}

// A lead byte right before the terminator ends the text there: the code
// after it runs as code.
TEST(Interpreter, ATextEndingInALeadByteStopsAtItsTerminator) {
    TestDocument doc;
    doc.RunSource("sjis \"あ\"\nbytes 0x82 0x00\nutext \"後\"\nend\n");
    // The lead byte is dropped rather than drawn or joined with the 0x00. The utext after it runs
    // as its own opcode, without an error.
    EXPECT_EQ(doc.drawn, (std::vector<std::string>{"あ", "後"}));
    EXPECT_TRUE(doc.errors.empty());
}

// The flags go in system value 55. With 0x80 set, each opcode's replay bytes are appended to the
// first log entry. Adding 0x200 records pushes, and adding 0x100 also copies text and newlines
// into the entry's text. Without 0x80, nothing is recorded even with 0x200.
TEST(Interpreter, ReplayBytesFollowTheSystemFlags) {
    struct Case {
        int32_t flags;
        const char* source;
        std::vector<uint8_t> replay;
        const char* text;
    } cases[] = {
        {0x80 | 0x200, "push 1\nend", {0x32, 0, 0, 0, 1, 0, 0}, ""},
        {0x80, "utext \"a\"\nend", {0x0B, 0}, ""},
        {0x80 | 0x100, "utext \"a\"\nend", {0x0B, 'a', 0, 0}, "a"},
        {0x80 | 0x100, "newline\nend", {0x1C, 0, 0}, "\n"},
        {0x200, "push 1\nend", {}, ""},
    };
    for (const Case& c : cases) {
        TestDocument doc;
        doc.variables.systemValues[55] = SCRIPT_VALUE(c.flags);
        // Recording writes into entries[0], so an entry must exist before the run.
        doc.Manager().log.entries.push_back(std::make_unique<LOG_ENTRY>());
        doc.RunSource(c.source);
        EXPECT_EQ(doc.Manager().log.entries[0]->replay, c.replay) << c.source;
        EXPECT_EQ(doc.Manager().log.entries[0]->text.Str(), c.text) << c.source;
    }
}

TEST(Interpreter, NewLineAndRubyMoveThePenAndRestoreIt) {
    TestDocument doc;
    auto& sys = doc.variables.systemValues;
    // System values 46 to 51 hold the pen values, 31 the line height, and 36 and 37 the ruby
    // offsets.
    for (int i = 46; i <= 51; ++i) sys[i] = SCRIPT_VALUE(i * 10);
    sys[31] = SCRIPT_VALUE(40);  // line height
    sys[36] = SCRIPT_VALUE(3);
    sys[37] = SCRIPT_VALUE(-7);
    doc.Manager().lineStart = 1;
    doc.RunSource("ruby\nutext \"r\"\nend\nnewline\nescape 9\nend\n");
    EXPECT_EQ(doc.drawn, (std::vector<std::string>{"r"}));
    // The line start is taken from system value 46, which holds 460.
    EXPECT_EQ(sys[50].integer, 460);       // back to the line start
    EXPECT_EQ(sys[51].integer, 510 + 40);  // one line down
    for (int i = 46; i <= 49; ++i) EXPECT_EQ(sys[i].integer, i * 10);
    EXPECT_EQ(doc.Manager().lineStart, 0);
    // Bit 0x40000000 of the system flags is the ruby flag; both the ruby end and the newline leave
    // it clear.
    EXPECT_EQ(doc.variables.SystemFlags() & 0x40000000u, 0u);
    ASSERT_EQ(doc.errors.size(), 1u);  // the unknown escape
    EXPECT_NE(doc.errors[0].find("不明なエスケープシーケンス"), std::string::npos);
}

// A function return inside ruby text leaves the nested run: the ruby flag
// and the pen values it moved are put back, so the text after the call is
// not ruby.
TEST(Interpreter, ACodeLeavingRubyTextTakesTheRubyStateWithIt) {
    TestDocument doc;
    auto& sys = doc.variables.systemValues;
    for (int i = 46; i <= 51; ++i) sys[i] = SCRIPT_VALUE(i * 10);
    sys[36] = SCRIPT_VALUE(3);
    sys[37] = SCRIPT_VALUE(-7);
    doc.RunSource(R"(
            function 1 0
            ruby
            utext "r"
            return
            endfunction
            call 1
            read sys 46
            read sys 47
            end
    )");
    EXPECT_TRUE(doc.errors.empty());
    EXPECT_EQ(doc.variables.SystemFlags() & 0x40000000u, 0u);
    ASSERT_EQ(doc.Stack().size(), 2u);
    // 460 and 470 are the values set before the call, so the ruby offsets were undone when the
    // function returned.
    EXPECT_EQ(doc.Stack()[0].integer, 460);
    EXPECT_EQ(doc.Stack()[1].integer, 470);
    for (int i = 48; i <= 49; ++i) EXPECT_EQ(sys[i].integer, i * 10);
}

TEST(Interpreter, TextIsMeasuredOrOnlyRecordedWhenAsked) {
    TestDocument total;
    // Flag 0x80000000 measures without drawing: ten one-byte characters plus three characters at 2
    // each give 16. The newline closes the line as {16}.
    total.variables.systemValues[55] = SCRIPT_VALUE(static_cast<int32_t>(0x80000000u));
    total.RunSource("utext \"abcdefghij\"\nutext \"あいう\"\nnewline\nend\n");
    EXPECT_EQ(total.measure.total, 16);
    EXPECT_EQ(total.measure.lines, (std::vector<int32_t>{16}));
    EXPECT_TRUE(total.drawn.empty());

    TestDocument lines;
    // Flag 0x20000000 records per-line widths: the newline closes 2, the end of the run closes 3,
    // and the total is 5.
    lines.variables.systemValues[55] = SCRIPT_VALUE(0x20000000);
    lines.RunSource("utext \"ab\"\nnewline\nutext \"cde\"\nend\n");
    EXPECT_EQ(lines.measure.lines, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(lines.measure.total, 5);

    TestDocument skip;
    // During a scene skip with flags 0x180, text and the newline go only into the log. Nothing is
    // drawn and the pen's y stays at 20.
    skip.sceneSkip = true;
    skip.variables.systemValues[55] = SCRIPT_VALUE(0x180);
    skip.variables.systemValues[51] = SCRIPT_VALUE(20);
    skip.variables.systemValues[31] = SCRIPT_VALUE(40);
    skip.Manager().log.entries.push_back(std::make_unique<LOG_ENTRY>());
    skip.RunSource("utext \"x\"\nnewline\nend\n");
    EXPECT_EQ(skip.Manager().log.entries[0]->text.Str(), "x\n");
    EXPECT_TRUE(skip.drawn.empty());
    EXPECT_EQ(skip.variables.systemValues[51].integer, 20);
}

TEST(Interpreter, EndlesslyNestedRubyIsRefused) {
    TestDocument doc;
    std::string source;
    // Each ruby opens a nested run. The run is refused once nesting gets too deep, and the ruby
    // flag is left clear.
    for (int i = 0; i < 5000; ++i) source += "ruby\n";
    doc.RunSource(source + "end\n");
    ASSERT_FALSE(doc.errors.empty());
    EXPECT_NE(doc.errors[0].find("スクリプトの入れ子が深すぎます"), std::string::npos);
    EXPECT_EQ(doc.variables.SystemFlags() & 0x40000000u, 0u);
}

// Scripts that are broken in every way the loader and the interpreter can
// meet: each is reported and the run goes on or ends, never reads outside.
// Code that runs out or a jump that leaves it ends the program as a fatal
// error.
TEST(Interpreter, MalformedScriptsAreReported) {
    struct Case {
        const char* source;
        const char* message;
        size_t errors;
        bool fatal = false;
    } cases[] = {
        {"jmp 1000\nend", "ジャンプ先 1000 が", 1, true},
        {"push 0\njz 0x7FFFFFFF\nend", "ジャンプ先", 1, true},
        {"push 1", "スクリプトがコードの終わりを越えました", 1, true},
        {"bytes 0x32 0 0", "スクリプトがコードの終わりを越えました", 1, true},
        {"bytes 0x15 0xFF 0xFF", "スクリプトがコードの終わりを越えました", 1, true},
        {"sjis \"あい\"", "スクリプトがコードの終わりを越えました", 1,
         true},  // text run without terminator
        {"bytes 0x0B 0x41", "スクリプトがコードの終わりを越えました", 1,
         true},  // UTF-8 text without terminator
        {"function 1 0\njmp 1000\nendfunction\ncall 1\nend", "ジャンプ先 1000 が", 1, true},
        {"read byte 0\nend", "変数の番号 0 が", 1},
        {"read word 0\nend", "変数の番号 0 が", 1},
        {"read sys 56\nend", "変数の番号 56 が", 1},
        {"read sys -1\nend", "変数の番号 4294967295 が", 1},
        {"read val 0\nend", "変数の番号 0 が", 1},
        {"read buf8 0\nend", "変数の番号 0 が", 1},
        {"read buf16 0x80000000\nend", "変数の番号 2147483648 が", 1},
        {"read buf32 0x40000000\nend", "変数の番号 1073741824 が", 1},
        {"push 1\nstore byte 0\nend", "変数の番号 0 が", 1},
        {"push 1\nstore buf32 -1\nend", "変数の番号", 1},
        {"push 1\nstore val 5\nend", "変数の番号 5 が", 1},
        {"read local 0\nend", "ファンクションの外で", 1},
        {"push 1\nstore local 0\nend", "ファンクションの外で", 1},
        {"function 1 1\nread local 3\nreturn\nendfunction\npush 1\ncall 1\nend", "変数の番号 3 が",
         1},
        {"function 1 3\nreturn\nendfunction\npush 1\ncall 1\nend", "スタックが存在しません", 2},
        {"function 1 100000\nreturn\nendfunction\ncall 1\nend", "Liblary ID:1 の引数が多すぎます",
         1},
        {"return", "ファンクションの外で", 1},
        {"push 5\ndiscard\nend", "スタックが存在しません", 2},
    };
    for (const Case& c : cases) {
        TestDocument doc;
        doc.RunSource(c.source);
        ASSERT_EQ(doc.errors.size(), c.errors) << c.source;
        EXPECT_NE(doc.errors[0].find(c.message), std::string::npos) << c.source << doc.errors[0];
        EXPECT_EQ(doc.FatalError(), c.fatal) << c.source;
        if (!c.fatal) {
            EXPECT_EQ(doc.currentScript, nullptr) << c.source;  // the run has ended
        }
    }
}

TEST(Interpreter, BrokenHeadersFailToLoadWithTheScriptErrorText) {
    // The bytes are: an empty file, a file of 4 bytes, a count of 5 with only 3 bytes after the
    // header, and an all-0xFF header. Each must throw a CString.
    const std::vector<std::vector<uint8_t>> files = {
        {},
        {1, 0, 0, 0},
        {5, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    for (const auto& bytes : files) {
        TestDocument doc;
        (*doc.files)["bad.mes"] = bytes;
        EXPECT_THROW(doc.OpenScriptArchive("bad.mes"), CString);
    }
    TestDocument doc;
    doc.AddScript("caller.mes", "line 12\nend");
    doc.Start("caller.mes");
    doc.ScriptFrame();
    doc.ScriptFrame();  // sets the line
    try {
        doc.OpenScriptArchive("missing.mes");
        FAIL();
    } catch (const CString& e) {
        EXPECT_EQ(e.Str(), "caller.mes(12)\nファイルオープンエラー\nmissing.mes");
    }
}

// A script found nowhere is named in the message, unless an archive of the
// list is missing or too short for its header: then that archive is.
TEST(Interpreter, AMissingScriptArchiveIsNamed) {
    TempDir dir;
    ArchiveWriter writer(false);
    writer.Add("OTHER.MES", "x");
    const std::string present = dir.Write("present.arc", writer.Build());
    const std::string missing = dir.File("missing.arc");
    const std::string empty = dir.Write("empty.arc", "");
    const std::string cut = dir.Write("cut.arc", std::string(3, '\0'));
    struct Case {
        std::string list;
        std::string message;
        // Case language 0 gives English messages, 1 and 2 give the two Chinese texts, and 3 gives
        // the Japanese ones.
        int32_t language = 3;  // the player's
    } cases[] = {
        {present, "ファイルオープンエラー\nstart.mes"},
        {present + ";" + missing,
         "ファイルが見つかりません\n" + missing + "\n指定されたファイルが見つかりません。"},
        {missing,
         "ファイルが見つかりません\n" + missing +
             "\nThe archive file could not be opened.\nThe system cannot find the file specified.",
         0},
        {missing,
         "ファイルが見つかりません\n" + missing + "\n无法打开档案文件。\n系统找不到指定的文件。",
         1},
        {empty, "アーカイブのヘッダー情報が読み込めません\n" + empty},
        {present + ";" + cut, "アーカイブのヘッダー情報が読み込めません\n" + cut},
        {empty, "The archive's header cannot be read.\n" + empty, 0},
        {cut, "無法讀取封存檔的標頭資訊\n" + cut, 2},
    };
    // Archive lists are separated by ';'. A missing or truncated archive anywhere in the list is
    // named instead of the script.
    for (const Case& c : cases) {
        SetPlayerLanguage(c.language);
        CScriptArchive archive(c.list.c_str(), false);
        try {
            archive.ReadEntry("start.mes");
            ADD_FAILURE() << c.list;
        } catch (const CString& e) {
            EXPECT_EQ(e.Str(), c.message) << c.list;
        }
    }
    // Put back to language 3 so that tests after this one read the messages they expect.
    SetPlayerLanguage(3);
}

TEST(Interpreter, TableEntriesOutsideTheCodeAreRefused) {
    // First table: entry 0 inside, entry 1 far past the code.
    std::vector<uint8_t> file = {2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0x00, 0x00};
    // The script is loaded directly, without a document, to reach the entry tables.
    CScript script;
    CStringUTF8 error;
    ASSERT_TRUE(script.Load("t.mes", file, &error));
    EXPECT_TRUE(script.JumpToEntryA(0));
    // Entry 0 of the first table points at code position 1.
    EXPECT_EQ(script.GetPosition(), 1u);
    EXPECT_FALSE(script.JumpToEntryA(1));
    EXPECT_FALSE(script.JumpToEntryA(2));
    EXPECT_FALSE(script.JumpToEntryB(0));
    // Refused jumps leave the position where entry 0 put it.
    EXPECT_EQ(script.GetPosition(), 1u);
}

}  // namespace
