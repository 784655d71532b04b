// Save slots on the real document over a temporary save folder: slots put
// on disk with their four files marked, their records in the live table,
// and the messages the save slots show caught instead of shown.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "platform/file.h"
#include "screens/save_load.h"
#include "script/flag.h"
#include "tests/ui/screen_harness.h"

// The messages shown since the fixture's start.
inline std::vector<std::string> g_messages;

inline int CaptureMessage(uint32_t, const CStringUTF8& text) {
    g_messages.push_back(text.Str());
    return 0;
}

class SaveSlots : public ::testing::Test {
protected:
    void SetUp() override {
        h.Start();
        h.ShapeSaveStore(h.dir.Path());
        g_messages.clear();
        SetMessageBoxRoute(&CaptureMessage);
        slots = std::make_unique<ISaveLoad>();
    }
    void TearDown() override {
        slots.reset();
        SetMessageBoxRoute(nullptr);
    }

    // Slot n holds a save marked m: its four files say so, and its record's
    // year is m.
    void PutSlot(uint32_t n, int m) {
        for (const char* f : {"FLAG%03u", "SaveData%03u.dat", "thm%03u", "sel%03u"})
            h.dir.Write(MakeFormattedString(f, n).Str(), "save " + std::to_string(m));
        SAVE_SLOT_INFO info;
        info.used = 1;
        info.year = static_cast<uint16_t>(m);
        slots->SetRecord(n, info);
    }
    // The mark of slot n's files, -1 when they are missing or differ.
    int FilesOf(uint32_t n) {
        std::string first;
        for (const char* f : {"FLAG%03u", "SaveData%03u.dat", "thm%03u", "sel%03u"}) {
            const std::string name = MakeFormattedString(f, n).Str();
            if (!plat::PathExists(h.dir.File(name))) return -1;
            const std::string s = h.dir.Read(name);
            if (!first.empty() && s != first) return -1;
            first = s;
        }
        return std::stoi(first.substr(5));
    }
    int RecordOf(uint32_t n) {
        SAVE_SLOT_INFO r = slots->GetRecord(n);
        return r.used ? r.year : -1;
    }
    // The system flag file as the game left it.
    FLAG_OBJECT SystemFile() {
        FLAG_OBJECT f;
        EXPECT_TRUE(LoadFlagFile(CStringUTF8(h.dir.File("FLAG000")), f));
        return f;
    }
    uint16_t TableWord(const FLAG_OBJECT& f, size_t offset) {
        return static_cast<uint16_t>(f.flagBuffer[offset] | (f.flagBuffer[offset + 1] << 8));
    }
    // A name of a file kept aside or written beside a slot's file.
    static bool Staged(const std::string& name) {
        for (const std::string suffix : {".new", ".old", ".tmp", ".mv", ".gone"})
            if (name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                return true;
        return false;
    }
    // Every slot file name of the folder, with the suffixes of staged files.
    std::vector<std::string> Listing() {
        std::vector<std::string> out;
        for (uint32_t n = 0; n <= 300; ++n)
            for (const char* f : {"FLAG%03u", "SaveData%03u.dat", "thm%03u", "sel%03u"})
                for (const char* suffix :
                     {"", ".new", ".old", ".tmp", ".new.tmp", ".mv", ".gone"}) {
                    std::string name = MakeFormattedString(f, n).Str() + suffix;
                    if (plat::PathExists(h.dir.File(name))) out.push_back(name);
                }
        return out;
    }

    ScreenHarness h;
    std::unique_ptr<ISaveLoad> slots;
};
