// Builds .mes scripts from a small readable syntax, for tests and the sample
// game. One instruction per line; ";" starts a comment; "name:" defines a
// label at the next instruction. Numbers are decimal or 0x hex; texts are in
// double quotes with \" \\ and \n.
//
//   end | return                  0x00 | 0x01
//   read KIND [INDEX]             0x02-0x09 (with INDEX: push INDEX first)
//   store KIND [INDEX]            0x0C-0x13 (the value must be pushed first)
//       KIND: byte word sys val local buf8 buf16 buf32
//   text "..."                    a bare Shift-JIS text run (starts with a
//                                 two-byte character), then 0
//   textrun "..."                 0x0A, Shift-JIS text, 0
//   utext "..."                   0x0B, UTF-8 text, 0
//   jz TARGET | jmp TARGET        0x14 | 0x15 with a label or an offset
//   define TARGET                 0x16: function body follows, TARGET is its end
//   function ID COUNT / endfunction
//                                 push COUNT, push ID, 0x16 past endfunction
//   call [ID] | lib [ID]          0x17 | 0x18 (with ID: push ID first)
//   checkpoint N                  0x19 N; first table entry N = this instruction
//   choicepoint N                 0x1A N; second table entry N = this instruction
//   choice TARGET                 0x1B: label code follows, TARGET is past it
//   newline | ruby | escape N     0x1C 0 | 0x1C 1 | 0x1C N
//   push N | push "..."           0x32 N | 0x33 UTF-8 text 0
//   add sub mul div mod random and or band bor lt gt le ge eq ne
//                                 0x34-0x43
//   discard                       0xFE: drops the top three values
//   line N                        push N, 0xFF
//   bytes B... | bytes "..."      raw bytes (texts as UTF-8, no terminator)
//   sjis "..."                    raw Shift-JIS bytes, no terminator
//   u32 TARGET                    raw big-endian word
// Errors throw std::runtime_error naming the line.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct AssembledScript {
    std::vector<uint32_t> tableA, tableB;
    std::vector<uint8_t> code;
    std::map<std::string, uint32_t> labels;

    // The file form: counts, tables, code.
    std::vector<uint8_t> File() const;
    uint32_t Label(const std::string& name) const { return labels.at(name); }
};

AssembledScript AssembleScript(std::string_view source);
// The file bytes of AssembleScript.
std::vector<uint8_t> AssembleScriptFile(std::string_view source);
// The code bytes only, for attached scripts.
std::vector<uint8_t> AssembleCode(std::string_view source);
