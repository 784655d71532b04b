/*
 * Runs the small cel programs of a data block and carries out their commands on sprite layers.
 * Tick (under RenderLock, then lock_) steps every live entry. StepLocked first spends delay and
 * hold ticks, then Execute runs one opcode read at program + pc, with every read checked against
 * size_. Opcodes outside the control set name a record of the command table, which RunCommand
 * hands to a virtual Command method by kind and follows with RedrawFrame. Public methods take
 * lock_ and several call one another while holding it (SetData into Clear, DisableAll into
 * DisableGroup into DisableEntry), so lock_ is taken again by the same thread.
 */
#include "render/anime_manager.h"

#include <atomic>
#include <cstring>

#include "core/archive.h"
#include "render/layer.h"
#include "render/sprite_layer.h"
#include "render/sprite_manager.h"

namespace {

int32_t ReadI32(const uint8_t* p) {
    // memcpy reads the four bytes at any alignment; every caller checks first that they lie inside
    // the block.
    uint32_t v;
    std::memcpy(&v, p, 4);  // little-endian, as the block is stored
    return static_cast<int32_t>(v);
}

}  // namespace

namespace {
// An atomic pointer, so any thread can install or read the document without a lock; it owns
// nothing.
std::atomic<IAnimeDocument*> g_animeDocument{nullptr};
}  // namespace

void SetAnimeDocument(IAnimeDocument* document) {
    g_animeDocument.store(document);
}

IAnimeDocument* GetAnimeDocument() {
    return g_animeDocument.load();
}

void AnimeEntry_Init(ANIME_ENTRY& entry) {
    entry = ANIME_ENTRY{};
}

CAnimeBase::CAnimeBase(IAnimeDocument* document) : document_(document) {
    interval = 20;
}

CAnimeBase::~CAnimeBase() {
    // Leaving the list twice is harmless: the first RemoveFromTaskList nulls tasks_, so a second
    // call does nothing.
    RemoveFromTaskList();
}

void CAnimeBase::AddToTaskList(CAppTask* tasks) {
    // A manager is on at most one list: it leaves any earlier one first, and a null list only
    // removes it.
    RemoveFromTaskList();
    tasks_ = tasks;
    if (tasks_ != nullptr) tasks_->Add(this);
}

void CAnimeBase::RemoveFromTaskList() {
    if (tasks_ != nullptr) tasks_->Remove(this);
    tasks_ = nullptr;
}

ANIME_ENTRY* CAnimeBase::Entry(int32_t g, int32_t i) {
    // Out-of-range indices, such as g = 10 or i = 32, give null, which each caller treats as no
    // entry.
    if (g < 0 || g >= kGroups || i < 0 || i >= kEntries) return nullptr;
    return &entries_[g][i];
}

ANIME_ENTRY CAnimeBase::GetEntry(int32_t g, int32_t i) {
    CLockGuard guard(lock_);
    ANIME_ENTRY* e = Entry(g, i);
    // A copy taken under the lock, so the caller sees one consistent entry even while the worker
    // steps it.
    return e ? *e : ANIME_ENTRY{};
}

bool CAnimeBase::HasProgram(int32_t g, int32_t i) {
    CLockGuard guard(lock_);
    ANIME_ENTRY* e = Entry(g, i);
    return e != nullptr && e->program != 0;
}

uint32_t CAnimeBase::GetState(int32_t g, int32_t i) {
    CLockGuard guard(lock_);
    ANIME_ENTRY* e = Entry(g, i);
    return e != nullptr ? e->state : kAnimeIdle;
}

void CAnimeBase::SetState(int32_t g, int32_t i, uint32_t state) {
    CLockGuard guard(lock_);
    if (ANIME_ENTRY* e = Entry(g, i)) e->state = state;
}

void CAnimeBase::Clear() {
    CLockGuard guard(lock_);
    name_ = "";
    owned_.clear();
    // block_ may point into owned_, so both are dropped together; shrink_to_fit hands the owned
    // memory back.
    owned_.shrink_to_fit();
    block_ = nullptr;
    size_ = 0;
}

void CAnimeBase::SetData(const uint8_t* block, size_t size) {
    CLockGuard guard(lock_);
    Clear();
    if (block == nullptr || size < kOffsetTableSize) return;
    block_ = block;
    size_ = size;
}

