#include "core/folder_change.h"

#include <algorithm>
#include <atomic>

#include "core/file.h"
#include "platform/file.h"

const char CFolderChange::kJournal[] = "change.jnl";

namespace {

// The journal of this change's three phases; "folder-change 1" is the
// journal of earlier versions, whose phase 2 replaced old files at once.
const char kHeader[] = "folder-change 2";
const char kOldHeader[] = "folder-change 1";
const char kParked[] = ".mv";
const char kAside[] = ".gone";
// What a process that died while writing leaves in the folder: the files it
// staged, and the copies a change parks and sets aside (KeepCopy).
const char* const kLeftovers[] = {".tmp", ".new", ".mv", ".gone", ".old"};
const char* const kStaged[] = {".tmp", ".new", ".old"};
const char kKept[] = ".kept";

std::atomic<int> g_failStep{0};
std::atomic<int> g_failUndoRename{0};
std::atomic<int> g_failUndoRenamesFrom{0};
std::atomic<uint32_t> g_failUndoError{0};
std::atomic<int> g_undoRenames{0};

std::string At(const CStringUTF8& folder, const std::string& name) {
    return folder.Str() + name;
}

bool Exists(const CStringUTF8& folder, const std::string& name) {
    return plat::PathExists(At(folder, name));
}

bool Rename(const CStringUTF8& folder, const std::string& from, const std::string& to) {
    return plat::MoveFileReplace(At(folder, from), At(folder, to));
}

// A rename that puts a change back; the seams for tests fail one of them,
// or every one from one on.
bool RenameBack(const CStringUTF8& folder, const std::string& from, const std::string& to) {
    if (g_failUndoRename != 0 || g_failUndoRenamesFrom != 0) {
        const int n = ++g_undoRenames;
        if (n == g_failUndoRename) {
            plat::SetLastError(plat::kErrorIoDevice);
            return false;
        }
        if (g_failUndoRenamesFrom != 0 && n >= g_failUndoRenamesFrom) {
            plat::SetLastError(g_failUndoError);
            return false;
        }
    }
    return Rename(folder, from, to);
}

// A name the journal may hold: one plain file name of the folder, short
// enough to take the suffixes above.
bool PlainName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\n' || c == '\t' || c == '\0') return false;
    return true;
}

// Where an entry's file waits before phase 2 puts it at its target.
std::string Source(const FOLDER_CHANGE_ENTRY& e) {
    return e.put ? e.from : e.to + kParked;
}

bool WriteJournal(const CStringUTF8& folder, int phase,
                  const std::vector<FOLDER_CHANGE_ENTRY>& entries) {
    std::string text = std::string(kHeader) + "\nphase " + std::to_string(phase) + "\n";
    // A kept file is put back and finished as a moved one is, so it is
    // written as a move: a version that knows no keeping settles it too.
    for (const FOLDER_CHANGE_ENTRY& e : entries)
        text += (e.put ? "put\t" : "move\t") + e.from + "\t" + e.to + "\n";
    text += "end\n";
    return WriteFileAtomically(CStringUTF8(At(folder, CFolderChange::kJournal)), text.data(),
                               static_cast<uint32_t>(text.size()));
}

// The journal's version (1 or 2), phase and entries; false when it is not
// a whole journal.
bool ParseJournal(const std::string& text, int& version, int& phase,
                  std::vector<FOLDER_CHANGE_ENTRY>& entries) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) return false;  // every line ends, "end" too
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() < 3 || lines.back() != "end") return false;
    if (lines[0] == kHeader)
        version = 2;
    else if (lines[0] == kOldHeader)
        version = 1;
    else
        return false;
    if (lines[1] == "phase 1")
        phase = 1;
    else if (lines[1] == "phase 2")
        phase = 2;
    else if (lines[1] == "phase 3" && version == 2)
        phase = 3;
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
        // "keep": a kept file as an earlier build wrote it, settled as a move.
        if (kind != "put" && kind != "move" && kind != "keep") return false;
        e.put = kind == "put";
        e.from = line.substr(a + 1, b - a - 1);
        e.to = line.substr(b + 1);
        if (!PlainName(e.from) || !PlainName(e.to)) return false;
        entries.push_back(std::move(e));
    }
    return true;
}

