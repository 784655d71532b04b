// Files, locks and events: thin wrappers every subsystem uses.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "core/string.h"
#include "platform/file.h"

class CFile {
public:
    CFile() = default;
    virtual ~CFile() { CloseFileHandle(handle_); }
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    virtual void Attach(plat::FileHandle handle);
    virtual bool OpenRead(CStringUTF8 path);
    // Opens for writing, retrying up to 10 times (10 ms apart) while another
    // handle shares the file.
    virtual bool OpenWrite(CStringUTF8 path, uint32_t disposition);
    virtual bool CloseFileHandle(plat::FileHandle& handle);
    virtual bool Close() { return CloseFileHandle(handle_); }
    virtual bool Read(void* buffer, uint32_t count);
    virtual bool Write(const void* buffer, uint32_t count);
    virtual bool Seek(uint32_t distance, uint32_t origin);
    virtual uint32_t GetSize();
    virtual plat::FileHandle DuplicateForRead();
    virtual uint32_t Tell();

    plat::FileHandle Handle() const { return handle_; }
    bool IsOpen() const { return handle_ != plat::kNoHandle; }
    uint32_t Transferred() const { return transferred_; }
    // The high 32 bits of the size from the last GetSize.
    uint32_t SizeHigh() const { return sizeHigh_; }
    // Reads exactly count bytes; false on an error or a short read.
    bool ReadExact(void* buffer, uint32_t count) {
        return Read(buffer, count) && transferred_ == count;
    }

private:
    plat::FileHandle handle_ = plat::kNoHandle;
    uint32_t transferred_ = 0;
    uint32_t sizeHigh_ = 0;
};

// Writes a whole file safely: the bytes go to "<path>.tmp", which is flushed
// and renamed over the old file, and the folder is flushed. False (and the
// old file kept) on any failure.
bool WriteFileAtomically(const CStringUTF8& path, const void* data, uint32_t size);
// The folder of a file's path, ending in its separator; empty for a bare
// file name.
std::string FolderOf(const std::string& path);
// Reads a whole file; false when it cannot be opened or read completely
// (plat::LastError says why).
bool ReadWholeFile(const CStringUTF8& path, std::string& out);
// A file of a folder as the player finds it beside the game: the folder's own
// name and the file's ("Save/FLAG000"); the file's name alone when the folder
// has none.
CStringUTF8 ShownPath(const CStringUTF8& folder, const CStringUTF8& path);
// Gives a damaged file its kept name: true when the name was claimed; false
// with plat::LastError kErrorFileExists when some file has the name (it is
// never replaced), another error when it cannot be kept at all.
using ClaimKeptName = std::function<bool(const CStringUTF8& kept)>;
// Keeps the damaged file at `path` as "<path>.bad", or when a file has that
// name, as the first of "<path>.bad.2", ".bad.3", ... that `claim` can
// claim; without one, the file is moved there by a move that never
// replaces. So no file that has a name, kept earlier or taken meanwhile by
// another process, is replaced. The name it got; empty when it could not be
// kept (plat::LastError says why).
CStringUTF8 KeepDamagedFile(const CStringUTF8& path, const ClaimKeptName& claim = nullptr);
// The same under the kept name `kept` ("<kept>", "<kept>.2", ...) instead of
// "<path>.bad": for a copy kept because it counts, not because it is damaged.
CStringUTF8 KeepFileAs(const CStringUTF8& path, const CStringUTF8& kept,
                       const ClaimKeptName& claim = nullptr);
// For tests: called with each name KeepDamagedFile has chosen, just before
// it claims it (where another process may take the name). Null: nothing.
void SetKeptNameChosenForTesting(std::function<void(const CStringUTF8& kept)> chosen);
// For tests, which cannot make a file unreadable by its permissions when they
// run as root: while set, a whole-file read of a path for which `fail` gives
// an error number opens the file and then fails with that error, as a read
// from a failing disk would. Null to read as usual again.
void SetReadFailureForTesting(std::function<uint32_t(const std::string& path)> fail);
// The same of a whole-file write (WriteFileAtomically), as a full disk or a
// failing disk would refuse it: the old file stays as it was.
void SetWriteFailureForTesting(std::function<uint32_t(const std::string& path)> fail);

class ICriticalSection {
public:
    constexpr ICriticalSection() = default;
    virtual ~ICriticalSection() = default;
    virtual void Enter() = 0;
    virtual void Leave() = 0;
};

// A re-entrant lock, embedded by value in the classes it guards.
class CCriticalSection : public ICriticalSection {
public:
    constexpr CCriticalSection() = default;
    void Enter() override { mutex_.lock(); }
    void Leave() override { mutex_.unlock(); }
    bool TryEnter() { return mutex_.try_lock(); }

private:
    std::recursive_mutex mutex_;
};

// Enters a lock for the current scope and leaves it on every way out.
class CLockGuard {
public:
    explicit CLockGuard(ICriticalSection& cs) : CLockGuard(cs, true) {}
    // Enters only when `enter` is true: for a lock that some passes need and
    // others do not.
    CLockGuard(ICriticalSection& cs, bool enter) : cs_(enter ? &cs : nullptr) {
        if (cs_ != nullptr) cs_->Enter();
    }
    ~CLockGuard() {
        if (cs_ != nullptr) cs_->Leave();
    }
    CLockGuard(const CLockGuard&) = delete;
    CLockGuard& operator=(const CLockGuard&) = delete;

private:
    ICriticalSection* cs_;
};

namespace plat {
class Event;
}

// An event owned by an object; created by its owner.
class CEvent {
public:
    CEvent() = default;
    virtual ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Creates the event (closing any previous one).
    void Create(bool manualReset, bool initialState);
    plat::Event* Get() const { return event_; }
    void Set();
    void Reset();
    bool Wait(uint32_t timeoutMs);

private:
    plat::Event* event_ = nullptr;
};

// The lock of everything the screen shows. Whoever holds it is taken to have
// changed the screen in ways nobody declared, so leaving it marks an
// undeclared change and the next frame is composed whole. The task worker's
// pass, whose tasks declare what they change, and sections that change
// nothing on screen (or draw a whole frame themselves) hold it inside a
// CDeclaredChanges scope instead.
class CRenderLock : public CCriticalSection {
public:
    constexpr CRenderLock() = default;
    void Leave() override;
};

// While one lives, leaving RenderLock on this thread marks nothing.
class CDeclaredChanges {
public:
    CDeclaredChanges();
    ~CDeclaredChanges();
    CDeclaredChanges(const CDeclaredChanges&) = delete;
    CDeclaredChanges& operator=(const CDeclaredChanges&) = delete;
};

// Marks a change of the screen that no task declared (a sprite list change,
// a display mode change): the next frame is composed whole.
void MarkUndeclaredChange();
// Whether an undeclared change was marked since the last call; clears the
// mark. Called with RenderLock held by the one who composes the frame.
bool TakeUndeclaredChange();
// Whether an undeclared change was marked and not yet taken.
bool UndeclaredChangePending();

// The locks that cross subsystems. They exist before every other global
// object and outlive them all. Lock order: the task list, RenderLock, the
// device's lock, the sprite manager's lock, a sprite's lock.
extern CCriticalSection HeapLock;
extern CRenderLock RenderLock;
extern CCriticalSection DisplayListLock;