void CAnimeBase::LoadData(const CStringUTF8& name) {
    CLockGuard guard(lock_);
    Clear();
    CArchiveManager* archive = document_ ? document_->GetDataArchive() : nullptr;
    if (archive == nullptr) return;
    archive->OpenEntry(name);
    // The archive sizes and fills the vector; a name is recorded even when the data proves too
    // short, so GetDataName can name a block HasData denies.
    std::vector<uint8_t> data(archive->GetSize());
    archive->Read(data.data());
    archive->CloseEntry();
    name_ = name;
    if (data.size() < kOffsetTableSize) return;
    owned_ = std::move(data);
    block_ = owned_.data();
    size_ = owned_.size();
}

void CAnimeBase::LoadEntry(int32_t g, int32_t i) {
    CLockGuard guard(lock_);
    ANIME_ENTRY* e = Entry(g, i);
    if (e == nullptr) return;
    AnimeEntry_Init(*e);
    if (block_ == nullptr) return;
    // A program must have at least its first opcode inside the block.
    const uint32_t offset = static_cast<uint32_t>(ReadI32(block_ + 4 * (g * kEntries + i)));
    if (offset != 0 && offset < size_) e->program = offset;
}

void CAnimeBase::RunEntry(int32_t g, int32_t i) {
    CLockGuard guard(lock_);
    ANIME_ENTRY* e = Entry(g, i);
    // Only the state changes: pc, counters and loops stay as they were, so a disabled entry
    // resumes where it stopped.
    if (e != nullptr && e->program != 0) e->state = kAnimeRunning;
}

void CAnimeBase::RunEntryToHold(int32_t g, int32_t i) {
    CLockGuard guard(lock_);
    ANIME_ENTRY* e = Entry(g, i);
    if (e != nullptr && e->program != 0) e->state = kAnimeToHold;
}

void CAnimeBase::DisableEntry(int32_t g, int32_t i) {
    CLockGuard guard(lock_);
    if (ANIME_ENTRY* e = Entry(g, i)) e->state = kAnimeIdle;
}

void CAnimeBase::DisableGroup(int32_t g) {
    CLockGuard guard(lock_);
    for (int32_t i = 0; i < kEntries; ++i) DisableEntry(g, i);
}

void CAnimeBase::PlayAll() {
    CLockGuard guard(lock_);
    for (int32_t g = 0; g < kGroups; ++g)
        for (int32_t i = 0; i < kEntries; ++i)
            if (entries_[g][i].state != kAnimeIdle) RunEntryToHold(g, i);
}

void CAnimeBase::DisableAll() {
    CLockGuard guard(lock_);
    for (int32_t g = 0; g < kGroups; ++g) DisableGroup(g);
}

void CAnimeBase::Tick() {
    // RenderLock before the table's lock, as on the task worker.
    CLockGuard render(RenderLock);
    CLockGuard guard(lock_);
    // Without a block, a document or an animating script, no entry moves and their delay and hold
    // counts wait.
    if (block_ == nullptr || document_ == nullptr || !document_->IsScriptAnimating()) return;
    for (auto& group : entries_)
        for (ANIME_ENTRY& e : group)
            if (e.state != kAnimeIdle && e.state != kAnimeEndedAtHold) StepLocked(e);
}

void CAnimeBase::StepEntry(int32_t g, int32_t i) {
    CLockGuard render(RenderLock);
    CLockGuard guard(lock_);
    // Unlike Tick, this steps the entry whatever its state and whether or not the script is
    // animating.
    if (ANIME_ENTRY* e = Entry(g, i)) StepLocked(*e);
}

int32_t CAnimeBase::PollAllFinished() {
    CLockGuard guard(lock_);
    const bool scriptAnimating = document_ != nullptr && document_->IsScriptAnimating();
    for (auto& group : entries_) {
        for (ANIME_ENTRY& e : group) {
            // The first running entry found is asked to end and the scan stops, so several running
            // entries need one poll each.
            if (e.state == kAnimeRunning) {
                e.state = kAnimeAskedToEnd;
                return 0;
            }
            // While animating, to-hold and asked entries still count as unfinished; otherwise only
            // a running entry blocks, and asked entries are marked finished.
            if (scriptAnimating) {
                if (e.state != kAnimeIdle && e.state != kAnimeEndedAtHold) return 0;
            } else if (e.state == kAnimeAskedToEnd) {
                e.state = kAnimeEndedAtHold;
            }
        }
    }
    return 1;
}

