// Library 14: the variable store and the slots' flag files: resizing and
// clearing the store, reading and writing a slot's file, copying ranges
// between a file and the live store and merging the live byte flags into a
// file. Other subsystems build a CFuncFlag of their own to call these.
#pragma once
#include <cstdint>

#include "core/file.h"
#include "script/lib/func.h"

class IFuncFlag : public IFunc {
public:
    // The four arrays that range copies work on.
    enum RANGE_ARRAY { kByteFlags, kWordFlags, kFlagBuffer, kValues };

    explicit IFuncFlag(CScriptDocument& doc) : IFunc(doc) {}
    void Execute(CScript& script) override;

    // Reads the slot's file into the target (null: the live store). 1 when
    // read; 0 when the file is missing, cannot be read or is broken
    // (reported, target unchanged).
    virtual int LoadFlagFile(uint32_t slot, FLAG_OBJECT* target);
    // Merges the source's byte flags (null: the live store) into the slot's
    // file by maximum. 1 when the file was written.
    virtual int ApplyLoaded(uint32_t slot, const FLAG_OBJECT* source);
    virtual int ReloadFlagFile(uint32_t slot, FLAG_OBJECT* target) {
        return LoadFlagFile(slot, target);
    }
    // Writes the source (null: the live store) through a temporary file. 1
    // when written; 0 when it could not be (reported, the old file kept),
    // also while a change of its folder that could not be put back holds
    // the file that counts aside (WriteSettledFile).
    int SaveFlagFile(uint32_t slot, const FLAG_OBJECT* source);
    // The same into a file named by its path.
    int SaveFlagFileTo(const CStringUTF8& path, const FLAG_OBJECT* source);
    // Elements first ... first + count - 1 of one array, from the slot's file
    // into the live store, or from the live store into the file (true when
    // the file was written).
    void LoadRange(RANGE_ARRAY array, uint32_t slot, int32_t first, int32_t count);
    bool SaveRange(RANGE_ARRAY array, uint32_t slot, int32_t first, int32_t count);
    // False (reported) when a count is negative or beyond its limit
    // (kMaxFlagArrayLength, kMaxFlagValues), or the memory is not there.
    bool ResizeStore(int32_t bytes, int32_t words, int32_t buffer, int32_t values);
    void ClearStore();
    void RestoreSnapshot(const FLAG_OBJECT& source) { store_ = source; }
    // From now on this object reads and writes the slot's file at another
    // path: a new copy prepared beside the file before it replaces it.
    void RedirectSlot(uint32_t slot, const CStringUTF8& path) {
        redirectedSlot_ = slot;
        redirectedPath_ = path;
    }

protected:
    enum READ_RESULT { kRead, kMissing, kUnread, kBroken };
    // Reads a slot's file for a change and a rewrite. A missing file (a slot
    // or system file written for the first time) gives a zeroed store shaped
    // like the given one; a file that cannot be read or is broken is
    // reported and must not be rewritten.
    READ_RESULT ReadForUpdate(uint32_t slot, const FLAG_OBJECT& shape, FLAG_OBJECT& out);
    static bool Updatable(READ_RESULT read) { return read == kRead || read == kMissing; }
    // A file that cannot be read as a flag file is named once, however often
    // the scripts read it, until it has been read whole again.
    void ReportBroken(const CStringUTF8& path);
    CStringUTF8 PathOf(uint32_t slot) const;

    CCriticalSection section_;
    int64_t redirectedSlot_ = -1;
    CStringUTF8 redirectedPath_;
};

class CFuncFlag : public IFuncFlag {
public:
    explicit CFuncFlag(CScriptDocument& doc) : IFuncFlag(doc) {}
    // The merge that also carries byte flags 2033-2035 and 2060-2070 from
    // the source when they are not 0.
    int ApplyLoaded(uint32_t slot, const FLAG_OBJECT* source) override;
};
