/*
 * Checks the test script assembler: each instruction becomes the byte code's bytes, labels resolve
 * to code offsets forward and back, checkpoints and choicepoints fill the two offset tables that
 * the file's header carries, and source it cannot encode throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/tools/script_assembler.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An integer operand is 0x32 and a four-byte big-endian word, so -2 becomes FF FF FF FE.
// Instructions that take an index (store, read, lib, line) push it first and then add their own
// opcode byte.
TEST(ScriptAssembler, EncodesInstructionsAsTheByteCodeTables) {
    const char* source = R"(
        start:  push 1            ; 0x32 with a big-endian word
                push -2
                store val 7       ; index pushed, then 0x0F
                read sys 55
                add
                jz start
                push "ab"
                lib 14
                line 3
                end
    )";
    // jz start resolves to 0 because the label is at the first byte. A string push is 0x33, its
    // bytes, then a terminating 0.
    const Bytes golden = {
        0x32, 0,    0,    0,    1,           // push 1
        0x32, 0xFF, 0xFF, 0xFF, 0xFE,        // push -2
        0x32, 0,    0,    0,    7,    0x0F,  // store val 7
        0x32, 0,    0,    0,    55,   0x04,  // read sys 55
        0x34,                                // add
        0x14, 0,    0,    0,    0,           // jz start
        0x33, 'a',  'b',  0,                 // push "ab"
        0x32, 0,    0,    0,    14,   0x18,  // lib 14
        0x32, 0,    0,    0,    3,    0xFF,  // line 3
        0x00,
    };
    EXPECT_EQ(AssembleCode(source), golden);
}

TEST(ScriptAssembler, FillsBothOffsetTablesAndForwardLabels) {
    const char* source = R"(
                jmp over
                bytes 0xAA
        over:   checkpoint 1
                choicepoint 0
                function 5 2
                read local 0
                return
                endfunction
                choice after
                utext "x"
                end
        after:  newline
                text "あ"
                end
    )";
    AssembledScript s = AssembleScript(source);
    // jmp over resolves forward to 6, which is the 5-byte jmp plus the one raw byte. A function
    // pushes its count and id and then defines with its end offset, here 38. A choice's operand,
    // 47, is the offset just past its 4-byte label code at 43.
    const Bytes code = {
        0x15, 0,    0,    0,    6,                        // 0: jmp over
        0xAA,                                             // 5
        0x19, 0,    0,    0,    1,                        // 6: checkpoint 1
        0x1A, 0,    0,    0,    0,                        // 11: choicepoint 0
        0x32, 0,    0,    0,    2,  0x32, 0,    0, 0, 5,  // 16: push count, push id
        0x16, 0,    0,    0,    38,                       // 26: define, the body ends at 38
        0x32, 0,    0,    0,    0,  0x06, 0x01,           // 31: read local 0, return
        0x1B, 0,    0,    0,    47,                       // 38: choice, its label ends at 47
        0x0B, 'x',  0,    0x00,                           // 43: the label code
        0x1C, 0x00,                                       // 47: newline
        0x82, 0xA0, 0x00,                                 // 49: text "あ"
        0x00,                                             // 52
    };
    EXPECT_EQ(s.code, code);
    EXPECT_EQ(s.tableA, (std::vector<uint32_t>{0, 6}));
    EXPECT_EQ(s.tableB, (std::vector<uint32_t>{11}));
    const Bytes file = s.File();
    // The header is five little-endian words, unlike the big-endian operands: the sizes of table A
    // (2) and table B (1), then the entries 0, 6 and 11. The code follows from byte 20.
    const Bytes header = {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 11, 0, 0, 0};
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 20), header);
    EXPECT_EQ(Bytes(file.begin() + 20, file.end()), s.code);
}

TEST(ScriptAssembler, RejectsWhatItCannotEncode) {
    const char* bad[] = {
        "jmp nowhere",           // unknown label
        "text \"abc\"",          // single-byte characters in a Shift-JIS text
        "read flag 1",           // unknown kind
        "push 99999999999",      // out of range
        "function 1 0\nreturn",  // no endfunction
        "frobnicate",            // unknown instruction
        "a:\na:",                // label twice
    };
    // Streaming the source names the failing case.
    for (const char* source : bad) EXPECT_THROW(AssembleCode(source), std::runtime_error) << source;
}

}  // namespace
