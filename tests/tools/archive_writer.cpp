/*
 * Builds .arc archive bytes from entries added through Add or AddStored. Build writes the
 * little-endian table length, then one table record per entry with the scrambled name and
 * big-endian sizes and offset, then all stored data in the same order. Save writes the result
 * through WriteFileAtomically.
 */
#include "tests/tools/archive_writer.h"

#include "core/file.h"
#include "tests/tools/lzss_encoder.h"

namespace {

void PutBigEndian(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

}  // namespace

std::string ScrambleArchiveName(const std::string& name) {
    std::string out = name;
    const size_t n = name.size();
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>(static_cast<uint8_t>(name[i]) - (n - i));
    return out;
}

void ArchiveWriter::Add(const std::string& name, const std::string& data) {
    // The decoded size is the original length even when the stored bytes are LZSS-coded.
    AddStored(name, compressed_ ? LzssEncode(data) : data, static_cast<uint32_t>(data.size()));
}

void ArchiveWriter::AddStored(const std::string& name, const std::string& stored,
                              uint32_t decodedSize) {
    // Names are cut to 255 bytes so that the length fits in its single byte.
    entries_.push_back({name.substr(0, 255), stored, decodedSize});
}

uint32_t ArchiveWriter::TableLength() const {
    uint32_t t = 0;
    // Each record takes 13 bytes besides the name: the length byte and three u32 fields.
    for (const Entry& e : entries_) t += static_cast<uint32_t>(e.name.size()) + 13;
    return t;
}

std::string ArchiveWriter::Build() const {
    const uint32_t table = TableLength();
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(table >> (8 * i)));
    // Offsets are absolute: the first entry's data starts right after the 4-byte length and the
    // table.
    uint32_t offset = 4 + table;
    for (const Entry& e : entries_) {
        out.push_back(static_cast<char>(e.name.size()));
        out += ScrambleArchiveName(e.name);
        PutBigEndian(out, static_cast<uint32_t>(e.stored.size()));
        PutBigEndian(out, e.decodedSize);
        PutBigEndian(out, offset);
        offset += static_cast<uint32_t>(e.stored.size());
    }
    for (const Entry& e : entries_) out += e.stored;
    return out;
}

bool ArchiveWriter::Save(const std::string& path) const {
    std::string bytes = Build();
    return WriteFileAtomically(CStringUTF8(path), bytes.data(),
                               static_cast<uint32_t>(bytes.size()));
}