// Puts phase 2 back: each file at a target whose source is gone (the only
// files there in phase 2 are those it put) returns to its source.
bool Unplace(const CStringUTF8& folder, const std::vector<FOLDER_CHANGE_ENTRY>& entries) {
    bool ok = true;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (Exists(folder, it->to) && !Exists(folder, Source(*it)))
            ok = RenameBack(folder, it->to, Source(*it)) && ok;
    return ok;
}

// Puts phase 1 back: files set aside to their names, parked files to
// theirs. An earlier version's change set aside only files moves dropped.
// A file set aside is the one that counts while the journal is pending: a
// file written at its name meanwhile (a new system flag file made while the
// old one waited aside) gives way to it.
bool RollBack(const CStringUTF8& folder, const std::vector<FOLDER_CHANGE_ENTRY>& entries,
              bool putsAside = true) {
    bool ok = true;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if ((putsAside || !it->put) && Exists(folder, it->to + kAside))
            ok = RenameBack(folder, it->to + kAside, it->to) && ok;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (!it->put && Exists(folder, it->to + kParked))
            ok = RenameBack(folder, it->to + kParked, it->from) && ok;
    return ok;
}

bool RemoveJournal(const CStringUTF8& folder) {
    plat::FlushFolder(folder.Str());
    const bool ok = plat::DeleteFile(At(folder, CFolderChange::kJournal));
    plat::FlushFolder(folder.Str());
    return ok;
}

// Puts back a change that has not reached phase 3 and removes its journal.
// A phase 2 is put back wholly and recorded so before phase 1 is, as a
// file back at its name is then no longer told from one phase 2 put
// there. False (the journal stays) when a rename failed.
bool Undo(const CStringUTF8& folder, int phase, const std::vector<FOLDER_CHANGE_ENTRY>& entries) {
    if (phase >= 2) {
        if (!Unplace(folder, entries)) return false;
        plat::FlushFolder(folder.Str());
        if (!WriteJournal(folder, 1, entries)) return false;
    }
    return RollBack(folder, entries) && RemoveJournal(folder);
}

// Phase 3: the files set aside go. One that cannot be deleted is only
// litter (the start tries again).
void Discard(const CStringUTF8& folder, const std::vector<FOLDER_CHANGE_ENTRY>& entries) {
    for (const FOLDER_CHANGE_ENTRY& e : entries)
        if (Exists(folder, e.to + kAside)) plat::DeleteFile(At(folder, e.to + kAside));
}

// Phase 2 of an earlier version's journal, also when it was cut off half
// way: the files dropped are deleted and each file still waiting goes to
// its target.
bool FinishOldChange(const CStringUTF8& folder, const std::vector<FOLDER_CHANGE_ENTRY>& entries) {
    bool ok = true;
    for (const FOLDER_CHANGE_ENTRY& e : entries)
        if (!e.put && Exists(folder, e.to + kAside))
            ok &= plat::DeleteFile(At(folder, e.to + kAside));
    for (const FOLDER_CHANGE_ENTRY& e : entries)
        if (Exists(folder, Source(e))) ok &= Rename(folder, Source(e), e.to);
    return ok;
}

// Settles a journal left behind; true when none is pending afterwards.
bool SettleJournal(const CStringUTF8& folder) {
    if (!Exists(folder, CFolderChange::kJournal)) return true;
    std::string text;
    int version = 0, phase = 0;
    std::vector<FOLDER_CHANGE_ENTRY> entries;
    if (!ReadWholeFile(CStringUTF8(At(folder, CFolderChange::kJournal)), text)) return false;
    // A journal this build cannot read (another version's, or damaged) may
    // name the very files that count: it and every file stay as they are,
    // and the change stays pending.
    if (!ParseJournal(text, version, phase, entries)) {
        plat::SetLastError(kErrorChangeUnread);
        return false;
    }
    if (version == 1) {
        if (!(phase == 1 ? RollBack(folder, entries, false) : FinishOldChange(folder, entries)))
            return false;
        return RemoveJournal(folder);
    }
    if (phase < 3) return Undo(folder, phase, entries);
    Discard(folder, entries);
    return RemoveJournal(folder);
}

bool HasSuffix(const std::string& name, const char* suffix) {
    const std::string s = suffix;
    return name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
}

