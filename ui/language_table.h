// Language tables: the engine's own texts in the player's language. One .map
// file per language in the data archive maps a numeric text id to a UTF-16
// text; a table holds all four languages at once, so switching the language
// needs no reload.
//
// The .map file (little-endian): u32 count N, then N index entries (i32 text
// id, i32 byte offset of the text from the start of the file), then the
// texts as UTF-16 code units, each ending with a 0 unit. Texts may lie
// anywhere in any order and several ids may share one. Every table is
// checked when it is read: the index must fit in the file, and every offset
// (even or odd) must name a text whose 0 unit lies inside the file; a table
// that breaks any of these is refused whole.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/string.h"

class CArchiveManager;
struct LANGUAGE_TABLE_HOLDER;

struct tagTEXT_INDEX {
    int32_t id;
    int32_t offset;
};

class CLanguageTable {
public:
    // Language indexes as the document's language word gives them.
    enum : int32_t {
        kEnglish = 0,
        kSimplifiedChinese = 1,
        kTraditionalChinese = 2,
        kJapanese = 3,
        kLanguageCount = 4,
    };

    // The name suffix of a language's table: "_en.map", "_cn.map",
    // "_tw.map", ".map"; null outside 0 to 3.
    static const char* Suffix(int32_t language);

    // Makes the table of the base name the holder's current one: nothing is
    // read when the holder already holds that name; otherwise the old table
    // is freed and the four files of the new name are read. When reading
    // fails the holder is left without a table (and without a name, so that
    // the next call tries again) and the error is thrown on.
    static void Create(LANGUAGE_TABLE_HOLDER& holder, CArchiveManager& archive,
                       const CStringUTF8& baseName);

    // Reads the four tables of the base name from the archive, in index
    // order, replacing what the table held. A missing entry throws the
    // archive's open error; a malformed table throws a CString naming the
    // entry. Either way the table is left empty.
    void Load(CArchiveManager& archive, const CStringUTF8& baseName);
    // Builds one language from a whole .map file. False (the language left
    // empty) when the file is malformed.
    bool SetLanguage(int32_t language, const std::vector<uint8_t>& file);
    // Drops every language.
    void Free();

    // The text of the id in the language, up to its 0 unit; null when the
    // language has no such id (or the language is not 0 to 3).
    const char16_t* GetTextPointer(int32_t language, int32_t id) const;
    // The same text as UTF-8; empty when the id is missing.
    CStringUTF8 GetText(int32_t language, int32_t id) const;
    size_t Count(int32_t language) const;

private:
    // Where a text starts: in the units read from an even (0) or an odd (1)
    // byte, and the unit's index there.
    struct TextAt {
        size_t parity;
        size_t unit;
    };
    // Each file as 16-bit units read from its even and from its odd bytes (a
    // text may start at either), and its map from text id to the text.
    std::vector<char16_t> units_[kLanguageCount][2];
    std::map<int32_t, TextAt> maps_[kLanguageCount];
};

// What the screen manager holds for the system language table: the current
// table and the base name it was loaded from.
struct LANGUAGE_TABLE_HOLDER {
    std::unique_ptr<CLanguageTable> table;
    CStringUTF8 baseName;

    // The text of the id in the language; null / empty without a table.
    const char16_t* GetTextPointer(int32_t language, int32_t id) const;
    CStringUTF8 GetText(int32_t language, int32_t id) const;
};
