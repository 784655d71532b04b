/*
 * Turns the line-based assembly text into script bytes in one pass, then patches label operands in
 * a second. Run cuts the source into lines and Tokenize splits each line into bare words and
 * quoted texts. Leading "name:" words bind labels to the current code offset, and Instruction
 * appends each opcode and its operands to out_.code. A label operand that cannot be resolved yet
 * gets four zero bytes and a Fixup; after the last line every placeholder is overwritten with its
 * label's offset, so jumps may point forward. File puts the two offset tables in front of the
 * code.
 */
#include "tests/tools/script_assembler.h"

#include <cctype>
#include <stdexcept>

#include "core/string.h"

namespace {

// A word or a quoted text. isText keeps a quoted "end" or "byte" from being read as an instruction
// or a variable kind.
struct Token {
    bool isText = false;
    std::string text;
};

// A label operand still to be patched: at is the offset of its four placeholder bytes in code, and
// line is the source line to name if the label is never defined.
struct Fixup {
    size_t at;
    std::string label;
    int line;
};

class Assembler {
public:
    AssembledScript Run(std::string_view source);

private:
    // Every error goes through here, so the message carries line_, which Run resets before
    // reporting an unknown label.
    [[noreturn]] void Fail(const std::string& why) const {
        throw std::runtime_error("line " + std::to_string(line_) + ": " + why);
    }
    std::vector<Token> Tokenize(std::string_view line);
    void Instruction(const std::vector<Token>& t);
    void Emit(uint8_t b) { out_.code.push_back(b); }
    // Operands inside the code are big-endian: 0x12345678 emits 12 34 56 78, unlike the
    // little-endian words File writes.
    void EmitU32(uint32_t v) {
        for (int i = 3; i >= 0; --i) Emit(static_cast<uint8_t>(v >> (8 * i)));
    }
    void EmitTarget(const Token& t);
    // A negative value goes out as its two's-complement bits, so -1 emits 32 FF FF FF FF.
    void EmitPush(int32_t v) {
        Emit(0x32);
        EmitU32(static_cast<uint32_t>(v));
    }
    int64_t Number(const Token& t) const;
    bool IsNumber(const Token& t) const;
    std::string Sjis(const Token& t) const;
    // t[0] is the instruction itself, so min and max count it: "read KIND [INDEX]" is Want(t, 2,
    // 3).
    void Want(const std::vector<Token>& t, size_t min, size_t max) const {
        if (t.size() < min || t.size() > max) Fail("wrong number of operands for " + t[0].text);
    }
    // Entry n takes the offset of the instruction being emitted, read before its opcode is pushed.
    // Gaps below n are filled with 0, and a repeated n overwrites the earlier offset. Example:
    // checkpoint 3 at code offset 40 with an empty table gives {0, 0, 0, 40}.
    void SetTable(std::vector<uint32_t>& table, int64_t n) {
        if (n < 0 || n > 100000) Fail("table index out of range");
        if (table.size() <= static_cast<size_t>(n)) table.resize(n + 1, 0);
        table[n] = static_cast<uint32_t>(out_.code.size());
    }

    AssembledScript out_;
    std::vector<Fixup> fixups_;
    std::vector<std::string> functionEnds_;
    int line_ = 0;
    int anonymous_ = 0;
};

std::vector<Token> Assembler::Tokenize(std::string_view s) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        // Commas count as spaces, so "bytes 1, 2" and "bytes 1 2" give the same tokens.
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            ++i;
        } else if (c == ';') {
            break;
        } else if (c == '"') {
            Token t;
            t.isText = true;
            for (++i;; ++i) {
                if (i >= s.size()) Fail("text without closing quote");
                if (s[i] == '"') break;
                if (s[i] == '\\') {
                    if (++i >= s.size()) Fail("text without closing quote");
                    char e = s[i];
                    if (e == 'n')
                        t.text += '\n';
                    else if (e == '"' || e == '\\')
                        t.text += e;
                    else
                        Fail(std::string("unknown escape \\") + e);
                } else {
                    t.text += s[i];
                }
            }
            // Steps past the closing quote; an empty "" still yields a text token.
            ++i;
            tokens.push_back(t);
        } else {
            size_t start = i;
            // A bare word also ends at a quote, so abc"x" gives the word abc and then the text x.
            while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != ',' &&
                   s[i] != ';' && s[i] != '"')
                ++i;
            tokens.push_back({false, std::string(s.substr(start, i - start))});
        }
    }
    return tokens;
}

// Only the first character is checked, so a label name starting with a digit is taken for a number
// and then fails in Number.
bool Assembler::IsNumber(const Token& t) const {
    if (t.isText || t.text.empty()) return false;
    char c = t.text[0];
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+';
}

