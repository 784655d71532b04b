// Archives: every game file is read through an archive manager, an ordered
// list of .arc files searched after the update archive, in which a plain file
// of the same name in the working folder wins over an archived entry.
//
// Failures are thrown: CString with the message and the name, CExecException
// for an archive file that is missing or whose table cannot be read.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/file.h"
#include "core/string.h"

// One record of an archive's table, its name restored.
struct ARCHIVE_ENTRY {
    uint8_t nameLength = 0;
    std::string name;
    uint32_t storedSize = 0;   // bytes in the file
    uint32_t decodedSize = 0;  // bytes after decompression
    uint32_t offset = 0;       // absolute position of the first byte
};

// One open .arc file with its table in memory. The CFile part holds the .arc
// file; an entry is opened, measured and read, then the next one is opened.
class CArchiveFile : public CFile {
public:
    // kBroken: the file is there but too short for its header (set when
    // opened without reporting).
    enum : uint32_t { kOpened = 0x1, kCompressed = 0x2, kReportErrors = 0x4, kBroken = 0x8 };
    static constexpr size_t kMaxEntries = 30000;

    CArchiveFile() = default;
    ~CArchiveFile() override;

    // Upper-cases the name (a-z) and makes it current. A plain file of the
    // name as given wins; else the archive's entry, with the file positioned
    // at its start. False when neither exists.
    virtual bool OpenEntry(CStringUTF8 name);
    // Closes the plain file of the current entry, if any. Always true.
    bool Close() override;
    // Size of the current entry: the plain file's, else the decoded size of
    // a compressed archive or the stored size. Throws when no entry is open.
    uint32_t GetSize() override;
    // Position in the current entry's file (right after OpenEntry of an
    // archived entry: its offset). Throws when no entry is open.
    uint32_t Tell() override;
    // Opens the archive file and reads its table. With reportErrors, a
    // missing file or a short header throws; without, the archive stays
    // unopened and only plain files are found through it. An unreadable or
    // malformed table always throws; an entry that does not lie inside the
    // file, or a compressed one whose stored bytes cannot decode to its
    // decoded size, makes the table malformed.
    virtual void OpenArchive(CStringUTF8 name, bool compressed, bool reportErrors);
    // Closes the archive file and forgets its table.
    virtual void CloseArchive();
    // True for a plain file of the name, or an entry of exactly this name
    // (not upper-cased).
    virtual bool Exists(CStringUTF8 name);
    // Reads the whole current entry into destination, which holds GetSize()
    // bytes; compressed entries are decoded on the way. Does nothing on an
    // unopened archive with no plain file open. Throws on any failure.
    virtual void ReadEntry(void* destination);
    // A new read handle on the current entry's file, with its own position
    // (copied from this one), owned by the caller. Throws when no entry is open.
    virtual plat::FileHandle DuplicateHandle();
    virtual CStringUTF8 GetArchiveName() const { return archiveName_; }

    uint32_t Flags() const { return flags_; }
    bool IsOpened() const { return (flags_ & kOpened) != 0; }
    // The platform's error of an archive file that could not be opened.
    uint32_t OpenError() const { return openError_; }
    size_t EntryCount() const { return entries_.size(); }
    // The indexed entry of exactly this name, or null.
    const ARCHIVE_ENTRY* FindEntry(const CStringUTF8& name) const;

private:
    const ARCHIVE_ENTRY* CurrentEntry() const;
    [[noreturn]] void ThrowTableError(const CStringUTF8& name);

    uint32_t flags_ = 0;
    uint32_t openError_ = 0;
    CStringUTF8 current_;
    CStringUTF8 archiveName_;
    CFile loose_;
    std::map<CStringUTF8, size_t, CStringLess> index_;
    std::vector<ARCHIVE_ENTRY> entries_;  // table order, at most kMaxEntries
};

// One kind of content: the archives of a ";"-separated list, searched in
// order after the update archive.
class CArchiveManager {
public:
    CArchiveManager(CStringUTF8 list, bool compressed, bool reportErrors);
    virtual ~CArchiveManager();
    CArchiveManager(const CArchiveManager&) = delete;
    CArchiveManager& operator=(const CArchiveManager&) = delete;

    // Opens every archive of the list and appends it, opened or not.
    virtual void Open(CStringUTF8 list, bool compressed, bool reportErrors);
    virtual void CloseAll();
    virtual bool Exists(CStringUTF8 name);
    // Makes the first archive that has the entry current: the update archive,
    // then the list in order. Throws "ファイルオープンエラー" when none has it.
    virtual void OpenEntry(CStringUTF8 name);
    virtual void CloseEntry();
    // The current entry's operations; with no entry open they do nothing and
    // give 0.
    virtual void Read(void* buffer);
    virtual uint32_t GetSize();
    virtual uint32_t Tell();
    virtual plat::FileHandle DuplicateHandle();

    const std::vector<CStringUTF8>& ArchiveNames() const { return names_; }
    // The names joined by ";" and whether the entries are compressed: what a
    // second manager over the same archive files is opened with.
    CStringUTF8 ArchiveList() const;
    bool Compressed() const { return compressed_; }
    // What is wrong with the first archive of the list that could not be
    // opened, naming it: missing, or its header unreadable; empty when every
    // one is open.
    CStringUTF8 UnopenedArchiveMessage() const;
    CArchiveFile* Current() const { return current_; }

    // The document's update archive, searched before every manager's list;
    // null when there is none. Not owned.
    static void SetUpdateArchive(CArchiveFile* archive) { updateArchive_.store(archive); }
    static CArchiveFile* UpdateArchive() { return updateArchive_.load(); }
    // From now on this manager searches the given update archive (null:
    // none) instead of the shared one. A manager read on another thread needs
    // one of its own: an archive file keeps the entry opened last and its
    // position.
    void UseOwnUpdateArchive(std::unique_ptr<CArchiveFile> archive);

private:
    CArchiveFile* SearchedUpdateArchive() const;

    std::vector<CStringUTF8> names_;
    bool compressed_ = false;
    bool ownUpdate_ = false;
    std::unique_ptr<CArchiveFile> ownUpdateArchive_;
    std::vector<std::unique_ptr<CArchiveFile>> archives_;
    CArchiveFile* current_ = nullptr;
    static std::atomic<CArchiveFile*> updateArchive_;
};

// The message of an archive file that cannot be opened ("ファイルが見つかりません"
// and its name), told in the player's language with why: the platform's
// error of the failed open.
CStringUTF8 MissingArchiveMessage(const CStringUTF8& archive, uint32_t error);
// The message of a file whose contents cannot be read, naming it.
CStringUTF8 ReadErrorMessage(const CStringUTF8& name);
// The message of an archive too short or damaged for its header, naming it.
CStringUTF8 HeaderErrorMessage(const CStringUTF8& archive);

// Splits an archive list at each ";": "a;b" gives two names, ";;" three
// empty ones, "" one empty name.
std::vector<CStringUTF8> SplitArchiveList(const CStringUTF8& text);
