/*
 * Loads the gallery flag table from the archive and parses it into one entry per JSON member, in
 * member order. When an entry's picture is shown, it marks that entry's byte flag. LoadCGFlagTable
 * reads the bytes and hands them to Parse, which always rebuilds the entry list, starting from an
 * empty object when the text does not parse. MarkCGViewed only reads the entry list.
 */
#include "script/lib/cg_flag.h"

#include <cstdio>

#include "core/archive.h"
#include "platform/path.h"
#include "script/flag.h"
#include "script/system_values.h"

namespace {

void LogSkipped(bool logs, const CStringUTF8& name, const char* why) {
    if (logs) std::fprintf(stderr, "cgflag.json: entry \"%s\" left out: %s\n", name.c_str(), why);
}

}  // namespace

int CCGFlagTable::LoadCGFlagTable(CArchiveManager* archive) {
    if (archive == nullptr) return 0;
    std::vector<char> bytes;
    try {
        archive->OpenEntry("cgflag.json");
        // One extra byte, left zero, ends the text for the CStringUTF8 built from the buffer.
        bytes.assign(static_cast<size_t>(archive->GetSize()) + 1, 0);
        if (bytes.size() > 1) archive->Read(bytes.data());
        archive->CloseEntry();
    } catch (const CStringUTF8&) {
        return 0;
    }
    // The parse result is not passed on: a file that was read returns 1 even when its text is not
    // JSON.
    Parse(CStringUTF8(bytes.data()));
    return 1;
}

bool CCGFlagTable::Parse(const CStringUTF8& text) {
    const bool ok = json_.Parse(text);
    if (!ok) {
        if (logs) std::fprintf(stderr, "cgflag.json: %s\n", json_.GetErrorText().c_str());
        // An empty root lets BuildEntries run as usual and leave no entries.
        json_.NewObject();
    }
    BuildEntries();
    return ok;
}

void CCGFlagTable::BuildEntries() {
    entries_.clear();
    const IProfileJsonObject* root = json_.GetRoot();
    if (root == nullptr) return;
    // An invalid member still gets an entry, with valid false, so positions match the member
    // order.
    for (const auto& member : root->Members()) {
        ENTRY entry;
        entry.name = member->GetKey();
        const IProfileJson* flag = member->GetMember("flag");
        const IProfileJson* img = member->GetMember("img");
        if (flag == nullptr || (flag->GetTypeFlags() & kJsonInt) == 0) {
            LogSkipped(logs, entry.name, "its \"flag\" is missing or not a whole number");
        } else if (img == nullptr || (img->GetTypeFlags() & kJsonArray) == 0) {
            LogSkipped(logs, entry.name, "its \"img\" is missing or not a list");
        } else {
            entry.valid = true;
            entry.flag = flag->GetInt();
            // The loop stops at the first index for which GetAt answers null.
            for (size_t i = 0; const IProfileJson* pair = img->GetAt(i); ++i) {
                const IProfileJson* base = pair->GetAt(0);
                const IProfileJson* over = pair->GetAt(1);
                if (base == nullptr || over == nullptr ||
                    (base->GetTypeFlags() & kJsonString) == 0 ||
                    (over->GetTypeFlags() & kJsonString) == 0) {
                    LogSkipped(logs, entry.name, "a picture of its \"img\" is not a pair of names");
                    continue;
                }
                entry.variants.emplace_back(base->GetString(), over->GetString());
            }
        }
        entries_.push_back(std::move(entry));
    }
}

void CCGFlagTable::MarkCGViewed(CStringUTF8 path, FLAG_OBJECT& store) const {
    path.MakeLower();
    // The path is lower-cased before its file title is taken, so a path like CG/Ev01.AKB looks for
    // the entry ev01.
    const CStringUTF8 title(plat::SplitPath(path.ToWideString(), 260).fname);
    for (const ENTRY& entry : entries_) {
        if (entry.name != title) continue;
        // The first member of a name is the one found, as the JSON index keeps it.
        if (!entry.valid) return;
        if (entry.flag < 0 || static_cast<size_t>(entry.flag) >= store.byteFlags.size()) {
            if (logs)
                std::fprintf(stderr,
                             "cgflag.json: entry \"%s\" names byte flag %d, which is not there\n",
                             entry.name.c_str(), entry.flag);
            return;
        }
        store.byteFlags[static_cast<size_t>(entry.flag)] = 1;
        // The gallery flag is set only when the store's byte flags reach it.
        if (kFlagGalleryOpen < store.byteFlags.size()) store.byteFlags[kFlagGalleryOpen] = 1;
        return;
    }
}