void CAnimeBase::StepLocked(ANIME_ENTRY& e) {
    if (block_ == nullptr || e.program == 0) return;
    // A delay of 3 makes the next three ticks do nothing; the fourth runs the next instruction.
    if (e.delay > 0) {
        --e.delay;
        return;
    }
    if (e.hold > 0) {
        // Each held tick also finishes a to-hold or asked entry; Tick then stops stepping an entry
        // that ended at its hold.
        --e.hold;
        if (e.state == kAnimeToHold) e.state = kAnimeIdle;
        if (e.state == kAnimeAskedToEnd) e.state = kAnimeEndedAtHold;
        return;
    }
    // Exactly one instruction runs per tick, so a nop or a loop opcode costs a tick like a
    // command.
    if (!Execute(e)) e.state = kAnimeIdle;  // a malformed program ends here
}

bool CAnimeBase::ReadOperand(const ANIME_ENTRY& e, int32_t* value) const {
    // The operand is the i32 after the opcode byte; the 64-bit sum cannot wrap for offsets near
    // the u32 limit.
    const uint64_t at = uint64_t{e.program} + e.pc + 1;
    if (at + 4 > size_) return false;
    *value = ReadI32(block_ + at);
    return true;
}

bool CAnimeBase::ReadCommand(int32_t index, ANIME_COMMAND* command) const {
    if (index < 0) return false;
    // Record 2 starts at 1280 + 2 * 28 = 1336 and needs the block to hold 1364 bytes.
    const uint64_t at = kOffsetTableSize + uint64_t{kCommandSize} * static_cast<uint32_t>(index);
    if (at + kCommandSize > size_) return false;
    int32_t words[7];
    for (int n = 0; n < 7; ++n) words[n] = ReadI32(block_ + at + 4 * n);
    *command = ANIME_COMMAND{words[0], words[1], words[2], words[3], words[4], words[5], words[6]};
    return true;
}

bool CAnimeBase::Execute(ANIME_ENTRY& e) {
    const uint64_t at = uint64_t{e.program} + e.pc;
    if (at >= size_) return false;  // ran off the end of the block
    const uint8_t opcode = block_[at];
    int32_t operand = 0;
    switch (opcode) {
        case kAnimeNop:
            e.pc += 1;
            return true;
        case kAnimeHold:
            if (!ReadOperand(e, &operand)) return false;
            e.pc += 5;
            e.hold = operand;
            if (e.state == kAnimeToHold) e.state = kAnimeIdle;
            if (e.state == kAnimeAskedToEnd) e.state = kAnimeEndedAtHold;
            return true;
        case kAnimeDelay:
            if (!ReadOperand(e, &operand)) return false;
            e.pc += 5;
            e.delay = operand;
            return true;
        case kAnimeRestart:
            // Only pc goes back; loop starts and counters stay as they were.
            e.pc = 0;
            return true;
        case kAnimeEnd:
        case kAnimeEndAlt:
            // pc is not advanced, so an entry set running again by SetState meets the end once
            // more.
            e.state = kAnimeIdle;
            return true;
        case kAnimeLoop1:
        case kAnimeLoop2:
            if (!ReadOperand(e, &operand)) return false;
            e.pc += 5;
            if (opcode == kAnimeLoop1) {
                // The loop start is just past the loop opcode and its operand, so the body repeats
                // without resetting the counter.
                e.loop1Start = e.pc;
                e.loop1Count = e.loop1Counter = operand;
            } else {
                e.loop2Start = e.pc;
                e.loop2Count = e.loop2Counter = operand;
            }
            return true;
        case kAnimeLoop1End:
        case kAnimeLoop2End: {
            // With a count of 3 the counter goes 3 to 2, then 2 to 1 with a jump back each time,
            // and falls through at 1: the body runs three times.
            const bool first = opcode == kAnimeLoop1End;
            int32_t& counter = first ? e.loop1Counter : e.loop2Counter;
            const int32_t count = first ? e.loop1Count : e.loop2Count;
            // A count of 0 loops for ever; otherwise the counter runs down
            // and the loop falls through when it reaches 0 (at once for a
            // negative count, whose counter is never taken further down).
            if (count != 0 && counter <= 1) {
                counter = 0;
                e.pc += 1;
            } else {
                if (count != 0) --counter;
                e.pc = first ? e.loop1Start : e.loop2Start;
            }
            return true;
        }
        default: {
            ANIME_COMMAND command;
            // The opcode's operand is a command index; a bad operand or an index past the table
            // ends the entry.
            if (!ReadOperand(e, &operand) || !ReadCommand(operand, &command)) return false;
            e.pc += 5;
            RunCommand(command);
            return true;
        }
    }
}