// A copy parked or set aside ("<target>.mv", "<target>.gone") found with no
// journal naming it: a journal taken out of the folder may have left it as
// the only copy of a save. It takes its target when `place` and that is
// free, where it is whole (a parked file was on its way there); else it is
// kept as "<target>.kept" (".kept.2", ...): never deleted, nor put over a
// file. Which name it got, empty when it could not be moved.
KEPT_COPY KeepCopy(const CStringUTF8& folder, const std::string& name, bool place) {
    const std::string target = CFolderChange::KnownName(name);
    if (place && plat::MoveFileNoReplace(At(folder, name), At(folder, target)))
        return {name, target};
    const CStringUTF8 kept =
        KeepFileAs(CStringUTF8(At(folder, name)), CStringUTF8(At(folder, target + kKept)));
    return {name, kept.IsEmpty() ? std::string() : kept.Str().substr(folder.Str().size())};
}

}  // namespace

void CFolderChange::Put(const std::string& staged, const std::string& name) {
    entries_.push_back({true, staged, name});
}

void CFolderChange::Move(const std::string& from, const std::string& to) {
    entries_.push_back({false, from, to});
}

void CFolderChange::Keep(const std::string& from, const std::string& to) {
    entries_.push_back({false, from, to, true});
}

void CFolderChange::FailStepForTests(int step) {
    g_failStep = step;
}

void CFolderChange::FailUndoRenameForTests(int n) {
    g_failUndoRename = n;
    g_undoRenames = 0;
}

void CFolderChange::FailUndoRenamesFromForTests(int n, uint32_t error) {
    g_failUndoRenamesFrom = n;
    g_failUndoError = error;
    g_undoRenames = 0;
}

bool CFolderChange::Step() {
    if (++steps_ != g_failStep) return true;
    plat::SetLastError(plat::kErrorDiskFull);
    return false;
}

bool CFolderChange::Commit() {
    failedFrom_ = failedTo_ = CStringUTF8();
    failedError_ = plat::kErrorSuccess;
    steps_ = 0;
    hadTargets_.clear();
    if (entries_.empty()) return true;
    if (!CheckEntries() || !ClearTheWay() || !Record(1)) return false;
    if (!ParkAndSetAside() || !Record(2)) return false;
    if (!PutInPlace() || !Record(3)) return false;
    // Committed.
    Discard(folder_, entries_);
    RemoveJournal(folder_);
    return true;
}

// Names the rename that failed and puts back what the phases up to `phase`
// did (a failed undo leaves the journal for the next start).
bool CFolderChange::Fail(const std::string& from, const std::string& to, int phase) {
    // Before the roll-back's own calls; a folder where a file is moved from
    // is met without a call that fails.
    failedError_ =
        plat::IsDirectory(At(folder_, from)) ? plat::kErrorFolderInstead : plat::LastError();
    failedFrom_ = CStringUTF8(At(folder_, from));
    failedTo_ = CStringUTF8(At(folder_, to));
    Undo(folder_, phase, entries_);
    return false;
}

// Plain names, and one file for each target: two could not be told apart
// when put back.
bool CFolderChange::CheckEntries() {
    failedError_ = plat::kErrorInvalidParameter;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!PlainName(entries_[i].from) || !PlainName(entries_[i].to)) return false;
        for (size_t j = 0; j < i; ++j)
            if (entries_[j].to == entries_[i].to) return false;
    }
    failedError_ = plat::kErrorSuccess;
    return true;
}

// No change is pending, every new file is there, a kept file's name is free,
// and the names the change parks and sets files aside under are free: a file left
// there is litter of an earlier run; a folder stops the change.
bool CFolderChange::ClearTheWay() {
    if (!SettleJournal(folder_)) {
        failedError_ = plat::LastError();
        return false;
    }
    for (const FOLDER_CHANGE_ENTRY& e : entries_)
        if (Exists(folder_, e.to)) hadTargets_.push_back(e.to);
    for (const FOLDER_CHANGE_ENTRY& e : entries_) {
        const bool missing = e.put && !Exists(folder_, e.from);
        if (missing || (e.keep && Exists(folder_, e.to))) {
            failedError_ = missing ? plat::kErrorFileNotFound : plat::kErrorFileExists;
            failedFrom_ = CStringUTF8(At(folder_, e.from));
            failedTo_ = CStringUTF8(At(folder_, e.to));
            return false;
        }
        // With no journal pending, a copy at these names counts: it is kept.
        for (const char* suffix : {kParked, kAside}) {
            const std::string name = e.to + suffix;
            if (Exists(folder_, name) && (plat::IsDirectory(At(folder_, name)) ||
                                          KeepCopy(folder_, name, false).kept.empty())) {
                failedError_ = plat::IsDirectory(At(folder_, name)) ? plat::kErrorFolderInstead
                                                                    : plat::LastError();
                failedFrom_ = CStringUTF8(At(folder_, suffix == kParked ? e.from : e.to));
                failedTo_ = CStringUTF8(At(folder_, name));
                return false;
            }
        }
    }
    return true;
}

