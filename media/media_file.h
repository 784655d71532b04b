// The bytes of a movie stored in the movie archive, as the movie graph reads
// them: CMediaFile reads one archive entry (from a duplicate of the archive's
// file handle, or from memory when the archive is compressed), skipping the
// "VSD1" header some entries start with; CMediaFileReader serves it to the
// graph.
#pragma once
#include <cstdint>
#include <vector>

#include "core/file.h"
#include "platform/file.h"
#include "platform/movie_graph.h"

// Results with their usual numbers.
enum : int32_t {
    kMediaOk = 0,
    kMediaFalse = 1,
    kMediaFail = static_cast<int32_t>(0x80004005u),
};

// Where the movie data of an entry start: entries that begin with "VSD1", a
// little-endian u32 length n and n bytes carry the movie after those 8 + n
// bytes. `head` holds the entry's first bytes (available of them). 0 for an
// entry without the header; -1 when the header's length does not fit in the
// entry.
int64_t MovieHeaderLength(const uint8_t* head, uint32_t available, uint32_t entrySize);

class CMediaFile {
public:
    CMediaFile() = default;
    ~CMediaFile();
    CMediaFile(const CMediaFile&) = delete;
    CMediaFile& operator=(const CMediaFile&) = delete;

    // Points the file at an archive entry read through `handle` (owned from
    // now on; the previous one is closed): size bytes at entryOffset, the
    // header skipped. kMediaFail when the header is damaged or unreadable.
    int32_t SetEntry(plat::FileHandle handle, uint32_t size, uint32_t entryOffset);
    // The same over an entry already read into memory.
    int32_t SetMemory(std::vector<uint8_t> bytes);

    // kMediaFalse for a position below 0 or beyond the size, else kMediaOk.
    int32_t SetPointer(int64_t position);
    // Reads up to count bytes at the position and advances it by what was
    // read: kMediaOk when all came, kMediaFalse at the end (fewer came),
    // kMediaFail when the file could not be read (*read holds what did).
    int32_t Read(uint8_t* buffer, uint32_t count, uint32_t* read);
    int64_t Size(int64_t* available = nullptr);
    int32_t Alignment() { return 1; }
    void Lock() { lock_.Enter(); }
    void Unlock() { lock_.Leave(); }

    int64_t Position() const { return position_; }
    uint32_t Base() const { return base_; }

private:
    void CloseHandle();

    CCriticalSection lock_;
    plat::FileHandle handle_ = plat::kNoHandle;
    std::vector<uint8_t> memory_;
    bool inMemory_ = false;
    int64_t size_ = 0;
    int64_t position_ = 0;
    uint32_t base_ = 0;
};

// The source the movie graph reads an archive movie from: an MPEG-1 system
// stream served by the media file.
class CMediaFileReader : public plat::MovieSource {
public:
    explicit CMediaFileReader(CMediaFile& file) : file_(file) {}
    void Lock() override { file_.Lock(); }
    void Unlock() override { file_.Unlock(); }
    bool SetPointer(int64_t position) override { return file_.SetPointer(position) == kMediaOk; }
    int32_t Read(uint8_t* buffer, int32_t count) override;
    int64_t Size() override { return file_.Size(); }

private:
    CMediaFile& file_;
};
