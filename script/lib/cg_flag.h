// The gallery flag table, "cgflag.json" of the data archive: one member per
// gallery entry in display order, named by the lower-case file title of the
// entry's main picture, each with "flag" (the byte flag recording the entry
// as seen) and "img" (the entry's pictures: pairs of base picture and the
// picture over it, file titles without ".akb"; an empty base shows the
// second picture alone).
//
// A member without a whole-number "flag" or without an "img" array keeps its
// place in the order (entry n is shown at gallery position n) but is left
// out: it marks nothing and shows nothing, and one line in the log names it.
// A variant that is not a pair of texts is dropped the same way.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/string.h"

class CArchiveManager;
struct FLAG_OBJECT;

class CCGFlagTable {
public:
    struct ENTRY {
        CStringUTF8 name;
        bool valid = false;
        int32_t flag = -1;
        std::vector<std::pair<CStringUTF8, CStringUTF8>> variants;
    };

    // Reads "cgflag.json" from the archive and parses it: 1 when the file was
    // read, 0 when the archive could not deliver it (the table is then empty).
    int LoadCGFlagTable(CArchiveManager* archive);
    // Parses the file's text; false (and an empty table) when it is not a
    // JSON object.
    bool Parse(const CStringUTF8& text);

    // Marks the entry named by the picture's lower-case file title as seen:
    // its byte flag and the gallery's flag 4013 are set. A picture not in the
    // table, or a flag outside the store's byte flags, marks nothing.
    void MarkCGViewed(CStringUTF8 path, FLAG_OBJECT& store) const;

    size_t Count() const { return entries_.size(); }
    // Entry n, or null past the end of the table.
    const ENTRY* GetAt(size_t n) const { return n < entries_.size() ? &entries_[n] : nullptr; }
    const CProfileJson& Json() const { return json_; }

    // Whether the log lines above (and those of a parse error or a flag
    // outside the store) go to standard error; a fuzz target that parses
    // millions of tables turns them off.
    bool logs = true;

private:
    void BuildEntries();

    CProfileJson json_;
    std::vector<ENTRY> entries_;
};
