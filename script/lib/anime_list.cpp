/*
 * Reads a whole archive entry into memory and turns an animation entry's count-prefixed records
 * into play-list items.
 */
#include "script/lib/anime_list.h"

#include <algorithm>

#include "core/archive.h"

bool ReadArchiveEntryToBuffer(CArchiveManager* archive, const CStringUTF8& name,
                              std::vector<uint8_t>& out) {
    // The buffer is cleared first so that every false return leaves it empty.
    out.clear();
    if (archive == nullptr) return false;
    try {
        archive->OpenEntry(name);
        out.resize(archive->GetSize());
        if (!out.empty()) archive->Read(out.data());
        archive->CloseEntry();
    } catch (const CString&) {
        // The entry is closed on the error path too, before the buffer is dropped.
        archive->CloseEntry();
        out.clear();
        return false;
    }
    return true;
}

bool CAnimeList::Load(CArchiveManager* archive, const CStringUTF8& name) {
    std::vector<uint8_t> bytes;
    return ReadArchiveEntryToBuffer(archive, name, bytes) && Append(std::move(bytes));
}

bool CAnimeList::Append(std::vector<uint8_t> bytes) {
    if (bytes.size() < 4) return false;
    // The count is little-endian: bytes 02 00 00 00 give a count of 2, which needs 4 + 2 * 16 = 36
    // bytes.
    const uint32_t count = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                           uint32_t(bytes[3]) << 24;
    // The count must fit what the entry holds, or the records would be read
    // from past its end.
    if (count > (bytes.size() - 4) / kRecordSize) return false;
    // Only the latest entry's bytes are kept, while the play list grows with each append.
    buffer_ = std::move(bytes);
    playList_.reserve(playList_.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
        ANIME_LIST_ITEM item;
        std::copy_n(buffer_.begin() + 4 + static_cast<ptrdiff_t>(i * kRecordSize), kRecordSize,
                    item.record.begin());
        playList_.push_back(item);
    }
    active_ = 1;
    // Only one item starts per call: the first waiting one of the whole list, which may come from
    // an earlier append.
    for (ANIME_LIST_ITEM& item : playList_) {
        if (item.state == 0) {
            item.state = 1;
            break;
        }
    }
    return true;
}

void CAnimeList::Stop() {
    buffer_.clear();
    playList_.clear();
    active_ = 0;
}
