// Saves killed at random moments: a child process (this test binary run
// again with a filter) saves in a loop through the save-slot code, every
// kind of save with its series full and not, and is killed with SIGKILL at
// a random point. Some of its saves meet a failing step (the folder
// change's failure seam) and are put back, so kills land there too. Then,
// as the next start does, the folder is recovered, and every slot listed
// must load exactly the save it shows: its note, its flag file, its script
// state and its thumbnail, with the series as they were either before the
// save in flight or after it.
//
// TAV_SAVE_KILLS sets the number of kills (a few dozen by default).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/file.h"
#include "core/folder_change.h"
#include "core/xml.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/system.h"
#include "screens/save_load.h"
#include "script/flag.h"
#include "script/value_table.h"
#include "tests/tools/message_boxes.h"
#include "tests/tools/temp_dir.h"
#include "tests/ui/screen_harness.h"

namespace {

constexpr uint32_t kMarkValue = 20;  // the general value a save's flag file carries its mark in
constexpr uint32_t kMarkKey = MakeValueKey(1, 7);  // the script-state entry with the mark
const char kChildFolder[] = "TAV_SAVE_KILL_FOLDER";
const char kChildSeed[] = "TAV_SAVE_KILL_SEED";
const char kChildFirstMark[] = "TAV_SAVE_KILL_MARK";

uint32_t ColourOf(int mark) {
    return 0xFF000000u | (static_cast<uint32_t>(mark) * 2654435761u & 0xFFFFFFu);
}

std::u16string NoteOf(int mark) {
    return CStringUTF8(MakeFormattedString("save %d", mark)).ToWideString();
}

// ---- what the folder should hold -----------------------------------------------------------

// The marks of each series' saves, newest first.
struct Series {
    std::deque<int> saves[3];
    bool operator==(const Series& o) const {
        for (int s = 0; s < 3; ++s)
            if (saves[s] != o.saves[s]) return false;
        return true;
    }
};

// One save operation as the child announces it: "<mark> <kind> <arg>".
struct Operation {
    int mark = 0;
    std::string kind;  // new, over, delete, auto, quick, clear
    int series = 0;    // delete: the series
    int index = 0;     // over, delete: the position in the series (0 = first slot)
    int failStep = 0;  // the step of its folder change made to fail; 0 none
};

Series Apply(Series s, const Operation& op) {
    auto push = [&](int series) {
        s.saves[series].push_front(op.mark);
        if (s.saves[series].size() > 100) s.saves[series].pop_back();
    };
    if (op.kind == "new") push(0);
    if (op.kind == "over") {
        s.saves[0].erase(s.saves[0].begin() + op.index);
        push(0);
    }
    if (op.kind == "delete") s.saves[op.series].erase(s.saves[op.series].begin() + op.index);
    if (op.kind == "auto") push(1);
    if (op.kind == "quick") push(2);
    if (op.kind == "clear")
        for (auto& series : s.saves) series.clear();
    return s;
}

std::string Describe(const Series& s) {
    std::string out;
    for (int i = 0; i < 3; ++i) {
        out += i == 0 ? "normal" : i == 1 ? " auto" : " quick";
        out += "(" + std::to_string(s.saves[i].size()) + "):";
        for (size_t k = 0; k < s.saves[i].size() && k < 4; ++k)
            out += " " + std::to_string(s.saves[i][k]);
        if (s.saves[i].size() > 4) out += " ... " + std::to_string(s.saves[i].back());
    }
    return out;
}

// What a start sees in the folder: the listed slots of each series, each
// checked against its files. A slot whose files do not all carry one mark
// (or whose note is not that mark's) is reported in `faults`.
Series Listed(const std::string& folder, std::string& faults) {
    Series out;
    FLAG_OBJECT system;
    if (!plat::PathExists(folder + "FLAG000")) return out;
    if (!LoadFlagFile(CStringUTF8(folder + "FLAG000"), system) ||
        system.flagBuffer.size() < kSaveSlotTableSize) {
        faults += "the system flag file does not read; ";
        return out;
    }
    const uint32_t firsts[3] = {1, 101, 201};
    for (int s = 0; s < 3; ++s) {
        for (uint32_t n = firsts[s]; n < firsts[s] + 100; ++n) {
            const SAVE_SLOT_INFO info = ReadSlotRecord(system.flagBuffer.data() + n * 67);
            if (!info.used) break;
            auto fault = [&](const std::string& what) {
                faults += MakeFormattedString("slot %u: ", n).Str() + what + "; ";
            };
            FLAG_OBJECT flags;
            int mark = -1;
            if (!LoadFlagFile(CStringUTF8(MakeFormattedString("%sFLAG%03u", folder.c_str(), n)),
                              flags) ||
                flags.values.size() <= kMarkValue) {
                fault("no flag file");
            } else {
                mark = flags.values[kMarkValue].integer;
            }
            out.saves[s].push_back(mark);
            if (s == 0 && info.note != NoteOf(mark)) fault("its note is another save's");
            VALUE_TABLE state;
            const VALUE_TABLE_ENTRY* e = nullptr;
            if (!state.LoadFile(MakeFormattedString("%sSaveData%03u.dat", folder.c_str(), n)) ||
                (e = state.Find(kMarkKey)) == nullptr || e->values.empty() ||
                e->values[0].integer != mark)
                fault("its script state is another save's");
            std::string bytes;
            std::vector<uint32_t> pixels;
            if (!ReadWholeFile(MakeFormattedString("%sthm%03u", folder.c_str(), n), bytes) ||
                !ThumbnailPixels(bytes, pixels) || pixels[0] != ColourOf(mark) ||
                pixels.back() != ColourOf(mark))
                fault("its thumbnail is another save's");
        }
    }
    return out;
}

// ---- the child -------------------------------------------------------------------------------

// The saving loop the parent kills. Runs only when started by the parent.
TEST(SaveKillChild, DISABLED_SavesInALoop) {
    const char* folder = std::getenv(kChildFolder);
    if (folder == nullptr) GTEST_SKIP();
    // As the program's start does.
    ASSERT_TRUE(RecoverFolder(CStringUTF8(folder)));
    MessageBoxes boxes;
    ScreenHarness h;
    h.Start();
    h.ShapeSaveStore(folder);
    FLAG_OBJECT& v = h.doc->variables;
    ISaveLoad slots;
    std::mt19937 rng(static_cast<uint32_t>(std::atoi(std::getenv(kChildSeed))));
    ILayer* stack = h.doc->stackLayer.get();
    ASSERT_NE(stack, nullptr);
    boxes.texts.clear();
    for (int mark = std::atoi(std::getenv(kChildFirstMark));; ++mark) {
        ASSERT_TRUE(slots.LoadTable());
        slots.CountSlots();
        // The save's marks: its flag file, its script state, its picture.
        v.values[kMarkValue] = SCRIPT_VALUE(mark);
        h.doc->checkpointTable.Set({kMarkKey, {SCRIPT_VALUE(mark)}});
        const uint32_t colour = ColourOf(mark);
        for (int32_t y = 0; y < 1080; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(stack->GetPixelPtr(0, y));
            std::fill(row, row + 1920, colour);
        }
        Operation op;
        op.mark = mark;
        const int pick = static_cast<int>(rng() % 100);
        const int32_t normal = slots.slotCounts[0];
        if (pick < 25) {
            op.kind = "new";
        } else if (pick < 40 && normal > 0) {
            op.kind = "over";
            op.index = static_cast<int>(rng() % normal);
        } else if (pick < 52) {
            op.series = static_cast<int>(rng() % 3);
            if (slots.slotCounts[op.series] == 0) op.series = 1;
            op.kind = "delete";
            op.index = static_cast<int>(rng() % std::max(1, slots.slotCounts[op.series]));
        } else if (pick < 75) {
            op.kind = "auto";
        } else if (pick < 99) {
            op.kind = "quick";
        } else {
            op.kind = "clear";
        }
        if (op.kind == "delete" && slots.slotCounts[op.series] == 0) op.kind = "auto";
        // One save in four fails at a step of its change (a change has a few
        // dozen steps, a shift of a full series over a thousand), or gets
        // through.
        if (rng() % 4 == 0) {
            const uint32_t steps = rng() % 2 == 0 ? 60 : 1500;
            op.failStep = 1 + static_cast<int>(rng() % steps);
        }
        CFolderChange::FailStepForTests(op.failStep);
        std::printf("begin %d %s %d %d %d\n", mark, op.kind.c_str(), op.series, op.index,
                    op.failStep);
        std::fflush(stdout);
        bool ok = true;
        const CStringUTF8 note(NoteOf(mark));
        const uint32_t firsts[3] = {1, 101, 201};
        if (op.kind == "new") ok = slots.SaveInto(1, note, ISaveLoad::kRoomShift, 1);
        if (op.kind == "over")
            ok = slots.SaveInto(1, note, ISaveLoad::kRoomTop, static_cast<uint32_t>(op.index) + 1);
        if (op.kind == "delete") {
            slots.shownSeries = op.series;
            ok = slots.DeleteSlot(firsts[op.series] + static_cast<uint32_t>(op.index));
        }
        if (op.kind == "auto") ok = slots.AutoSave();
        if (op.kind == "quick") ok = slots.QuickSave();
        if (op.kind == "clear") ok = slots.InitialiseSaveData();
        CFolderChange::FailStepForTests(0);
        // A failed one told it in one box.
        if (!ok && boxes.texts.size() != 1) std::printf("boxes %zu\n", boxes.texts.size());
        boxes.texts.clear();
        std::printf("%s %d\n", ok ? "end" : "failed", mark);
        std::fflush(stdout);
    }
}

// The files the game writes at its end and on its way: the system flag
// file and the read-text file (through the document, as at the end of a
// run) and the settings file, each holding version v. Runs only when started
// by the parent.
TEST(SaveKillChild, DISABLED_WritesTheSystemFilesInALoop) {
    const char* folder = std::getenv(kChildFolder);
    if (folder == nullptr) GTEST_SKIP();
    ASSERT_TRUE(RecoverFolder(CStringUTF8(folder)));
    ScreenHarness h;
    h.Start();
    h.ShapeSaveStore(folder);
    FLAG_OBJECT& v = h.doc->variables;
    std::vector<uint8_t>& readText = h.doc->Manager().readText;
    readText.assign(5000, 0);
    // As a run that began without a record: each write holds this run's
    // version alone, not merged with the pages an earlier child left.
    h.doc->Manager().readTextAtStart.clear();
    h.doc->Manager().readTextAtStartKnown = true;
    CXMLDocument settings(CStringUTF8(std::string(folder) + "config.xml"));
    for (int version = std::atoi(std::getenv(kChildFirstMark));; ++version) {
        std::printf("begin %d\n", version);
        std::fflush(stdout);
        v.wordFlags[0] = static_cast<uint16_t>(version);
        std::fill(readText.begin(), readText.end(), static_cast<uint8_t>(version));
        settings.SetString("/Config/Version", CStringUTF8(std::to_string(version)));
        h.doc->SavePersistentState();
        ASSERT_TRUE(settings.Save());
        std::printf("end %d\n", version);
        std::fflush(stdout);
    }
}

// A system flag file that cannot be read, made anew in a loop as a start
// does: each round spoils the file ("broken <round>") and has it made anew.
// Runs only when started by the parent.
TEST(SaveKillChild, DISABLED_MakesTheSystemFlagFileAnewInALoop) {
    const char* folder = std::getenv(kChildFolder);
    if (folder == nullptr) GTEST_SKIP();
    ASSERT_TRUE(RecoverFolder(CStringUTF8(folder)));
    MessageBoxes boxes;
    ScreenHarness h;
    h.Start();
    h.ShapeSaveStore(folder);
    ISaveLoad slots;
    for (int round = std::atoi(std::getenv(kChildFirstMark));; ++round) {
        const std::string broken = "broken " + std::to_string(round);
        ASSERT_TRUE(WriteFileAtomically(CStringUTF8(std::string(folder) + "FLAG000"), broken.data(),
                                        static_cast<uint32_t>(broken.size())));
        std::printf("begin %d\n", round);
        std::fflush(stdout);
        slots.RepairSystemFlagFiles();
        boxes.texts.clear();
        std::printf("end %d\n", round);
        std::fflush(stdout);
    }
}

// Keeps a damaged file aside as a start does: the system flag file made anew
// (after the folder is recovered), or the settings file kept aside before
// anything else (before the folder is recovered, as the program reads it).
void KeepAsAStartDoes(const std::string& folder, const std::string& file) {
    if (file == "FLAG000") {
        ASSERT_TRUE(RecoverFolder(CStringUTF8(folder)));
        MessageBoxes boxes;
        ScreenHarness h;
        h.Start();
        h.ShapeSaveStore(folder);
        ISaveLoad slots;
        slots.RepairSystemFlagFiles();
        ASSERT_EQ(boxes.texts.size(), 1u);
    } else {
        EXPECT_FALSE(KeepDamagedFile(CStringUTF8(folder + file)).IsEmpty());
        ASSERT_TRUE(RecoverFolder(CStringUTF8(folder)));
    }
}

const char kChildFile[] = "TAV_SAVE_KILL_FILE";

// The damaged file kept aside on a drive that neither links nor refuses to
// replace in a rename, where it is copied to its kept name: at each step of
// the copy the child says "at <step>", and at the step given it waits there
// for the parent to kill it. Runs only when started by the parent.
TEST(SaveKillChild, DISABLED_KeepsADamagedFileOnADriveWithoutLinks) {
    const char* folder = std::getenv(kChildFolder);
    if (folder == nullptr) GTEST_SKIP();
    const int killedAt = std::atoi(std::getenv(kChildFirstMark));
    plat::RefuseLinksForTesting(true);
    plat::RefuseNoReplaceRenamesForTesting(true);
    plat::SetCopyStepReachedForTesting([killedAt](int step) {
        std::printf("at %d\n", step);
        std::fflush(stdout);
        while (step == killedAt) std::this_thread::sleep_for(std::chrono::seconds(1));
    });
    KeepAsAStartDoes(folder, std::getenv(kChildFile));
    std::printf("end\n");
    std::fflush(stdout);
}

// The version a system file holds (-1 when it is missing or not whole), as
// the file keeps it: modulo `modulus`.
struct HeldVersion {
    const char* file;
    int held;
    int modulus;
};

std::vector<HeldVersion> SystemFileVersions(const std::string& folder) {
    std::vector<HeldVersion> out;
    FLAG_OBJECT system;
    out.push_back(
        {"FLAG000",
         LoadFlagFile(CStringUTF8(folder + "FLAG000"), system) && !system.wordFlags.empty()
             ? system.wordFlags[0]
             : -1,
         0x10000});
    // The read-text file holds one byte of the version in every byte.
    std::string bytes;
    out.push_back({"onemes.dat",
                   ReadWholeFile(CStringUTF8(folder + "onemes.dat"), bytes) &&
                           bytes.size() == 5000 &&
                           bytes.find_first_not_of(bytes[0]) == std::string::npos
                       ? static_cast<uint8_t>(bytes[0])
                       : -1,
                   0x100});
    CXMLDocument settings(CStringUTF8(folder + "config.xml"));
    out.push_back(
        {"config.xml",
         settings.Load() != 0 ? std::atoi(settings.GetString("/Config/Version", "-1").c_str()) : -1,
         std::numeric_limits<int>::max()});
    return out;
}

// ---- the parent ------------------------------------------------------------------------------

// Slots written straight into the folder, so that the series start full or
// nearly so: marks first, first - 1, ... newest first.
void PutSeries(const std::string& folder, FLAG_OBJECT& system, uint32_t firstSlot, int count,
               int firstMark, Series& model, int series) {
    FLAG_OBJECT flags;
    flags.values.assign(100, SCRIPT_VALUE());
    std::string thumbnail(ISaveLoad::kThumbnailBytes, '\0');
    for (int i = 0; i < count; ++i) {
        const int mark = firstMark - i;
        const uint32_t n = firstSlot + static_cast<uint32_t>(i);
        flags.values[kMarkValue] = SCRIPT_VALUE(mark);
        ASSERT_TRUE(SaveFlagFile(MakeFormattedString("%sFLAG%03u", folder.c_str(), n), flags));
        VALUE_TABLE state;
        state.Set({kMarkKey, {SCRIPT_VALUE(mark)}});
        ASSERT_TRUE(state.SaveFile(MakeFormattedString("%sSaveData%03u.dat", folder.c_str(), n)));
        const uint32_t colour = ColourOf(mark);
        for (size_t p = 0; p < thumbnail.size(); p += 4)
            for (int b = 0; b < 4; ++b) thumbnail[p + b] = static_cast<char>(colour >> (8 * b));
        ASSERT_TRUE(WriteFileAtomically(MakeFormattedString("%sthm%03u", folder.c_str(), n),
                                        thumbnail.data(), static_cast<uint32_t>(thumbnail.size())));
        SAVE_SLOT_INFO info;
        info.used = 1;
        info.year = 2026;
        info.note = series == 0 ? NoteOf(mark) : std::u16string();
        WriteSlotRecord(system.flagBuffer.data() + n * 67, info);
        model.saves[series].push_back(mark);
    }
}

bool ParseBegin(const std::string& line, Operation& op) {
    char kind[16] = {};
    if (std::sscanf(line.c_str(), "begin %d %15s %d %d %d", &op.mark, kind, &op.series, &op.index,
                    &op.failStep) != 5)
        return false;
    op.kind = kind;
    return true;
}

// Starts the child test `childTest` with `env`, lets it begin `rounds`
// operations ("begin ..." lines) and kills it at a random point of the last
// one: after a random part of the time its last whole operation took (from
// "begin" to "end"; `guess` before one ended), from `fromPermille` thousandths
// of that time on. Puts every line the child wrote in `lines`; false when the
// child stopped before its rounds began.
bool RunChildAndKill(const char* childTest,
                     const std::vector<std::pair<std::string, std::string>>& env, int rounds,
                     std::chrono::microseconds guess, uint64_t fromPermille, std::mt19937& rng,
                     std::vector<std::string>& lines) {
    plat::ChildProcess child;
    if (!child.Start({plat::ExecutablePath(), "--gtest_also_run_disabled_tests",
                      std::string("--gtest_filter=SaveKillChild.") + childTest},
                     env))
        return false;
    std::string line;
    int begun = 0;
    auto began = std::chrono::steady_clock::now();
    std::chrono::microseconds took = guess;
    while (begun < rounds && child.ReadLine(line, 120000)) {
        lines.push_back(line);
        const auto now = std::chrono::steady_clock::now();
        if (line.rfind("begin ", 0) == 0) {
            ++begun;
            began = now;
        } else if (line.rfind("end ", 0) == 0) {
            took = std::chrono::duration_cast<std::chrono::microseconds>(now - began);
        }
    }
    const uint64_t whole = static_cast<uint64_t>(std::max<int64_t>(1, took.count()));
    const uint64_t from = whole * fromPermille / 1000;
    if (begun == rounds)
        std::this_thread::sleep_for(
            std::chrono::microseconds(from + rng() % std::max<uint64_t>(1, whole - from)));
    child.Kill();
    child.Wait();
    while (child.ReadLine(line, 1000)) lines.push_back(line);
    return begun == rounds;
}

TEST(SaveKill, EverySlotListedLoadsTheSaveItShowsAfterAKill) {
    const char* asked = std::getenv("TAV_SAVE_KILLS");
    const int kills = asked != nullptr ? std::max(1, std::atoi(asked)) : 24;
    TempDir dir;
    const std::string folder = dir.Path();
    // The children's own temporary folders, which a killed child cannot
    // remove, go with this one.
    TempDir scratch;

    // The auto series full, the normal one a save short of full, a few
    // quick saves.
    Series model;
    FLAG_OBJECT system;
    system.byteFlags.assign(5000, 0);
    system.wordFlags.assign(16, 0);
    system.flagBuffer.assign(21000, 0);
    system.values.assign(100, SCRIPT_VALUE());
    PutSeries(folder, system, 1, 99, 1099, model, 0);
    PutSeries(folder, system, 101, 100, 2099, model, 1);
    PutSeries(folder, system, 201, 3, 3002, model, 2);
    ASSERT_TRUE(SaveFlagFile(CStringUTF8(folder + "FLAG000"), system));

    std::mt19937 rng(12345);
    int mark = 4000;
    int landedWhole = 0, landedBefore = 0;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        const std::vector<std::pair<std::string, std::string>> env = {
            {kChildFolder, folder},
            {kChildSeed, std::to_string(rng())},
            {kChildFirstMark, std::to_string(mark)},
            {"TMPDIR", scratch.Path()}};
        // Killed at a random point of one of its first saves; every other
        // kill aims at the save's last part, where its files are renamed
        // into place.
        const int begins = 2 + static_cast<int>(rng() % 3);
        std::vector<std::string> lines;
        ASSERT_TRUE(RunChildAndKill("DISABLED_SavesInALoop", env, begins,
                                    std::chrono::microseconds(10000), round % 2 == 0 ? 0 : 600, rng,
                                    lines))
            << "the child stopped saving";

        // The operations the child finished and the one it was in.
        Operation inFlight;
        bool open = false;
        for (const std::string& l : lines) {
            Operation op;
            if (ParseBegin(l, op)) {
                inFlight = op;
                open = true;
            } else if (l.rfind("end ", 0) == 0) {
                model = Apply(model, inFlight);
                open = false;
            } else if (l.rfind("failed ", 0) == 0) {
                // Only one made to fail; it changed nothing.
                if (inFlight.failStep == 0) FAIL() << "a save failed: " << l;
                open = false;
            } else if (l.rfind("boxes ", 0) == 0) {
                ADD_FAILURE() << "a failed save told it in " << l;
            }
            mark = std::max(mark, op.mark + 1);
        }

        // The next start.
        ASSERT_TRUE(RecoverFolder(CStringUTF8(folder)));
        std::string faults;
        const Series seen_ = Listed(folder, faults);
        EXPECT_EQ(faults, "");
        const Series after = open ? Apply(model, inFlight) : model;
        if (open && !(after == model))
            ++(seen_ == after ? landedWhole : seen_ == model ? landedBefore : landedWhole);
        if (seen_ == after)
            model = after;
        else
            EXPECT_TRUE(seen_ == model)
                << "listed: " << Describe(seen_) << "\nbefore: " << Describe(model)
                << "\nafter:  " << Describe(after);
        if (!(seen_ == model)) model = seen_;  // go on from what is there
        for (const std::string& name : plat::ListFolder(folder)) {
            for (const char* suffix : {".tmp", ".new", ".mv", ".gone", ".old"})
                EXPECT_FALSE(
                    name.size() > std::strlen(suffix) &&
                    name.compare(name.size() - std::strlen(suffix), std::string::npos, suffix) == 0)
                    << "left behind: " << name;
            EXPECT_NE(name, CFolderChange::kJournal);
        }
        if (HasFailure()) break;
    }
    std::printf("%d kills: %d inside a save that then showed whole, %d inside one undone\n", kills,
                landedWhole, landedBefore);
}

