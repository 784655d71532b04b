/*
 * Reads one archive entry, a byte range starting at base_ in a shared file handle, in pieces of at
 * most chunk_ bytes. Attach must come first. position_ counts only the bytes Read delivers, which
 * lets reads stop at the entry's end. Seek adds base_ to an entry-relative position, and Tell
 * reports the handle's absolute position.
 */
#include "media/ogg_file.h"

#include <algorithm>

void COggFileBase::Attach(plat::FileHandle handle, uint32_t size, uint32_t base) {
    handle_ = handle;
    size_ = size;
    base_ = base;
    chunk_ = kChunk;
    lastRead_ = 0;
    position_ = 0;
}

void COggFileBase::Detach() {
    handle_ = plat::kNoHandle;
    base_ = 0;
    size_ = 0;
    position_ = 0;
    lastRead_ = 0;
}

bool COggFileBase::Read(void* buffer, uint32_t count) {
    // The count is cut to what is left of the entry: with size 1000, position 900 and count 500,
    // 100 bytes are read. A position past the end reads nothing.
    count = std::min(count, size_ - std::min(position_, size_));
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        uint32_t got = 0;
        if (!plat::ReadFile(handle_, out + done, std::min(chunk_, count - done), &got)) {
            lastRead_ = done;
            position_ += done;
            return false;
        }
        if (got == 0) break;
        done += got;
    }
    lastRead_ = done;
    position_ += done;
    return true;
}

bool COggFileBase::Seek(uint32_t position) {
    return plat::SetFilePointer(handle_, base_ + position, plat::kFileBegin) !=
           plat::kInvalidSetFilePointer;
}

bool COggFileBase::Rewind() {
    if (!Seek(0)) return false;
    position_ = 0;
    return true;
}

uint32_t COggFileBase::Tell() {
    return plat::SetFilePointer(handle_, 0, plat::kFileCurrent);
}

uint32_t COggFileBase::GetLastReadSize() {
    return std::min(lastRead_, size_ - std::min(position_ - lastRead_, size_));
}

bool COggFileBase::IsOpen() {
    return handle_ != plat::kNoHandle && size_ > 0;
}