// The journal says the change has reached `phase`; when it cannot be
// written, the phase before is put back.
bool CFolderChange::Record(int phase) {
    if (phase > 1) plat::FlushFolder(folder_.Str());
    if (Step() && WriteJournal(folder_, phase, entries_)) return true;
    failedError_ = plat::LastError();
    if (phase > 1) Undo(folder_, phase - 1, entries_);
    return false;
}

// Phase 1: the moving files parked, the old files at the targets aside.
bool CFolderChange::ParkAndSetAside() {
    for (const FOLDER_CHANGE_ENTRY& e : entries_)
        if (!e.put && Exists(folder_, e.from) &&
            !(Step() && Rename(folder_, e.from, e.to + kParked)))
            return Fail(e.from, e.to + kParked, 1);
    for (const FOLDER_CHANGE_ENTRY& e : entries_)
        if (!e.keep && Exists(folder_, e.to) &&
            (plat::IsDirectory(At(folder_, e.to)) ||
             !(Step() && Rename(folder_, e.to, e.to + kAside))))
            return Fail(e.to, e.to + kAside, 1);
    return true;
}

// Phase 2: every file in place, a kept one only where no file has its name
// (one that took it meanwhile stays); still undone whole when a step fails.
bool CFolderChange::PutInPlace() {
    for (const FOLDER_CHANGE_ENTRY& e : entries_) {
        const std::string from = Source(e);
        if (!Exists(folder_, from)) continue;
        const bool placed =
            Step() && (e.keep ? plat::MoveFileNoReplace(At(folder_, from), At(folder_, e.to))
                              : Rename(folder_, from, e.to));
        if (!placed) return Fail(from, e.to, 2);
    }
    return true;
}

bool RecoverFolder(const CStringUTF8& folder, std::vector<KEPT_COPY>* kept) {
    if (!plat::IsDirectory(folder.Str())) return true;
    if (!SettleJournal(folder)) return false;
    // The parked copies first: they take their targets before a copy set
    // aside from there would.
    for (const char* suffix : {kParked, kAside})
        for (const std::string& name : plat::ListFolder(folder.Str()))
            if (HasSuffix(name, suffix) && !plat::IsDirectory(At(folder, name))) {
                const KEPT_COPY copy = KeepCopy(folder, name, true);
                if (kept != nullptr) kept->push_back(copy);
            }
    for (const std::string& name : plat::ListFolder(folder.Str()))
        for (const char* suffix : kStaged)
            if (HasSuffix(name, suffix)) {
                plat::DeleteFile(At(folder, name));
                break;
            }
    plat::FlushFolder(folder.Str());
    return true;
}

bool SettleFolderOf(const CStringUTF8& path) {
    return SettleJournal(CStringUTF8(FolderOf(path.Str())));
}

bool WriteSettledFile(const CStringUTF8& path, const void* data, uint32_t size) {
    return SettleFolderOf(path) && WriteFileAtomically(path, data, size);
}

bool ReadSettledFile(const CStringUTF8& path, std::string& out) {
    out.clear();
    return SettleFolderOf(path) && ReadWholeFile(path, out);
}

std::string CFolderChange::KnownFailedFrom() const {
    if (failedFrom_.IsEmpty()) return std::string();
    const std::string name = failedFrom_.Str().substr(folder_.Str().size());
    for (const FOLDER_CHANGE_ENTRY& e : entries_)
        if (!e.put && name == e.to + kParked) return e.from;
    return KnownName(name);
}

std::string CFolderChange::KnownFailedTo() const {
    if (failedTo_.IsEmpty()) return std::string();
    const std::string to = KnownName(failedTo_.Str().substr(folder_.Str().size()));
    const bool had = std::find(hadTargets_.begin(), hadTargets_.end(), to) != hadTargets_.end();
    return had && to != KnownFailedFrom() ? to : std::string();
}

bool CFolderChange::Pending() const {
    return Exists(folder_, kJournal);
}

std::string CFolderChange::KnownName(const std::string& name) {
    for (const char* suffix : kLeftovers)
        if (HasSuffix(name, suffix))
            return name.substr(0, name.size() - std::char_traits<char>::length(suffix));
    return name;
}