TEST(SaveKill, TheSystemFlagFileReadTextAndSettingsStayWholeAfterAKill) {
    const char* asked = std::getenv("TAV_SAVE_KILLS");
    const int kills = asked != nullptr ? std::max(1, std::atoi(asked)) : 12;
    TempDir dir;
    const std::string folder = dir.Path();
    // The children's own temporary folders, which a killed child cannot
    // remove, go with this one.
    TempDir scratch;
    std::mt19937 rng(777);
    int version = 1;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        // Killed in the round after one to three whole ones: the files
        // then hold the last whole version or the one in flight.
        const int rounds = 1 + static_cast<int>(rng() % 3);
        std::vector<std::string> lines;
        ASSERT_TRUE(RunChildAndKill("DISABLED_WritesTheSystemFilesInALoop",
                                    {{kChildFolder, folder},
                                     {kChildFirstMark, std::to_string(version)},
                                     {"TMPDIR", scratch.Path()}},
                                    rounds + 1, std::chrono::microseconds(5000), 0, rng, lines))
            << "the child stopped writing";
        int last = version - 1;
        for (const std::string& l : lines)
            if (l.rfind("end ", 0) == 0) last = std::atoi(l.c_str() + 4);

        ASSERT_TRUE(RecoverFolder(CStringUTF8(folder)));
        // Each file holds the last version written whole or the one in
        // flight, never a part of either.
        for (const HeldVersion& v : SystemFileVersions(folder))
            EXPECT_TRUE(v.held == last % v.modulus || v.held == (last + 1) % v.modulus)
                << v.file << " held " << v.held << ", last " << last;
        for (const std::string& name : plat::ListFolder(folder))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << "left behind: " << name;
        if (HasFailure()) break;
        version = last + 2;
        if (version > 200) version = 1;
    }
}

