/*
 * Lays out an animation data block. It starts with a 1280-byte table of 320 little-endian u32
 * offsets, followed by command records of seven int32 each. Each set program is then appended in
 * entry order, with its absolute offset written into the table. Program collects instruction
 * bytes, AddCommand, SetProgram and OverrideOffset fill the writer, and Build produces the block
 * from them.
 */
#include "tests/tools/anime_writer.h"

namespace {

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int n = 0; n < 4; ++n) out[at + n] = static_cast<uint8_t>(v >> (8 * n));
}

}  // namespace

AnimeDataWriter::Program& AnimeDataWriter::Program::Op(uint8_t opcode) {
    bytes_.push_back(opcode);
    return *this;
}

// The operand follows the opcode as 4 little-endian bytes, 5 bytes in all.
AnimeDataWriter::Program& AnimeDataWriter::Program::Op(uint8_t opcode, int32_t operand) {
    bytes_.push_back(opcode);
    const size_t at = bytes_.size();
    bytes_.resize(at + 4);
    PutU32(bytes_, at, static_cast<uint32_t>(operand));
    return *this;
}

AnimeDataWriter::Program& AnimeDataWriter::Program::Raw(std::vector<uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

int32_t AnimeDataWriter::AddCommand(int32_t kind, int32_t sourceX, int32_t sourceY, int32_t width,
                                    int32_t height, int32_t destX, int32_t destY) {
    commands_.insert(commands_.end(), {kind, sourceX, sourceY, width, height, destX, destY});
    // Each record is seven ints, so after the third call there are 21 and the index is 2.
    return static_cast<int32_t>(commands_.size() / 7 - 1);
}

void AnimeDataWriter::SetProgram(int32_t g, int32_t i, const Program& program) {
    // g*32+i must lie below 320, so g runs from 0 to 9 while i stays below 32.
    programs_[g * 32 + i] = program.Bytes();
    hasProgram_[g * 32 + i] = true;
}

void AnimeDataWriter::OverrideOffset(int32_t g, int32_t i, uint32_t offset) {
    overridden_[g * 32 + i] = true;
    overrides_[g * 32 + i] = offset;
}

std::vector<uint8_t> AnimeDataWriter::Build() const {
    std::vector<uint8_t> out(1280 + commands_.size() * 4, 0);
    for (size_t n = 0; n < commands_.size(); ++n) {
        PutU32(out, 1280 + 4 * n, static_cast<uint32_t>(commands_[n]));
    }
    for (int n = 0; n < 320; ++n) {
        if (hasProgram_[n]) {
            // The offset is the block's length just before the program is appended, so it points
            // at the program's first byte. An unset entry keeps offset 0.
            PutU32(out, 4 * n, static_cast<uint32_t>(out.size()));
            out.insert(out.end(), programs_[n].begin(), programs_[n].end());
        }
        // The override is applied after layout, so the program's bytes are still written but the
        // table points where the test chose.
        if (overridden_[n]) PutU32(out, 4 * n, overrides_[n]);
    }
    return out;
}