int64_t Assembler::Number(const Token& t) const {
    if (!IsNumber(t)) Fail("expected a number, got " + t.text);
    size_t used = 0;
    int64_t v = 0;
    try {
        // Base 0 reads 0x as hex and, by the same rule, a leading 0 as octal, so 010 is 8.
        v = std::stoll(t.text, &used, 0);
    } catch (...) {
        Fail("bad number " + t.text);
    }
    if (used != t.text.size()) Fail("bad number " + t.text);
    // Both the signed and the unsigned 32-bit forms pass, so 0xFFFFFFFF and -1 give the same four
    // bytes.
    if (v < INT32_MIN || v > UINT32_MAX) Fail("number out of range " + t.text);
    return v;
}

std::string Assembler::Sjis(const Token& t) const {
    if (!t.isText) Fail("expected a text in quotes");
    std::string bytes = WideToAnsi(Utf8ToWide(t.text));
    // Two bytes a character: each step looks at a lead byte.
    for (size_t i = 0; i < bytes.size(); i += 2) {
        uint8_t b = static_cast<uint8_t>(bytes[i]);
        // Every even offset must hold a lead byte, so any single-byte character in the converted
        // text, such as an ASCII letter, fails.
        bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF);
        if (!lead) Fail("a Shift-JIS text holds only two-byte characters: " + t.text);
    }
    return bytes;
}

void Assembler::EmitTarget(const Token& t) {
    if (IsNumber(t)) {
        EmitU32(static_cast<uint32_t>(Number(t)));
        return;
    }
    // The label is looked up only after the whole source has been read, in Run; the placeholder
    // keeps later offsets right until then.
    fixups_.push_back({out_.code.size(), t.text, line_});
    EmitU32(0);
}

const char* const kKinds[] = {"byte", "word", "sys", "val", "local", "buf8", "buf16", "buf32"};

void Assembler::Instruction(const std::vector<Token>& t) {
    const std::string& op = t[0].text;
    static const std::map<std::string, uint8_t> simple = {
        {"end", 0x00},  {"return", 0x01}, {"add", 0x34},    {"sub", 0x35},     {"mul", 0x36},
        {"div", 0x37},  {"mod", 0x38},    {"random", 0x39}, {"and", 0x3A},     {"or", 0x3B},
        {"band", 0x3C}, {"bor", 0x3D},    {"lt", 0x3E},     {"gt", 0x3F},      {"le", 0x40},
        {"ge", 0x41},   {"eq", 0x42},     {"ne", 0x43},     {"discard", 0xFE},
    };
    if (auto it = simple.find(op); it != simple.end()) {
        Want(t, 1, 1);
        Emit(it->second);
    } else if (op == "read" || op == "store") {
        Want(t, 2, 3);
        int kind = -1;
        for (int k = 0; k < 8; ++k)
            if (t[1].text == kKinds[k]) kind = k;
        // A quoted kind name is refused even when its text matches.
        if (kind < 0 || t[1].isText) Fail("unknown variable kind " + t[1].text);
        if (t.size() == 3) EmitPush(static_cast<int32_t>(Number(t[2])));
        // kind is the index in kKinds, so "store buf8" (index 5) emits 0x0C + 5 = 0x11.
        Emit(static_cast<uint8_t>((op == "read" ? 0x02 : 0x0C) + kind));
    } else if (op == "text" || op == "textrun") {
        Want(t, 2, 2);
        std::string bytes = Sjis(t[1]);
        if (op == "textrun") Emit(0x0A);
        // The check comes after conversion; textrun may be empty and then emits just 0A 00.
        if (bytes.empty() && op == "text") Fail("a bare text run cannot be empty");
        for (char c : bytes) Emit(static_cast<uint8_t>(c));
        Emit(0);
    } else if (op == "utext") {
        Want(t, 2, 2);
        if (!t[1].isText) Fail("expected a text in quotes");
        Emit(0x0B);
        for (char c : t[1].text) Emit(static_cast<uint8_t>(c));
        Emit(0);
    } else if (op == "jz" || op == "jmp" || op == "define" || op == "choice") {
        Want(t, 2, 2);
        Emit(op == "jz" ? 0x14 : op == "jmp" ? 0x15 : op == "define" ? 0x16 : 0x1B);
        EmitTarget(t[1]);
    } else if (op == "function") {
        Want(t, 3, 3);
        if (!functionEnds_.empty()) Fail("functions do not nest");
        // COUNT is pushed before ID, so ID is on top of the stack when 0x16 runs.
        EmitPush(static_cast<int32_t>(Number(t[2])));
        EmitPush(static_cast<int32_t>(Number(t[1])));
        // The generated name starts with a space, which no source label can contain because
        // Tokenize splits at whitespace, so the two cannot clash.
        functionEnds_.push_back(" function end " + std::to_string(anonymous_++));
        Emit(0x16);
        EmitTarget({false, functionEnds_.back()});
    } else if (op == "endfunction") {
        Want(t, 1, 1);
        if (functionEnds_.empty()) Fail("endfunction without function");
        // Binds the end label to the offset just past the body; the patch pass writes it into the
        // placeholder that follows the function's 0x16.
        out_.labels[functionEnds_.back()] = static_cast<uint32_t>(out_.code.size());
        functionEnds_.pop_back();
    } else if (op == "call" || op == "lib") {
        Want(t, 1, 2);
        if (t.size() == 2) EmitPush(static_cast<int32_t>(Number(t[1])));
        Emit(op == "call" ? 0x17 : 0x18);
    } else if (op == "checkpoint" || op == "choicepoint") {
        Want(t, 2, 2);
        int64_t n = Number(t[1]);
        SetTable(op == "checkpoint" ? out_.tableA : out_.tableB, n);
        Emit(op == "checkpoint" ? 0x19 : 0x1A);
        EmitU32(static_cast<uint32_t>(n));
    } else if (op == "newline" || op == "ruby") {
        Want(t, 1, 1);
        Emit(0x1C);
        Emit(op == "newline" ? 0 : 1);
    } else if (op == "escape") {
        Want(t, 2, 2);
        Emit(0x1C);
        Emit(static_cast<uint8_t>(Number(t[1])));
    } else if (op == "push") {
        Want(t, 2, 2);
        if (t[1].isText) {
            Emit(0x33);
            for (char c : t[1].text) Emit(static_cast<uint8_t>(c));
            Emit(0);
        } else {
            EmitPush(static_cast<int32_t>(Number(t[1])));
        }
    } else if (op == "line") {
        Want(t, 2, 2);
        EmitPush(static_cast<int32_t>(Number(t[1])));
        Emit(0xFF);
    } else if (op == "bytes") {
        // Quoted texts go out as their UTF-8 bytes unchecked; numbers must fit in one byte.
        Want(t, 2, SIZE_MAX);
        for (size_t i = 1; i < t.size(); ++i) {
            if (t[i].isText) {
                for (char c : t[i].text) Emit(static_cast<uint8_t>(c));
            } else {
                int64_t b = Number(t[i]);
                if (b < 0 || b > 255) Fail("byte out of range " + t[i].text);
                Emit(static_cast<uint8_t>(b));
            }
        }
    } else if (op == "sjis") {
        Want(t, 2, 2);
        for (char c : Sjis(t[1])) Emit(static_cast<uint8_t>(c));
    } else if (op == "u32") {
        Want(t, 2, 2);
        EmitTarget(t[1]);
    } else {
        Fail("unknown instruction " + op);
    }
}