// The new system flag file, killed at random points: the slots' files are
// never touched, every damaged file is kept (in place, or aside as
// FLAG000.bad, FLAG000.bad.2 and on, each once, and a kept file is never
// replaced), and a system flag file that reads lists every save.
TEST(SaveKill, ASystemFlagFileMadeAnewLosesNothingAfterAKill) {
    const char* asked = std::getenv("TAV_SAVE_KILLS");
    const int kills = asked != nullptr ? std::max(1, std::atoi(asked)) : 12;
    TempDir dir;
    const std::string folder = dir.Path();
    TempDir scratch;
    Series model;
    FLAG_OBJECT system;
    system.flagBuffer.assign(21000, 0);
    PutSeries(folder, system, 1, 5, 105, model, 0);
    PutSeries(folder, system, 101, 3, 203, model, 1);
    PutSeries(folder, system, 201, 2, 302, model, 2);
    // Every file of the slots as it must stay.
    std::vector<std::pair<std::string, std::string>> slotFiles;
    for (const std::string& name : plat::ListFolder(folder)) {
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(CStringUTF8(folder + name), bytes));
        slotFiles.emplace_back(name, bytes);
    }
    auto isBroken = [](const std::string& bytes) { return bytes.rfind("broken ", 0) == 0; };

    // The name the n-th kept file has (1: the first).
    auto keptAs = [](int n) { return "FLAG000.bad" + (n == 1 ? "" : "." + std::to_string(n)); };

    std::mt19937 rng(4242);
    int round = 1;
    std::vector<std::string> kept;  // what the kept files hold, in their order
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        // Every other child starts with no kept file; the others find the
        // ones kept before.
        if (k % 2 == 0) {
            for (size_t n = 1; n <= kept.size(); ++n)
                plat::DeleteFile(folder + keptAs(static_cast<int>(n)));
            kept.clear();
        }
        // Killed inside one of its first rounds, at a random part of the
        // time the round before took.
        const int rounds = 1 + static_cast<int>(rng() % 3);
        std::vector<std::string> lines;
        ASSERT_TRUE(RunChildAndKill("DISABLED_MakesTheSystemFlagFileAnewInALoop",
                                    {{kChildFolder, folder},
                                     {kChildFirstMark, std::to_string(round)},
                                     {"TMPDIR", scratch.Path()}},
                                    rounds, std::chrono::microseconds(20000), 0, rng, lines))
            << "the child stopped";
        int lastBegun = 0;
        std::vector<int> ended;
        for (const std::string& line : lines) {
            if (line.rfind("begin ", 0) == 0) lastBegun = std::atoi(line.c_str() + 6);
            if (line.rfind("end ", 0) == 0) ended.push_back(std::atoi(line.c_str() + 4));
        }
        round = std::max(round, lastBegun + 1);

        ASSERT_TRUE(RecoverFolder(CStringUTF8(folder)));
        for (const auto& [name, bytes] : slotFiles) {
            std::string now;
            EXPECT_TRUE(ReadWholeFile(CStringUTF8(folder + name), now) && now == bytes)
                << name << " changed";
        }
        std::string current;
        ASSERT_TRUE(ReadWholeFile(CStringUTF8(folder + "FLAG000"), current));
        // The kept files: numbered without a gap, each a damaged file, the
        // ones kept before unchanged, and no damaged file kept twice.
        std::vector<std::string> now;
        for (int n = 1;; ++n) {
            std::string bytes;
            if (!ReadWholeFile(CStringUTF8(folder + keptAs(n)), bytes)) break;
            EXPECT_TRUE(isBroken(bytes)) << keptAs(n) << ": " << bytes;
            now.push_back(bytes);
        }
        size_t keptNames = 0;
        for (const std::string& name : plat::ListFolder(folder))
            keptNames += name.rfind("FLAG000.bad", 0) == 0 ? 1 : 0;
        EXPECT_EQ(keptNames, now.size()) << "the kept files' numbers have a gap";
        ASSERT_GE(now.size(), kept.size()) << "a kept file is gone";
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ(now[i], kept[i])
                << "a kept file was replaced: " << keptAs(static_cast<int>(i) + 1);
        for (size_t i = 0; i < now.size(); ++i)
            for (size_t j = i + 1; j < now.size(); ++j) EXPECT_NE(now[i], now[j]) << "kept twice";
        kept = now;
        // Every file a round made anew is kept, the last begun one too once
        // the system flag file reads.
        auto isKept = [&](int r) {
            return std::find(kept.begin(), kept.end(), "broken " + std::to_string(r)) != kept.end();
        };
        for (int r : ended) EXPECT_TRUE(isKept(r)) << "broken " << r << " was not kept";
        FLAG_OBJECT made;
        if (!isBroken(current)) {
            // Made anew: the broken file is kept, every save listed.
            EXPECT_TRUE(isKept(lastBegun)) << "broken " << lastBegun << " was not kept";
            ASSERT_TRUE(ParseFlagObject(current, made)) << "the system flag file does not read";
            const uint32_t firsts[3] = {1, 101, 201};
            for (int series = 0; series < 3; ++series) {
                size_t listed = 0;
                while (listed < 100 &&
                       ReadSlotRecord(made.flagBuffer.data() + (firsts[series] + listed) * 67).used)
                    ++listed;
                EXPECT_EQ(listed, model.saves[series].size()) << "series " << series;
            }
        }
        for (const std::string& name : plat::ListFolder(folder)) {
            for (const char* suffix : {".tmp", ".new", ".mv", ".gone", ".old"})
                EXPECT_FALSE(
                    name.size() > std::strlen(suffix) &&
                    name.compare(name.size() - std::strlen(suffix), std::string::npos, suffix) == 0)
                    << "left behind: " << name;
            EXPECT_NE(name, CFolderChange::kJournal);
        }
        if (HasFailure()) break;
    }
}

