// One loaded .mes script: two offset tables and the byte code, with its read
// cursor, resident flag and line number.
//
// File form: u32 nA, u32 nB (little-endian), u32 tableA[nA], u32 tableB[nB],
// then the code to the end. Code offset 0 is the first code byte.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/string.h"

// Reads whole entries of the script archive. Throws a CString with the
// archive's message when the entry cannot be opened or read.
class IScriptArchive {
public:
    virtual ~IScriptArchive() = default;
    virtual std::vector<uint8_t> ReadEntry(const CStringUTF8& name) = 0;
};

// Always owned through std::shared_ptr: the running list, the return stack,
// the function map and the choice lists all share it.
class CScript : public std::enable_shared_from_this<CScript> {
public:
    CScript();
    ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Takes the file bytes and derives the tables and the code base; false
    // (with the reason) when the tables run past the end of the bytes.
    bool Load(const CStringUTF8& name, std::vector<uint8_t> bytes, CStringUTF8* error);
    // Code bytes with no offset tables (an attached script).
    void LoadCode(const CStringUTF8& name, const uint8_t* code, size_t size);

    // The byte at the cursor, then the cursor moves by n (n = 0 peeks).
    // Past the end of the code: 0, and the overrun mark is set.
    uint8_t ReadByte(uint32_t n) {
        if (cursor_ < codeSize_) {
            uint8_t b = code_[cursor_];
            cursor_ += n;
            return b;
        }
        overrun_ = true;
        return 0;
    }
    CStringUTF8 GetName() const { return name_; }
    const CStringUTF8& Name() const { return name_; }
    uint32_t GetPosition() const { return cursor_; }
    // Jumps: false (and no move) when the index or the target lies outside.
    bool JumpToEntryA(uint32_t i) { return JumpToEntry(0, i); }
    bool JumpToEntryB(uint32_t i) { return JumpToEntry(1, i); }
    bool Seek(uint32_t offset) {
        if (offset > codeSize_) return false;
        cursor_ = offset;
        return true;
    }
    bool IsKept() const { return kept_; }
    void SetKept() { kept_ = true; }
    // The current code byte; valid while the script stays loaded.
    const uint8_t* Tell() const { return code_ + cursor_; }

    uint32_t CodeSize() const { return codeSize_; }
    const uint8_t* Code() const { return code_; }
    uint32_t TableSize(int table) const { return table == 0 ? countA_ : countB_; }
    // Set when a read went past the end of the code.
    bool Overrun() const { return overrun_; }
    bool TakeOverrun() {
        bool o = overrun_;
        overrun_ = false;
        return o;
    }

    int32_t line = 0;  // set by the line-number instruction

    // Live CScript objects; the shared script archive goes with the last one.
    static int LiveCount();

private:
    bool JumpToEntry(int table, uint32_t i);

    std::vector<uint8_t> bytes_;
    const uint8_t* code_ = nullptr;
    uint32_t codeSize_ = 0;
    uint32_t countA_ = 0, countB_ = 0;
    uint32_t cursor_ = 0;
    bool kept_ = false;
    bool overrun_ = false;
    CStringUTF8 name_;
};

// The shared script archive: created by the first script open, deleted when
// the last CScript is destroyed.
IScriptArchive* SharedScriptArchive();
void SetSharedScriptArchive(std::unique_ptr<IScriptArchive> archive);