AssembledScript Assembler::Run(std::string_view source) {
    size_t pos = 0;
    // The <= makes a source that ends in a newline, or an empty source, produce one last empty
    // line; pos = end + 1 then passes the size and ends the loop.
    while (pos <= source.size()) {
        size_t end = source.find('\n', pos);
        if (end == std::string_view::npos) end = source.size();
        ++line_;
        std::vector<Token> t = Tokenize(source.substr(pos, end - pos));
        pos = end + 1;
        // Several labels may open a line and all bind the same offset. A lone ":" is not a label,
        // and a line holding only labels binds them to the next instruction.
        while (!t.empty() && !t[0].isText && t[0].text.size() > 1 && t[0].text.back() == ':') {
            std::string name = t[0].text.substr(0, t[0].text.size() - 1);
            if (!out_.labels.emplace(name, static_cast<uint32_t>(out_.code.size())).second)
                Fail("label defined twice: " + name);
            t.erase(t.begin());
        }
        if (t.empty()) continue;
        if (t[0].isText) Fail("an instruction cannot start with a text");
        Instruction(t);
    }
    if (!functionEnds_.empty()) Fail("function without endfunction");
    for (const Fixup& f : fixups_) {
        auto it = out_.labels.find(f.label);
        if (it == out_.labels.end()) {
            // Names the line that used the label, not the last line of the source.
            line_ = f.line;
            Fail("unknown label " + f.label);
        }
        // Patched big-endian, matching EmitU32.
        for (int i = 0; i < 4; ++i)
            out_.code[f.at + i] = static_cast<uint8_t>(it->second >> (8 * (3 - i)));
    }
    return out_;
}

void AppendLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

// Two little-endian counts, then tableA's and tableB's offsets, then the code. Offsets count from
// the start of the code, not of the file: one checkpoint at offset 0 and no choicepoints give 01
// 00 00 00, 00 00 00 00, 00 00 00 00, then the code.
std::vector<uint8_t> AssembledScript::File() const {
    std::vector<uint8_t> out;
    AppendLe32(out, static_cast<uint32_t>(tableA.size()));
    AppendLe32(out, static_cast<uint32_t>(tableB.size()));
    for (uint32_t v : tableA) AppendLe32(out, v);
    for (uint32_t v : tableB) AppendLe32(out, v);
    out.insert(out.end(), code.begin(), code.end());
    return out;
}

AssembledScript AssembleScript(std::string_view source) {
    return Assembler().Run(source);
}

std::vector<uint8_t> AssembleScriptFile(std::string_view source) {
    return AssembleScript(source).File();
}

// Drops the tables and labels, though checkpoint and choicepoint still emit their opcodes.
std::vector<uint8_t> AssembleCode(std::string_view source) {
    return AssembleScript(source).code;
}