void CAnimeBase::RunCommand(const ANIME_COMMAND& command) {
    switch (command.kind) {
        case 0:
            CommandCopy(command);
            break;
        case 1:
            CommandColorKey(command);
            break;
        case 2:
            CommandNone(command);
            break;
        default:
            CommandOther(command);
            break;
    }
    // Every command, even kind 2, which draws nothing, is followed by RedrawFrame.
    RedrawFrame();
}

CAnimeManager::CAnimeManager(IAnimeDocument* document) : CAnimeBase(document) {}

CAnimeManager::~CAnimeManager() {
    // Leaves the list here, before the command overrides are gone, so the worker cannot run them
    // mid-destruction.
    RemoveFromTaskList();
}

namespace {

struct CommandLayers {
    ILayer* target;
    ILayer* source;
};

CommandLayers Find(IAnimeDocument* document, int32_t target, int32_t source) {
    if (document == nullptr) return {nullptr, nullptr};
    // Either layer may be null; each command checks the ones it uses.
    return {document->FindSpriteLayer(target), document->FindSpriteLayer(source)};
}

}  // namespace

void CAnimeManager::CommandCopy(const ANIME_COMMAND& c) {
    CommandLayers l = Find(document_, targetLayer, sourceLayer);
    if (l.target == nullptr || l.source == nullptr) return;
    l.target->BltCopy(c.destX, c.destY, c.width, c.height, l.source, c.sourceX, c.sourceY, 0);
}

void CAnimeManager::CommandColorKey(const ANIME_COMMAND& c) {
    CommandLayers l = Find(document_, targetLayer, sourceLayer);
    if (l.target == nullptr || l.source == nullptr) return;
    l.target->BltColorKey(c.destX, c.destY, c.width, c.height, l.source, c.sourceX, c.sourceY,
                          kColorKey);
}

void CAnimeManager::CommandNone(const ANIME_COMMAND&) {}

void CAnimeManager::CommandOther(const ANIME_COMMAND& c) {
    // Every kind above 2 arrives here, and only kind 3 draws.
    if (c.kind != 3 || document_ == nullptr) return;
    CommandLayers l = Find(document_, targetLayer, sourceLayer);
    ILayer* cel = document_->FindSpriteLayer(2);
    ILayer* base = document_->FindSpriteLayer(1);
    if (l.source != nullptr && cel != nullptr) {
        // The cel goes to layer 2 at the destination position, the target's rectangle is restored
        // from layer 1, then layer 2 is drawn over it with BltAlpha, so the previous frame does
        // not show through.
        cel->BltCopy(c.destX, c.destY, c.width, c.height, l.source, c.sourceX, c.sourceY, 1);
    }
    if (l.target == nullptr) return;
    if (base != nullptr) {
        l.target->BltCopy(c.destX, c.destY, c.width, c.height, base, c.destX, c.destY, 1);
    }
    if (cel != nullptr)
        l.target->BltAlpha(c.destX, c.destY, c.width, c.height, cel, c.destX, c.destY);
}

void CAnimeManager::ComposeThroughWorkLayer(const ANIME_COMMAND& c) {
    if (document_ == nullptr) return;
    CommandLayers l = Find(document_, targetLayer, sourceLayer);
    ILayer* work = document_->FindSpriteLayer(4);
    ILayer* base = document_->FindSpriteLayer(2);
    // The same three steps as kind 3, except that the cel is keyed by kColorKey into layer 4 and
    // the rectangle is restored from layer 2.
    if (l.source != nullptr && work != nullptr) {
        work->BltColorKey(c.destX, c.destY, c.width, c.height, l.source, c.sourceX, c.sourceY,
                          kColorKey);
    }
    if (l.target == nullptr) return;
    if (base != nullptr) {
        l.target->BltCopy(c.destX, c.destY, c.width, c.height, base, c.destX, c.destY, 1);
    }
    if (work != nullptr) {
        l.target->BltAlpha(c.destX, c.destY, c.width, c.height, work, c.destX, c.destY);
    }
}