// A damaged system flag file or settings file kept aside on a drive that
// neither links nor refuses to replace in a rename (a FAT drive through
// FUSE), killed at each step of the copy that gives it its kept name, then
// started again on that drive: the damaged file is kept whole, and no copy
// cut short is ever found at a kept name. Killed before the copy is whole
// and flushed, the next start finds it as if the keep had not begun and
// keeps it as ".bad". Killed in the instant between claiming the name and
// renaming the copy onto it (no write or flush between), the claim stays
// empty and the next start keeps the file as ".bad.2". Killed once the copy
// has the name but before the old name went, the file is whole at both and
// the next start keeps it once more.
TEST(SaveKill, ADamagedFileKeptOnADriveWithoutLinksIsNeverFoundCutAfterAKill) {
    for (const std::string file : {"FLAG000", "config.xml"}) {
        int reached = 0;
        for (int step = plat::kCopyOpened;; ++step) {
            SCOPED_TRACE(file + " killed at step " + std::to_string(step));
            TempDir dir;
            TempDir scratch;
            const std::string folder = dir.Path();
            // Longer than the copy's buffer.
            const std::string damaged = "broken " + std::string(100000, 'x');
            dir.Write(file, damaged);
            plat::ChildProcess child;
            ASSERT_TRUE(child.Start(
                {plat::ExecutablePath(), "--gtest_also_run_disabled_tests",
                 "--gtest_filter=SaveKillChild.DISABLED_KeepsADamagedFileOnADriveWithoutLinks"},
                {{kChildFolder, folder},
                 {kChildFirstMark, std::to_string(step)},
                 {kChildFile, file},
                 {"TMPDIR", scratch.Path()}}));
            bool killed = false;
            std::string line;
            while (!killed && child.ReadLine(line, 120000)) {
                if (line.rfind("at ", 0) == 0)
                    reached = std::max(reached, std::atoi(line.c_str() + 3));
                killed = line == "at " + std::to_string(step);
            }
            child.Kill();
            child.Wait();
            if (!killed) break;

            // The next start, on the same drive.
            plat::RefuseLinksForTesting(true);
            plat::RefuseNoReplaceRenamesForTesting(true);
            KeepAsAStartDoes(folder, file);
            plat::RefuseLinksForTesting(false);
            plat::RefuseNoReplaceRenamesForTesting(false);

            std::vector<std::string> keptNames;
            for (const std::string& name : plat::ListFolder(folder)) {
                if (name.rfind(file + ".bad", 0) == 0) keptNames.push_back(name);
                EXPECT_EQ(CFolderChange::KnownName(name), name) << "left behind: " << name;
                EXPECT_NE(name, CFolderChange::kJournal);
            }
            std::sort(keptNames.begin(), keptNames.end());
            const std::vector<std::string> expected =
                step < plat::kCopyClaimed
                    ? std::vector<std::string>{file + ".bad"}
                    : std::vector<std::string>{file + ".bad", file + ".bad.2"};
            EXPECT_EQ(keptNames, expected);
            for (const std::string& name : keptNames) {
                const bool emptyClaim = step == plat::kCopyClaimed && name == file + ".bad";
                const std::string held = dir.Read(name);
                EXPECT_TRUE(held == (emptyClaim ? std::string() : damaged))
                    << name << " holds " << held.size() << " bytes";
            }
            // The damaged file is gone from its name: the system flag file
            // made anew, the settings file's defaults are written at the end.
            std::string now;
            if (file == "FLAG000") {
                FLAG_OBJECT made;
                ASSERT_TRUE(ReadWholeFile(CStringUTF8(folder + file), now));
                EXPECT_TRUE(ParseFlagObject(now, made));
            } else {
                EXPECT_FALSE(plat::PathExists(folder + file));
            }
        }
        EXPECT_EQ(reached, plat::kCopyInPlace) << file;
    }
}

}  // namespace
