// Writes .arc archives for tests and the sample game.
//
// Layout: a little-endian u32 table length T, then the table (per entry one
// name-length byte, the scrambled name, and big-endian u32 stored size,
// decoded size and absolute offset), then the entry data in table order.
// In a compressed archive every entry's data is LZSS-coded.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The name as it is stored: byte i of an n-byte name becomes
// (byte - (n - i)) mod 256, which the reader undoes by adding n - i.
std::string ScrambleArchiveName(const std::string& name);

class ArchiveWriter {
public:
    struct Entry {
        std::string name;    // as the reader restores it (upper case for lookups)
        std::string stored;  // the bytes in the file
        uint32_t decodedSize;
    };

    explicit ArchiveWriter(bool compressed = false) : compressed_(compressed) {}

    // Adds a file: stored as is, or LZSS-coded in a compressed archive.
    void Add(const std::string& name, const std::string& data);
    // Adds an entry whose stored bytes and decoded size are given as they are
    // (hand-made streams, wrong sizes).
    void AddStored(const std::string& name, const std::string& stored, uint32_t decodedSize);

    const std::vector<Entry>& Entries() const { return entries_; }
    // The byte length of the table.
    uint32_t TableLength() const;
    // The whole archive.
    std::string Build() const;
    // Writes the archive to a file; false on failure.
    bool Save(const std::string& path) const;

private:
    bool compressed_;
    std::vector<Entry> entries_;
};
