// The movie file over an archive entry: the "VSD1" header, positions and
// reads at the end, and reads that fail.
#include "media/media_file.h"

#include <gtest/gtest.h>

#include <string>

#include "core/archive.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/temp_dir.h"

namespace {

// VSD1 followed by n written low byte first; Header(16) is VSD1 then 0x10 and three zero bytes.
std::string Header(uint32_t n) {
    std::string h = "VSD1";
    for (int i = 0; i < 4; ++i) h += static_cast<char>((n >> (8 * i)) & 0xFF);
    return h;
}

// Sizes the buffer to Size, reads from the start and trims to the count reported, so a short read
// shows up as a shorter string.
std::string ReadAll(CMediaFile& file) {
    std::string out(static_cast<size_t>(file.Size()), '\0');
    uint32_t got = 0;
    file.SetPointer(0);
    file.Read(reinterpret_cast<uint8_t*>(out.data()), static_cast<uint32_t>(out.size()), &got);
    out.resize(got);
    return out;
}

}  // namespace

TEST(MediaFile, SkipsTheHeaderOnlyWhenItFitsTheEntry) {
    struct Case {
        const char* name;
        std::string entry;
        bool ok;
        std::string movie;  // what the file serves
        // The header bytes skipped past the entry's start, which is 8 plus the length in the
        // header; for header of 16 that gives 24.
        uint32_t skipped;
    };
    const Case cases[] = {
        {"no header", "MOVIE-DATA", true, "MOVIE-DATA", 0},
        {"header of 16", Header(16) + std::string(16, 'h') + "MOVIE", true, "MOVIE", 24},
        {"header covering the rest", Header(3) + "abc", true, "", 11},
        {"length beyond the entry", Header(1000) + "short", false, "", 0},
        {"length that wraps", Header(0xFFFFFFF8u) + "x", false, "", 0},
        {"tag without a length", "VSD1ab", false, "", 0},
        {"shorter than a tag", "VS", true, "VS", 0},
    };
    TempDir dir;
    ArchiveWriter writer;
    // A first entry puts the cases at non-zero offsets, so Base has to add the entry's start.
    writer.Add("FIRST", "0123456789");
    for (size_t i = 0; i < std::size(cases); ++i)
        writer.Add(std::string("E").append(std::to_string(i)), cases[i].entry);
    ASSERT_TRUE(writer.Save(dir.File("movie.arc")));
    CArchiveManager archive(dir.File("movie.arc"), false, true);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        archive.OpenEntry(std::string("E").append(std::to_string(i)));
        // The archive's position right after OpenEntry is the entry's first byte.
        const uint32_t offset = archive.Tell();
        CMediaFile file;
        EXPECT_EQ(file.SetEntry(archive.DuplicateHandle(), archive.GetSize(), offset) == kMediaOk,
                  c.ok)
            << c.name;
        // The same bytes served from memory must give the same result as the archive entry.
        CMediaFile memory;
        EXPECT_EQ(
            memory.SetMemory(std::vector<uint8_t>(c.entry.begin(), c.entry.end())) == kMediaOk,
            c.ok)
            << c.name;
        if (c.ok) {
            EXPECT_EQ(file.Base(), offset + c.skipped) << c.name;
            EXPECT_EQ(file.Size(), static_cast<int64_t>(c.movie.size())) << c.name;
            EXPECT_EQ(ReadAll(file), c.movie) << c.name;
            EXPECT_EQ(ReadAll(memory), c.movie) << c.name;
        } else {
            // A rejected header leaves the file empty rather than serving any bytes.
            EXPECT_EQ(file.Size(), 0) << c.name;
            EXPECT_EQ(memory.Size(), 0) << c.name;
        }
    }
}

TEST(MediaFile, PositionsAndReadsStopAtTheEnd) {
    TempDir dir;
    ArchiveWriter writer;
    writer.Add("M", Header(2) + "hh" + "0123456789");
    // A neighbour follows, so a read that ran past M's ten bytes would pull in its bytes.
    writer.Add("NEXT", "neighbour");
    ASSERT_TRUE(writer.Save(dir.File("movie.arc")));
    CArchiveManager archive(dir.File("movie.arc"), false, true);
    archive.OpenEntry("M");
    CMediaFile file;
    ASSERT_EQ(file.SetEntry(archive.DuplicateHandle(), archive.GetSize(), archive.Tell()),
              kMediaOk);
    ASSERT_EQ(file.Size(), 10);

    EXPECT_EQ(file.SetPointer(-1), kMediaFalse);
    EXPECT_EQ(file.SetPointer(11), kMediaFalse);
    // The end itself is a valid position; one past it is not.
    EXPECT_EQ(file.SetPointer(10), kMediaOk);
    EXPECT_EQ(file.SetPointer(7), kMediaOk);
    uint8_t buffer[16] = {};
    // Starts at 99 so the test sees the count being overwritten.
    uint32_t got = 99;
    // Asked for 16 at 7 with only 3 left, the read returns those 3 and reports false.
    EXPECT_EQ(file.Read(buffer, 16, &got), kMediaFalse);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "789");
    EXPECT_EQ(file.Position(), 10);
    EXPECT_EQ(file.Read(buffer, 16, &got), kMediaFalse);
    EXPECT_EQ(got, 0u);
    ASSERT_EQ(file.SetPointer(2), kMediaOk);
    EXPECT_EQ(file.Read(buffer, 4, &got), kMediaOk);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "2345");
}

// An entry that claims more bytes than the file holds: the read reports the
// failure with the bytes that did come, and no stale bytes are passed on.
TEST(MediaFile, AReadThatFailsSaysSo) {
    TempDir dir;
    const std::string path = dir.Write("cut.mpg", "0123456789");
    plat::FileHandle handle = plat::OpenFile(path, plat::FileAccess::Read, plat::kOpenExisting);
    ASSERT_NE(handle, plat::kNoHandle);
    CMediaFile file;
    // The entry claims 100 bytes over a file of only 10.
    ASSERT_EQ(file.SetEntry(handle, 100, 0), kMediaOk);
    uint8_t buffer[100];
    uint32_t got = 0;
    EXPECT_EQ(file.Read(buffer, 100, &got), kMediaFail);
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(file.Position(), 10);
}
