// A change of several files of one folder made as one unit, as whoever
// starts next sees it: new files put in place of old ones and files moved
// to other names, all or none, even when a step fails or the process dies
// half way.
//
// The change is written down in the folder's journal ("change.jnl") before
// any file is touched, and made in three phases, each named in the journal:
//  1. every file that moves is parked under "<target>.mv", then every file
//     still at a target name (one replaced or dropped) is set aside under
//     "<target>.gone";
//  2. every new and parked file goes to its target;
//  3. committed: the files set aside are deleted.
// Until the journal says 3, nothing of the old files is lost: a step that
// fails puts every file back (the new ones to their staged names) and the
// change reports the failure. When putting back fails too (a second I/O
// error), the journal stays pending: a file set aside is then the one that
// counts, put back over whatever was written at its name meanwhile. So
// every whole file written into the folder outside a change goes through
// WriteSettledFile, and every file a change may name is read through
// ReadSettledFile: each settles the journal first, and while it cannot,
// writes and reads nothing. A start (RecoverFolder) finds a journal left
// behind by a process that died or a change that could not be put back,
// and puts phases 1 and 2 back (the files as before the change) or
// finishes phase 3 (the change made whole), then deletes what such a
// process left (the suffixes above, and ".new", ".tmp", ".old"). A journal
// this build cannot read (another version's, or damaged) is left with every
// file of the folder as it is, and the change stays pending
// (kErrorChangeUnread) until a build that reads it settles it or the
// player moves it away. No journal: nothing is pending, and a parked or set
// aside file found then is kept, never deleted. Names are plain
// file names inside the folder; a folder found at a target name stops the
// change.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/string.h"

// One file of a change: a new file put in place (put) or a file moved; a
// kept file is moved only to a name no file has (keep) and never set aside.
struct FOLDER_CHANGE_ENTRY {
    bool put;
    std::string from, to;
    bool keep = false;
};

class CFolderChange {
public:
    // The folder ends in a separator.
    explicit CFolderChange(CStringUTF8 folder) : folder_(std::move(folder)) {}

    // The complete file `staged` (already written and flushed) replaces
    // `name`.
    void Put(const std::string& staged, const std::string& name);
    // `from` moves to `to`; a file already at `to` is dropped. When `from`
    // does not exist, `to` is dropped all the same (a slot whose file was
    // missing must not show another save's file).
    void Move(const std::string& from, const std::string& to);
    // `from` is kept at `to`, a name no file may have: a file found there
    // stops the change (kErrorFileExists), also one that takes the name
    // while the change is made. For a damaged file kept under a name of its
    // own as the new one takes its place.
    void Keep(const std::string& from, const std::string& to);
    bool Empty() const { return entries_.empty(); }

    // Makes the change. False when a step failed before the change was
    // committed: every file is then as before (or, when putting it back
    // failed too, the journal stays for the next start to do so) and
    // FailedFrom/FailedTo name the rename that failed (empty when it was
    // the journal), FailedError the platform's error of the failed step.
    // Once committed it is whole.
    bool Commit();
    const CStringUTF8& FailedFrom() const { return failedFrom_; }
    const CStringUTF8& FailedTo() const { return failedTo_; }
    uint32_t FailedError() const { return failedError_; }
    // The failed rename's files as the player knew them before the change
    // (plain names): the file that was to move or be set aside (a parked
    // "FLAG004.mv" is the "FLAG003" that waits there to move), and the one
    // it was to replace, empty when that is the same file or when no file
    // stood there.
    std::string KnownFailedFrom() const;
    std::string KnownFailedTo() const;
    // After a failed Commit: whether the change stays pending (putting it
    // back failed too, or one left pending before could not be settled).
    bool Pending() const;

    // The journal's file name.
    static const char kJournal[];
    // The file a name of the change's making stands for (a parked, set
    // aside or staged file: "SaveData001.dat.gone" is "SaveData001.dat"), as the
    // player knows it; any other name as it is.
    static std::string KnownName(const std::string& name);

    // For tests: the step-th step of each later Commit (a rename or a
    // journal write, counted from 1) fails as a full disk would; 0 lets
    // every step through.
    static void FailStepForTests(int step);
    // For tests: the n-th rename made to put a change back (counted from 1
    // over every later undo and start, while set) fails as a disk error
    // would; 0 lets every one through.
    static void FailUndoRenameForTests(int n);
    // For tests: from the n-th such rename on, every one fails with `error`
    // (a drive turned read-only: plat::kErrorWriteProtect); 0 lets every one
    // through.
    static void FailUndoRenamesFromForTests(int n, uint32_t error);

private:
    bool Step();
    bool Fail(const std::string& from, const std::string& to, int phase);
    bool CheckEntries();
    bool ClearTheWay();
    bool Record(int phase);
    bool ParkAndSetAside();
    bool PutInPlace();

    std::vector<FOLDER_CHANGE_ENTRY> entries_;
    // The targets a file stood at when the change began.
    std::vector<std::string> hadTargets_;
    CStringUTF8 folder_;
    CStringUTF8 failedFrom_, failedTo_;
    uint32_t failedError_ = 0;
    int steps_ = 0;
};

// A parked or set aside copy found without a journal (the name it was found
// at) and the name it was kept at: its own when that was free, else
// "<name>.kept" (".kept.2", ...); empty when it could not be moved.
struct KEPT_COPY {
    std::string found, kept;
};

// Completes or puts back a change a process left half made in the folder
// (ending in a separator) and deletes its leftovers. False when a pending
// change could not be settled (its journal is kept for the next start). A
// copy parked or set aside is made only once a journal names it: one found
// without a journal (the journal was taken out of the folder) may be the
// only copy of a save, so it is never deleted but kept (`kept` lists each).
bool RecoverFolder(const CStringUTF8& folder, std::vector<KEPT_COPY>* kept = nullptr);
// Settles a change left pending in the folder of the file `path`, as a
// start does (leftovers stay): a writer of that file outside a change calls
// it before reading what it updates. False while the change stays pending
// (plat::LastError says why): the file is then not to be written.
bool SettleFolderOf(const CStringUTF8& path);
// The error while a pending change's journal cannot be read: the
// application's own number, beside the system's.
constexpr uint32_t kErrorChangeUnread = 0x20000001;
// Writes a whole file of the folder (WriteFileAtomically) once a change
// left pending there is settled; false, and nothing written, while it
// cannot be (plat::LastError says why).
bool WriteSettledFile(const CStringUTF8& path, const void* data, uint32_t size);
// Reads a whole file of the folder (ReadWholeFile) once a change left
// pending there is settled; false, and nothing read, while it cannot be:
// the file at its name may then not be the one that counts.
bool ReadSettledFile(const CStringUTF8& path, std::string& out);
