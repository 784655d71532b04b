// The gallery flag table: entries read from "cgflag.json" in member order,
// marking by the lower-case file title of a picture, and the entries that are
// left out because their fields are missing or of the wrong kind.
#include <gtest/gtest.h>

#include "core/archive.h"
#include "script/flag.h"
#include "script/lib/cg_flag.h"
#include "script/system_values.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/temp_dir.h"

namespace {

const char* kTable = R"({
    "ev000": {"flag": 3000, "img": [["", "ev000"], ["ev000", "ev000_b"]]},
    "EvUpper": {"flag": 3001, "img": [["", "evupper"]]},
    "ev002": {"flag": 3002, "img": [["", "ev002"]]}
})";

FLAG_OBJECT Store(size_t byteFlags = 4100) {
    FLAG_OBJECT store;
    store.byteFlags.assign(byteFlags, 0);
    return store;
}

TEST(CGFlagTable, MarksByTheLowerCaseFileTitle) {
    CCGFlagTable table;
    ASSERT_TRUE(table.Parse(kTable));
    ASSERT_EQ(table.Count(), 3u);
    EXPECT_EQ(table.GetAt(0)->variants.size(), 2u);
    EXPECT_EQ(table.GetAt(0)->variants[1].second, "ev000_b");
    EXPECT_EQ(table.GetAt(3), nullptr);  // past the end: nothing, never a read past the table
    struct Case {
        const char* path;
        int32_t flag;  // -1: nothing marked
    } cases[] = {
        {"ev000", 3000},
        {"CG\\sub/EV002.AKB", 3002},  // folder, extension and upper case
        {"EvUpper.akb", -1},          // a member name with upper case is never found
        {"bg.akb", -1},               // not in the table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FLAG_OBJECT store = Store();
        table.MarkCGViewed(c.path, store);
        for (uint32_t f : {3000u, 3001u, 3002u})
            EXPECT_EQ(store.byteFlags[f], f == uint32_t(c.flag));
        EXPECT_EQ(store.byteFlags[kFlagGalleryOpen], c.flag >= 0 ? 1 : 0);
        // Twice leaves both flags at 1.
        table.MarkCGViewed(c.path, store);
        if (c.flag >= 0) {
            EXPECT_EQ(store.byteFlags[uint32_t(c.flag)], 1);
        }
    }
}

TEST(CGFlagTable, BadEntriesKeepTheirPlaceAndMarkNothing) {
    CCGFlagTable table;
    testing::internal::CaptureStderr();
    table.Parse(R"({
        "a": {"flag": 3000, "img": [["", "a"]]},
        "nofl": {"img": [["", "x"]]},
        "strfl": {"flag": "3002", "img": [["", "x"]]},
        "noimg": {"flag": 3003},
        "imgobj": {"flag": 3004, "img": {"x": 1}},
        "far": {"flag": 5000000, "img": [["", "far"]]},
        "neg": {"flag": -1, "img": [["", "neg"]]},
        "badpair": {"flag": 3007, "img": [["only"], ["", 7], ["", "ok"]]},
        "notobj": 12
    })");
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(table.Count(), 9u);
    for (const char* name : {"nofl", "strfl", "noimg", "imgobj", "notobj"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(log.find(std::string("\"") + name + "\""), std::string::npos);
    }
    EXPECT_FALSE(table.GetAt(1)->valid);
    EXPECT_TRUE(table.GetAt(7)->valid);
    ASSERT_EQ(table.GetAt(7)->variants.size(), 1u);  // the two broken pairs are dropped
    EXPECT_EQ(table.GetAt(7)->variants[0].second, "ok");

    FLAG_OBJECT store = Store();
    const FLAG_OBJECT before = store;
    for (const char* name : {"nofl", "strfl", "noimg", "imgobj", "far", "neg", "notobj"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        table.MarkCGViewed(name, store);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(store.byteFlags, before.byteFlags);
    }
    // A flag past a short store is ignored too.
    FLAG_OBJECT small = Store(16);
    testing::internal::CaptureStderr();
    table.MarkCGViewed("a", small);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(small.byteFlags, std::vector<uint8_t>(16, 0));
}

TEST(CGFlagTable, LoadsFromTheDataArchive) {
    TempDir dir;
    ArchiveWriter data(true);
    data.Add("CGFLAG.JSON", kTable);
    ASSERT_TRUE(data.Save(dir.File("data.arc")));
    CArchiveManager archive(dir.File("data.arc").c_str(), true, true);
    CCGFlagTable table;
    EXPECT_EQ(table.LoadCGFlagTable(&archive), 1);
    EXPECT_EQ(table.Count(), 3u);

    // Missing from the archive, or no archive: an empty table and 0; text
    // that is not an object: read (1) but empty.
    ArchiveWriter other(true);
    other.Add("OTHER.TXT", "x");
    ASSERT_TRUE(other.Save(dir.File("other.arc")));
    CArchiveManager without(dir.File("other.arc").c_str(), true, true);
    CCGFlagTable missing;
    EXPECT_EQ(missing.LoadCGFlagTable(&without), 0);
    EXPECT_EQ(missing.LoadCGFlagTable(nullptr), 0);
    EXPECT_EQ(missing.Count(), 0u);
    FLAG_OBJECT store = Store();
    missing.MarkCGViewed("ev000", store);
    EXPECT_EQ(store.byteFlags[3000], 0);

    CCGFlagTable broken;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(broken.Parse("[1, 2]"));
    EXPECT_FALSE(broken.Parse("{\"a\": "));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(broken.Count(), 0u);
}

}  // namespace
