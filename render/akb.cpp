#include "render/akb.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/lzss.h"
#include "render/layer.h"

namespace {

uint32_t ReadU32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Adds src to dst byte by byte, modulo 256.
void AddBytes(uint8_t* dst, const uint8_t* src, size_t n) {
    for (size_t i = 0; i < n; ++i) dst[i] = static_cast<uint8_t>(dst[i] + src[i]);
}

// dst = a + b byte by byte, modulo 256.
void AddRows(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i) dst[i] = static_cast<uint8_t>(a[i] + b[i]);
}

// Each byte of a row adds the same byte of the pixel on its left.
void UndoLeftDelta(uint8_t* row, size_t n) {
    for (size_t i = 4; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - 4]);
}

}  // namespace

CAkb::CAkb(const uint8_t* data, uint32_t size) : data_(data), size_(size) {
    if (!data_ || size_ < kHeaderSize) return;
    hasHeader_ = true;
    std::memcpy(header_.magic, data_, 4);
    header_.width = ReadU16(data_ + 4);
    header_.height = ReadU16(data_ + 6);
    header_.flags = ReadU32(data_ + 8);
    header_.background = ReadU32(data_ + 12);
    header_.left = static_cast<int32_t>(ReadU32(data_ + 16));
    header_.top = static_cast<int32_t>(ReadU32(data_ + 20));
    header_.right = static_cast<int32_t>(ReadU32(data_ + 24));
    header_.bottom = static_cast<int32_t>(ReadU32(data_ + 28));
}

bool CAkb::IsPicture() const {
    return hasHeader_ && std::memcmp(header_.magic, "AKB", 3) == 0 &&
           (header_.magic[3] == ' ' || header_.magic[3] == '+');
}

bool CAkb::IsDifference() const {
    return IsPicture() && header_.magic[3] == '+';
}

bool CAkb::IsWellFormed() const {
    if (!IsPicture()) return false;
    if (IsDifference() && size_ < kHeaderSize + kBaseNameSize) return false;
    const AKB_HEADER& h = header_;
    return 0 <= h.left && h.left <= h.right && h.right <= h.width && 0 <= h.top &&
           h.top <= h.bottom && h.bottom <= h.height;
}

bool CAkb::IsWithinSizeLimit() const {
    return hasHeader_ && uint64_t{header_.width} * header_.height <= kMaxPixels;
}

bool CAkb::GetBaseName(CStringUTF8& name) const {
    if (!IsDifference() || size_ < kHeaderSize + kBaseNameSize) return false;
    const char* field = reinterpret_cast<const char*>(data_ + kHeaderSize);
    const void* dot = std::memchr(field, '.', kBaseNameSize);
    if (!dot) return false;
    std::string stem(field, static_cast<const char*>(dot));
    // A NUL ends the text before the dot: there is no usable name.
    if (stem.find('\0') != std::string::npos || stem.empty()) return false;
    name = CStringUTF8(stem + ".akb");
    return true;
}

