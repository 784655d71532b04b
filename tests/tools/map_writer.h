// Writes .map language tables for tests and the sample game.
//
// Layout (little-endian): u32 count N, N index entries (i32 text id, i32 byte
// offset of the text from the start of the file), then the texts as UTF-16
// code units, each ending with a 0 unit.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct MapText {
    int32_t id;
    std::u16string text;
};

// One index entry per text, in order, each pointing at its own copy of the
// text right after the index.
std::string BuildLanguageTable(const std::vector<MapText>& texts);
// The same bytes with the index given as it is (offsets counted from the
// start of the file) and the text block appended after the index: for
// hand-made tables with shared, odd or wrong offsets.
std::string BuildLanguageTableRaw(uint32_t count,
                                  const std::vector<std::pair<int32_t, int32_t>>& index,
                                  const std::u16string& block);
// The readable source: one text a line, "<id> <text>" in UTF-8 (the text is
// everything after the first space or tab and keeps its backslash
// sequences); blank lines and lines starting with ";" are skipped. Throws
// std::runtime_error on a line without an id.
std::vector<MapText> ParseLanguageTableSource(const std::string& source);
