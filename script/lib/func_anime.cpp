/*
 * Runs the animation library's sub-commands 0 to 13 against the document's animation manager.
 * Execute first pops the sub-command and all of its arguments, then checks the manager and the
 * group and entry range, and only then acts. The waiting sub-commands go through WaitUntil, which
 * keeps the document's messages and system requests moving while it polls.
 */
#include "script/lib/func_anime.h"

#include <thread>

#include "core/effect_wait.h"
#include "script/lib/script_document.h"

bool CFuncAnime::WaitUntil(const std::function<bool()>& done, bool skippable) {
    for (;;) {
        // Returns false when message pumping fails, and callers then leave the animation as it is.
        if (!doc_.PumpMessages()) return false;
        std::this_thread::yield();
        doc_.DispatchSystemRequests();
        if (done() || (skippable && SkipInput())) return true;
    }
}

bool CFuncAnime::Inside(int32_t group, int32_t entry) {
    // Both the group and the entry must fall inside the manager's fixed table; anything else is
    // reported as a script error.
    if (group >= 0 && group < IScriptAnime::kGroups && entry >= 0 && entry < IScriptAnime::kEntries)
        return true;
    ReportError(MakeFormattedString("アニメーション %d-%d は存在しません", group, entry));
    return false;
}

void CFuncAnime::Execute(CScript&) {
    const int32_t sub = PopInt();
    // A sub-command outside 0 to 13 pops nothing more.
    if (sub < 0 || sub > 13) return;
    // Every argument is taken before anything is tested, so that the stack
    // stays balanced whatever happens below.
    CStringUTF8 name;
    int32_t g = 0, i = 0;
    const bool entryArgs = sub == 1 || sub == 2 || sub == 3 || sub == 4 || sub == 5 || sub == 8 ||
                           sub == 9 || sub == 12;
    if (sub == 0) name = PopText();
    if (entryArgs) {
        g = PopInt();
        i = PopInt();
    }
    // Sub-command 5 pops one unused value after the entry; sub-command 13 pops its group and then
    // one unused value.
    if (sub == 5) Pop();
    if (sub == 13) {
        g = PopInt();
        Pop();
    }
    IScriptAnime* anime = doc_.AnimeManager();
    // This is reached only after every pop, so a missing manager still leaves the stack balanced.
    if (!anime) return ReportError("The animation manager is not available");
    if (entryArgs && !Inside(g, i)) return;
    if (sub == 13 && !Inside(g, 0)) return;
    constexpr uint32_t kIdle = IScriptAnime::kIdle;
    auto forEach = [anime](uint32_t from, uint32_t to) {
        for (int32_t gg = 0; gg < IScriptAnime::kGroups; ++gg)
            for (int32_t ii = 0; ii < IScriptAnime::kEntries; ++ii)
                if (anime->GetState(gg, ii) == from) anime->SetState(gg, ii, to);
    };
    auto allFinished = [anime] { return anime->PollAllFinished() == 1; };
    switch (sub) {
        case 0:
            anime->LoadData(name);
            break;
        case 1:
            anime->LoadEntry(g, i);
            break;
        case 2:
            anime->RunEntry(g, i);
            break;
        case 3:
            anime->RunEntryToHold(g, i);
            break;
        case 4:
            anime->DisableEntry(g, i);
            break;
        case 5:
            if (!anime->HasProgram(g, i)) break;
            anime->SetState(g, i, IScriptAnime::kRunning);
            // Only a wait that ends by finishing or by a skip sets the entry back to idle; a
            // failed pump leaves it running.
            if (WaitUntil([&] { return anime->GetState(g, i) == kIdle; }, true))
                anime->SetState(g, i, kIdle);
            break;
        case 6:
            anime->PlayAll();
            break;
        case 7:
            anime->DisableAll();
            break;
        case 8:
            // Only the named entry is asked to finish, but the wait lasts until the whole manager
            // reports all finished, and it cannot be skipped.
            if (anime->GetState(g, i) == IScriptAnime::kRunning)
                anime->SetState(g, i, IScriptAnime::kAskedToFinish);
            WaitUntil(allFinished, false);
            break;
        case 9:
            if (anime->GetState(g, i) == IScriptAnime::kFinishedAtHold)
                anime->SetState(g, i, IScriptAnime::kRunning);
            break;
        case 10:
            forEach(IScriptAnime::kRunning, IScriptAnime::kAskedToFinish);
            WaitUntil(allFinished, false);
            break;
        case 11:
            forEach(IScriptAnime::kFinishedAtHold, IScriptAnime::kRunning);
            break;
        case 12:
            if (anime->GetState(g, i) == kIdle) break;
            if (WaitUntil([&] { return anime->GetState(g, i) == kIdle; }, true))
                anime->SetState(g, i, kIdle);
            break;
        case 13:
            anime->DisableGroup(g);
            break;
    }
}
