#include "core/folder_change.h"

#include "core/file.h"
#include "platform/file.h"

const char CFolderChange::kJournal[] = "change.jnl";

namespace {

const char kHeader[] = "folder-change 1";
const char kParked[] = ".mv";
const char kDropped[] = ".gone";
// What a process that died while writing leaves in the folder.
const char* const kLeftovers[] = {".tmp", ".new", ".mv", ".gone", ".old"};

std::string At(const CStringUTF8& folder, const std::string& name) {
    return folder.Str() + name;
}

bool Exists(const CStringUTF8& folder, const std::string& name) {
    return plat::PathExists(At(folder, name));
}

bool Rename(const CStringUTF8& folder, const std::string& from, const std::string& to) {
    return plat::MoveFileReplace(At(folder, from), At(folder, to));
}

// A name the journal may hold: one plain file name of the folder.
bool PlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\n' || c == '\t' || c == '\0') return false;
    return true;
}

bool WriteJournal(const CStringUTF8& folder, int phase,
                  const std::vector<FOLDER_CHANGE_ENTRY>& entries) {
    std::string text = std::string(kHeader) + "\nphase " + std::to_string(phase) + "\n";
    for (const FOLDER_CHANGE_ENTRY& e : entries)
        text += (e.put ? "put\t" : "move\t") + e.from + "\t" + e.to + "\n";
    text += "end\n";
    return WriteFileAtomically(CStringUTF8(At(folder, CFolderChange::kJournal)), text.data(),
                               static_cast<uint32_t>(text.size()));
}

// The journal's phase and entries; false when it is not a whole journal.
bool ParseJournal(const std::string& text, int& phase, std::vector<FOLDER_CHANGE_ENTRY>& entries) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) return false;  // every line ends, "end" too
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() < 3 || lines[0] != kHeader || lines.back() != "end") return false;
    if (lines[1] == "phase 1")
        phase = 1;
    else if (lines[1] == "phase 2")
        phase = 2;
    else
        return false;
    entries.clear();
    for (size_t i = 2; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t a = line.find('\t');
        const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos) return false;
        FOLDER_CHANGE_ENTRY e;
        const std::string kind = line.substr(0, a);
        if (kind != "put" && kind != "move") return false;
        e.put = kind == "put";
        e.from = line.substr(a + 1, b - a - 1);
        e.to = line.substr(b + 1);
        if (!PlainName(e.from) || !PlainName(e.to)) return false;
        entries.push_back(std::move(e));
    }
    return true;
}

// Puts step 1 back: dropped files to their names, parked files to theirs.
bool RollBack(const CStringUTF8& folder, const std::vector<FOLDER_CHANGE_ENTRY>& entries) {
    bool ok = true;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (!it->put && Exists(folder, it->to + kDropped))
            ok &= Rename(folder, it->to + kDropped, it->to);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (!it->put && Exists(folder, it->to + kParked))
            ok &= Rename(folder, it->to + kParked, it->from);
    return ok;
}

// Step 2, also when it was cut off half way: each rename only when its
// source is still there.
bool Finish(const CStringUTF8& folder, const std::vector<FOLDER_CHANGE_ENTRY>& entries) {
    bool ok = true;
    for (const FOLDER_CHANGE_ENTRY& e : entries)
        if (!e.put && Exists(folder, e.to + kDropped))
            ok &= plat::DeleteFile(At(folder, e.to + kDropped));
    for (const FOLDER_CHANGE_ENTRY& e : entries) {
        const std::string source = e.put ? e.from : e.to + kParked;
        if (Exists(folder, source)) ok &= Rename(folder, source, e.to);
    }
    return ok;
}

bool RemoveJournal(const CStringUTF8& folder) {
    plat::FlushFolder(folder.Str());
    const bool ok = plat::DeleteFile(At(folder, CFolderChange::kJournal));
    plat::FlushFolder(folder.Str());
    return ok;
}

// Settles a journal left behind; true when none is pending afterwards.
bool SettleJournal(const CStringUTF8& folder) {
    if (!Exists(folder, CFolderChange::kJournal)) return true;
    std::string text;
    int phase = 0;
    std::vector<FOLDER_CHANGE_ENTRY> entries;
    if (!ReadWholeFile(CStringUTF8(At(folder, CFolderChange::kJournal)), text)) return false;
    // A journal is written whole or not at all; one that does not read is
    // not ours to act on.
    if (!ParseJournal(text, phase, entries)) return RemoveJournal(folder);
    if (!(phase == 1 ? RollBack(folder, entries) : Finish(folder, entries))) return false;
    return RemoveJournal(folder);
}

bool HasSuffix(const std::string& name, const char* suffix) {
    const std::string s = suffix;
    return name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
}

}  // namespace

void CFolderChange::Put(const std::string& staged, const std::string& name) {
    entries_.push_back({true, staged, name});
}

void CFolderChange::Move(const std::string& from, const std::string& to) {
    entries_.push_back({false, from, to});
}

bool CFolderChange::Commit() {
    failedFrom_ = failedTo_ = CStringUTF8();
    failedError_ = plat::kErrorSuccess;
    if (entries_.empty()) return true;
    for (const FOLDER_CHANGE_ENTRY& e : entries_)
        if (!PlainName(e.from) || !PlainName(e.to)) {
            failedError_ = plat::kErrorInvalidParameter;
            return false;
        }
    if (!SettleJournal(folder_) || !WriteJournal(folder_, 1, entries_)) {
        failedError_ = plat::LastError();
        return false;
    }

    // Step 1, put back on any failure.
    auto undo = [&] {
        RollBack(folder_, entries_);
        RemoveJournal(folder_);
        return false;
    };
    auto fail = [&](const std::string& from, const std::string& to) {
        failedError_ = plat::LastError();  // before the roll-back's own calls
        failedFrom_ = CStringUTF8(At(folder_, from));
        failedTo_ = CStringUTF8(At(folder_, to));
        return undo();
    };
    for (const FOLDER_CHANGE_ENTRY& e : entries_)
        if (!e.put && Exists(folder_, e.from) && !Rename(folder_, e.from, e.to + kParked))
            return fail(e.from, e.to + kParked);
    for (const FOLDER_CHANGE_ENTRY& e : entries_)
        if (!e.put && Exists(folder_, e.to) && !Rename(folder_, e.to, e.to + kDropped))
            return fail(e.to, e.to + kDropped);
    plat::FlushFolder(folder_.Str());
    if (!WriteJournal(folder_, 2, entries_)) {
        failedError_ = plat::LastError();
        return undo();
    }

    // Committed: from here the change is made whole, now or at the next
    // start when a rename fails.
    if (Finish(folder_, entries_) || Finish(folder_, entries_)) RemoveJournal(folder_);
    return true;
}

bool RecoverFolder(const CStringUTF8& folder) {
    if (!plat::IsDirectory(folder.Str())) return true;
    if (!SettleJournal(folder)) return false;
    for (const std::string& name : plat::ListFolder(folder.Str()))
        for (const char* suffix : kLeftovers)
            if (HasSuffix(name, suffix)) {
                plat::DeleteFile(At(folder, name));
                break;
            }
    plat::FlushFolder(folder.Str());
    return true;
}
