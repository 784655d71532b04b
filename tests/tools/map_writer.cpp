/*
 * Writes .map language tables and reads their text source. BuildLanguageTable works out each
 * text's file offset and passes the index and the UTF-16 block to BuildLanguageTableRaw, which
 * writes the bytes in little-endian order. ParseLanguageTableSource turns "<id> <text>" lines into
 * the MapText list that BuildLanguageTable takes.
 */
#include "tests/tools/map_writer.h"

#include <stdexcept>

#include "core/string.h"

namespace {

void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutUnits(std::string& out, const std::u16string& units) {
    for (char16_t u : units) {
        out.push_back(static_cast<char>(u & 0xFF));
        // Each UTF-16 unit is written low byte first.
        out.push_back(static_cast<char>(u >> 8));
    }
}

}  // namespace

std::string BuildLanguageTable(const std::vector<MapText>& texts) {
    std::vector<std::pair<int32_t, int32_t>> index;
    std::u16string block;
    // The texts start after the 4-byte count and 8 bytes per entry. For two texts "ab" and "c",
    // the base is 20, so the offsets are 20 and 26 (2 × 3 units for "ab" and its terminator).
    const size_t base = 4 + 8 * texts.size();
    for (const MapText& t : texts) {
        index.emplace_back(t.id, static_cast<int32_t>(base + 2 * block.size()));
        block += t.text;
        block.push_back(0);
    }
    return BuildLanguageTableRaw(static_cast<uint32_t>(texts.size()), index, block);
}

std::string BuildLanguageTableRaw(uint32_t count,
                                  const std::vector<std::pair<int32_t, int32_t>>& index,
                                  const std::u16string& block) {
    std::string out;
    Put32(out, count);
    // The index is written as given; count is never checked against its size.
    for (const auto& [id, offset] : index) {
        Put32(out, static_cast<uint32_t>(id));
        Put32(out, static_cast<uint32_t>(offset));
    }
    PutUnits(out, block);
    return out;
}

std::vector<MapText> ParseLanguageTableSource(const std::string& source) {
    std::vector<MapText> texts;
    size_t at = 0;
    // The <= reads a final line that has no trailing newline. After a closing '\n' it yields one
    // empty line, which is skipped.
    while (at <= source.size()) {
        size_t end = source.find('\n', at);
        if (end == std::string::npos) end = source.size();
        std::string line = source.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        const size_t gap = line.find_first_of(" \t");
        size_t used = 0;
        int32_t id = 0;
        try {
            // Base 0 accepts 0x hex and leading-0 octal. With no separator, the whole line is the
            // id field.
            id = static_cast<int32_t>(std::stol(line.substr(0, gap), &used, 0));
        } catch (const std::exception&) {
            used = 0;
        }
        // The whole id field must parse: "12a text" throws, as does any std::stol failure.
        if (used == 0 || used != line.substr(0, gap).size())
            throw std::runtime_error("language table line without an id: " + line);
        // Only the first separator is dropped, so further spaces stay in the text. A line holding
        // only an id gives an empty text.
        const std::string text = gap == std::string::npos ? std::string() : line.substr(gap + 1);
        texts.push_back(MapText{id, Utf8ToWide(text)});
    }
    return texts;
}
