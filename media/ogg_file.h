// The byte source of the Ogg decoder: one entry of an archive, that is a
// sub-range of an open file, read in small pieces.
#pragma once
#include <cstdint>

#include "platform/file.h"

class COggFileBase {
public:
    static constexpr uint32_t kChunk = 2048;

    COggFileBase() = default;
    virtual ~COggFileBase() = default;
    COggFileBase(const COggFileBase&) = delete;
    COggFileBase& operator=(const COggFileBase&) = delete;

    // Keeps the handle (not owned), the entry's size and its offset in the file.
    virtual void Attach(plat::FileHandle handle, uint32_t size, uint32_t base);
    virtual void Detach();
    // Reads up to count bytes from the handle's position, never past the
    // entry's end; false when the file cannot be read.
    virtual bool Read(void* buffer, uint32_t count);
    // Back to the entry's first byte.
    virtual bool Rewind();
    // Moves the handle to the entry's position; the read position is kept.
    virtual bool Seek(uint32_t position);
    // The handle's absolute position.
    virtual uint32_t Tell();
    // The bytes delivered by the last read, never past the entry's end.
    virtual uint32_t GetLastReadSize();
    virtual bool IsOpen();

private:
    plat::FileHandle handle_ = plat::kNoHandle;
    uint32_t base_ = 0;
    uint32_t size_ = 0;
    uint32_t chunk_ = kChunk;
    uint32_t lastRead_ = 0;
    uint32_t position_ = 0;
};

class COggFileUser : public COggFileBase {};
