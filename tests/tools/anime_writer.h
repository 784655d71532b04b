// Writes animation data blocks for tests and the sample game: the offset
// table of 320 programs, the command table and the programs, from readable
// parts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class AnimeDataWriter {
public:
    // Program bytes, one instruction at a time.
    class Program {
    public:
        Program& Op(uint8_t opcode);
        Program& Op(uint8_t opcode, int32_t operand);
        Program& Raw(std::vector<uint8_t> bytes);
        const std::vector<uint8_t>& Bytes() const { return bytes_; }

    private:
        std::vector<uint8_t> bytes_;
    };

    // Appends a command record; returns its index.
    int32_t AddCommand(int32_t kind, int32_t sourceX, int32_t sourceY, int32_t width,
                       int32_t height, int32_t destX, int32_t destY);
    // The program of group g, entry i.
    void SetProgram(int32_t g, int32_t i, const Program& program);
    // Replaces the stored offset of group g, entry i (after Build lays out
    // the programs), to make malformed blocks.
    void OverrideOffset(int32_t g, int32_t i, uint32_t offset);

    // The block: offset table, commands, then the programs in entry order.
    std::vector<uint8_t> Build() const;

private:
    std::vector<int32_t> commands_;
    std::vector<uint8_t> programs_[320];
    bool hasProgram_[320] = {};
    bool overridden_[320] = {};
    uint32_t overrides_[320] = {};
};