bool CAkb::Decode(ILayer* layer, int32_t x, int32_t y, RECT* rectOut, int32_t mode,
                  bool* cutShort) {
    if (cutShort) *cutShort = false;
    if (!layer || !IsWellFormed() || !IsWithinSizeLimit()) return false;
    const AKB_HEADER& h = header_;
    const int32_t w = h.right - h.left, rows = h.bottom - h.top;
    // The stored rectangle must lie inside the layer.
    const int64_t rx = int64_t{x} + h.left, ry = int64_t{y} + h.top;
    if (rx < 0 || ry < 0 || rx + w > layer->GetWidth() || ry + rows > layer->GetHeight())
        return false;

    layer->Lock();
    if (w > 0 && rows > 0 && layer->GetBits()) {
        const bool threeBytes = (h.flags & kThreeBytePixels) != 0;
        const size_t bpp = threeBytes ? 3 : 4;
        const size_t rowBytes = static_cast<size_t>(w) * bpp;
        const size_t total = rowBytes * static_cast<size_t>(rows);
        const uint32_t streamStart = IsDifference() ? kHeaderSize + kBaseNameSize : kHeaderSize;

        const auto rowAt = [&](int32_t r) {
            return layer->GetPixelPtr(static_cast<int32_t>(rx), static_cast<int32_t>(ry + r));
        };
        const size_t pixelBytes = static_cast<size_t>(w) * 4;
        // A layer stored bottom-up (a DIB) whose rows follow each other in
        // memory (the rectangle spans the layer's width) holds the rows in
        // the stream's order, the bottom row first: the stream is decoded
        // straight into them, with no buffer to fill and copy. Then the
        // delta coding is undone from the top row down.
        if (!threeBytes && (rows == 1 || rowAt(0) == rowAt(1) + rowBytes)) {
            size_t produced = 0;
            LzssDecode(data_ + streamStart, size_ - streamStart, rowAt(rows - 1), total, &produced);
            if (cutShort) *cutShort = produced < total;
            UndoLeftDelta(rowAt(0), pixelBytes);
            for (int32_t r = 1; r < rows; ++r) AddBytes(rowAt(r), rowAt(r - 1), pixelBytes);
        } else {
            // Otherwise decode into a reused buffer, then move exactly the
            // decoded bytes into the layer's rows: the bottom row first, going
            // up. The buffer grows without keeping or clearing what it held:
            // only the bytes the decoder produced are read.
            thread_local std::unique_ptr<uint8_t[]> scratch;
            thread_local size_t scratchSize = 0;
            if (scratchSize < total) {
                scratch.reset();
                scratchSize = 0;
                scratch.reset(new uint8_t[total]);
                scratchSize = total;
            }
            size_t produced = 0;
            LzssDecode(data_ + streamStart, size_ - streamStart, scratch.get(), total, &produced);
            if (cutShort) *cutShort = produced < total;
            const uint8_t* in = scratch.get();
            if (!threeBytes && produced == total) {
                // The whole picture: each row is moved into place and its delta
                // coding undone in one pass.
                const uint8_t* from = in + total;
                for (int32_t r = 0; r < rows; ++r) {
                    from -= rowBytes;
                    uint8_t* row = rowAt(r);
                    if (r == 0) {
                        std::memcpy(row, from, rowBytes);
                        UndoLeftDelta(row, pixelBytes);
                    } else {
                        AddRows(row, from, rowAt(r - 1), pixelBytes);
                    }
                }
            } else {
                for (int32_t r = 0; r < rows && produced > 0; ++r) {
                    uint8_t* out = rowAt(rows - 1 - r);
                    size_t n = std::min(rowBytes, produced);
                    if (!threeBytes) {
                        std::memcpy(out, in, n);
                    } else {
                        for (size_t i = 0; i < n; ++i) out[i / 3 * 4 + i % 3] = in[i];
                    }
                    in += n;
                    produced -= n;
                }
                // Undo the delta coding: the top row from its left neighbours,
                // then every row below from the row above it.
                UndoLeftDelta(rowAt(0), pixelBytes);
                for (int32_t r = 1; r < rows; ++r) AddBytes(rowAt(r), rowAt(r - 1), pixelBytes);
            }
        }
        if (threeBytes)
            layer->SetAlphaRect(static_cast<int32_t>(rx), static_cast<int32_t>(ry), w, rows,
                                h.flags & kAlphaMask);
    }
    if (rectOut) *rectOut = RECT{h.left, h.top, h.right, h.bottom};

    // The area of the picture outside the stored rectangle.
    if ((h.flags & kFillBackground) && !(mode == 1 && (h.background >> 24) == 0)) {
        const int32_t W = h.width, H = h.height;
        const uint32_t c = h.background;
        if (w > 0 && rows > 0) {
            if (h.top > 0) layer->FillRect(x, y, W, h.top, c, 1);
            if (h.bottom < H) layer->FillRect(x, y + h.bottom, W, H - h.bottom, c, 1);
            if (h.left > 0) layer->FillRect(x, y + h.top, h.left, rows, c, 1);
            if (h.right < W) layer->FillRect(x + h.right, y + h.top, W - h.right, rows, c, 1);
        } else {
            layer->FillRect(x, y, W, H, c, 1);
        }
    }
    layer->Unlock();
    return true;
}
