/*
 * Reads one movie out of an archive entry, either through a file handle seeked into the archive or
 * from a byte vector, with the entry's optional header stripped. SetEntry or SetMemory uses
 * MovieHeaderLength to move base_ past the header and shrink size_. After that, SetPointer and
 * Read work in positions counted from the movie's start, each under lock_. CMediaFileReader adapts
 * Read to the graph's source interface and turns a failure into -1.
 */
#include "media/media_file.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint8_t kHeaderTag[4] = {'V', 'S', 'D', '1'};
}

// Returns 0 when fewer than 4 bytes are available or the tag differs. Returns -1 when the tag is
// present but its 4-byte length is cut off.
int64_t MovieHeaderLength(const uint8_t* head, uint32_t available, uint32_t entrySize) {
    if (available < 4 || std::memcmp(head, kHeaderTag, 4) != 0) return 0;
    if (available < 8) return -1;
    // Little-endian: bytes 10 00 00 00 give n = 16, so skip is 24. With an entry of 20 bytes that
    // is too long, and the result is -1.
    const uint32_t n = static_cast<uint32_t>(head[4]) | static_cast<uint32_t>(head[5]) << 8 |
                       static_cast<uint32_t>(head[6]) << 16 | static_cast<uint32_t>(head[7]) << 24;
    // The header and what it covers must lie inside the entry.
    const int64_t skip = 8 + static_cast<int64_t>(n);
    if (skip > entrySize) return -1;
    return skip;
}

CMediaFile::~CMediaFile() {
    CloseHandle();
}

void CMediaFile::CloseHandle() {
    if (handle_ != plat::kNoHandle) plat::CloseFile(handle_);
    handle_ = plat::kNoHandle;
}

int32_t CMediaFile::SetEntry(plat::FileHandle handle, uint32_t size, uint32_t entryOffset) {
    CLockGuard guard(lock_);
    // Every earlier state is dropped first, so a failed call leaves an empty file with size_ 0.
    position_ = 0;
    CloseHandle();
    memory_.clear();
    inMemory_ = false;
    handle_ = handle;
    size_ = size;
    base_ = entryOffset;
    if (handle_ == plat::kNoHandle) {
        size_ = 0;
        return kMediaFail;
    }
    // The header is read at the entry's start, where the handle stands.
    uint8_t head[8] = {};
    uint32_t got = 0;
    if (plat::SetFilePointer(handle_, entryOffset, plat::kFileBegin) ==
            plat::kInvalidSetFilePointer ||
        !plat::ReadFile(handle_, head, std::min<uint32_t>(8, size), &got)) {
        size_ = 0;
        return kMediaFail;
    }
    const int64_t skip = MovieHeaderLength(head, got, size);
    if (skip < 0) {
        size_ = 0;
        return kMediaFail;
    }
    size_ -= skip;
    // From here on base_ is the movie's first byte in the archive, and positions count from it.
    base_ += static_cast<uint32_t>(skip);
    // Leaves the handle at position 0 of the movie.
    if (plat::SetFilePointer(handle_, base_, plat::kFileBegin) == plat::kInvalidSetFilePointer) {
        size_ = 0;
        return kMediaFail;
    }
    return kMediaOk;
}

int32_t CMediaFile::SetMemory(std::vector<uint8_t> bytes) {
    CLockGuard guard(lock_);
    position_ = 0;
    CloseHandle();
    base_ = 0;
    inMemory_ = true;
    // At most 8 bytes are shown to the parser, matching what SetEntry reads from a handle.
    const int64_t skip =
        MovieHeaderLength(bytes.data(), static_cast<uint32_t>(std::min<size_t>(bytes.size(), 8)),
                          static_cast<uint32_t>(bytes.size()));
    if (skip < 0) {
        // inMemory_ stays set with size_ 0, so later reads return nothing.
        memory_.clear();
        size_ = 0;
        return kMediaFail;
    }
    memory_ = std::move(bytes);
    base_ = static_cast<uint32_t>(skip);
    size_ = static_cast<int64_t>(memory_.size()) - skip;
    return kMediaOk;
}

int32_t CMediaFile::SetPointer(int64_t position) {
    CLockGuard guard(lock_);
    // A position equal to size_ is allowed and means the end.
    if (position < 0 || position > size_) return kMediaFalse;
    position_ = position;
    // The seek result is not checked here; Read seeks again before each file read.
    if (!inMemory_ && handle_ != plat::kNoHandle)
        plat::SetFilePointer(handle_, base_ + static_cast<uint32_t>(position), plat::kFileBegin);
    return kMediaOk;
}

int32_t CMediaFile::Read(uint8_t* buffer, uint32_t count, uint32_t* read) {
    CLockGuard guard(lock_);
    if (read != nullptr) *read = 0;
    const uint32_t wanted = count;
    // Clamped to what is left: with size 100, position 90 and count 20, 10 bytes are read, and
    // since 10 < 20 the result is kMediaFalse.
    count = static_cast<uint32_t>(std::clamp<int64_t>(size_ - position_, 0, count));
    uint32_t got = 0;
    if (inMemory_) {
        if (count > 0) std::memcpy(buffer, memory_.data() + base_ + position_, count);
        got = count;
    } else if (count > 0) {
        // The handle is placed at the position first: nothing else moves it
        // in between, but a failed read before this one may have.
        if (handle_ == plat::kNoHandle ||
            plat::SetFilePointer(handle_, base_ + static_cast<uint32_t>(position_),
                                 plat::kFileBegin) == plat::kInvalidSetFilePointer)
            return kMediaFail;
        // ReadFile may return fewer bytes than asked, so the loop keeps reading until the clamped
        // count is reached.
        while (got < count) {
            uint32_t n = 0;
            if (!plat::ReadFile(handle_, buffer + got, count - got, &n)) {
                position_ += got;
                if (read != nullptr) *read = got;
                return kMediaFail;
            }
            if (n == 0) break;  // the file is shorter than its archive says
            got += n;
        }
    }
    position_ += got;
    if (read != nullptr) *read = got;
    // A file read that stopped short of the clamped count is a failure, not an end. Memory reads
    // always get the whole clamped count.
    if (!inMemory_ && got < count) return kMediaFail;
    return got == wanted ? kMediaOk : kMediaFalse;
}

int64_t CMediaFile::Size(int64_t* available) {
    CLockGuard guard(lock_);
    if (available != nullptr) *available = size_;
    return size_;
}

int32_t CMediaFileReader::Read(uint8_t* buffer, int32_t count) {
    if (count <= 0) return 0;
    uint32_t got = 0;
    const int32_t r = file_.Read(buffer, static_cast<uint32_t>(count), &got);
    // A short read at the end counts as success; only kMediaFail becomes -1.
    if (r == kMediaFail) return -1;
    return static_cast<int32_t>(got);
}
