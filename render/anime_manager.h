// The animation manager: a periodic task that runs up to 10 x 32 small cel
// programs from a data block. Each program is byte code that waits, loops
// and runs commands of the block's command table, each command copying a
// rectangle between the document's numbered sprite layers (eye blinks, mouth
// movements and similar cel loops over a picture).
//
// The data block (little-endian):
//   0     320 u32 offsets, from the start of the block, of the programs
//         (group g, entry i at index g * 32 + i); 0 for no program
//   1280  the command table: records of seven i32 words (kind, source x,
//         source y, width, height, destination x, destination y)
//   ...   the programs
// Every read of the block is checked against its size: an offset past the
// block gives no program, and an entry whose program runs past the block or
// names a command past it is ended.
#pragma once
#include <cstdint>
#include <vector>

#include "core/file.h"
#include "core/string.h"
#include "core/task.h"

class CArchiveManager;
class CLayerFile;
class CSpriteLayer;
class IWaitDocument;
class IWaitInput;

// What the animations need of the game document.
class IAnimeDocument {
public:
    virtual ~IAnimeDocument() = default;
    // Sprite layer number n of the document's map; null when the map has
    // none.
    virtual CSpriteLayer* FindSpriteLayer(int32_t number) = 0;
    // A running script whose state flags have the animation bit (0x10).
    virtual bool IsScriptAnimating() = 0;
    // The archive that data blocks are read from; null when there is none.
    virtual CArchiveManager* GetDataArchive() = 0;

    // For the user animations and the picture steps.
    // The archive pictures are loaded from; null when there is none.
    virtual CLayerFile* GetLayerArchive() { return nullptr; }
    virtual bool IsFadeSpriteVisible() { return false; }
    // What a waited step animation needs: the task list that ticks it (null:
    // the steps end at once), and the document and view for its skip checks.
    virtual CAppTask* GetTaskList() { return nullptr; }
    virtual IWaitDocument* GetWaitDocument() { return nullptr; }
    virtual IWaitInput* GetWaitInput() { return nullptr; }
};

// The document the user animations and the picture steps work on; the
// document installs itself when it is made and clears it (null) before it
// goes.
void SetAnimeDocument(IAnimeDocument* document);
IAnimeDocument* GetAnimeDocument();

// Entry states.
enum : uint32_t {
    kAnimeRunning = 0,      // runs its program without end
    kAnimeToHold = 1,       // runs until its next hold, then finishes
    kAnimeAskedToEnd = 3,   // asked to finish by PollAllFinished
    kAnimeEndedAtHold = 4,  // finished at a hold after being asked
    kAnimeIdle = 255,       // not in use or finished
};

// Program opcodes; any other opcode runs the command its operand names.
enum : uint8_t {
    kAnimeNop = 0x00,
    kAnimeHold = 0x01,   // i32 ticks
    kAnimeDelay = 0x02,  // i32 ticks
    kAnimeRestart = 0x03,
    kAnimeEnd = 0x04,    // also 0xFF
    kAnimeLoop1 = 0x05,  // i32 count, 0 for ever
    kAnimeLoop1End = 0x06,
    kAnimeLoop2 = 0x07,  // i32 count, 0 for ever
    kAnimeLoop2End = 0x08,
    kAnimeEndAlt = 0xFF,
};

struct ANIME_ENTRY {
    uint32_t state = kAnimeIdle;
    uint32_t program = 0;  // offset of the program in the block; 0 none
    uint32_t pc = 0;       // byte offset in the program
    int32_t delay = 0;
    int32_t hold = 0;
    uint32_t loop1Start = 0;
    int32_t loop1Counter = 0;
    int32_t loop1Count = 0;
    uint32_t loop2Start = 0;
    int32_t loop2Counter = 0;
    int32_t loop2Count = 0;
};
void AnimeEntry_Init(ANIME_ENTRY& entry);

// One record of the command table.
struct ANIME_COMMAND {
    int32_t kind, sourceX, sourceY, width, height, destX, destY;
};

class CAnimeBase : public IAppTask {
public:
    static constexpr int32_t kGroups = 10;
    static constexpr int32_t kEntries = 32;
    static constexpr uint32_t kOffsetTableSize = kGroups * kEntries * 4;
    static constexpr uint32_t kCommandSize = 28;

    explicit CAnimeBase(IAnimeDocument* document);
    ~CAnimeBase() override;
    CAnimeBase(const CAnimeBase&) = delete;
    CAnimeBase& operator=(const CAnimeBase&) = delete;

    // Puts the manager on the task list. Every class that fills in the
    // command kinds leaves it in its own destructor (RemoveFromTaskList), so
    // the worker never ticks a half-destroyed manager.
    void AddToTaskList(CAppTask* tasks);
    void RemoveFromTaskList();

    // Steps every live entry, when there is data and the document's running
    // script lets the animations run.
    void Tick() override;
    // Nothing to declare: each command a step runs draws a whole frame of its
    // own (RunCommand), and nothing else a step changes is on screen.
    bool GetDamage(plat::PixelRect* out) override {
        *out = {};
        return true;
    }

    // Clear, then use a block the caller owns and keeps alive. A block too
    // short for the offset table is not taken.
    virtual void SetData(const uint8_t* block, size_t size);
    // Clear, then read the named entry of the document's data archive into
    // an owned block. A missing entry is reported by the archive (it throws)
    // and leaves the manager without data.
    virtual void LoadData(const CStringUTF8& name);
    // Forgets the name and the block.
    virtual void Clear();
    // The entry, idle, at the start of its program (when the block has one).
    virtual void LoadEntry(int32_t g, int32_t i);
    // A loaded entry runs without end; one without a program is left alone.
    virtual void RunEntry(int32_t g, int32_t i);
    // A loaded entry runs until its next hold.
    virtual void RunEntryToHold(int32_t g, int32_t i);
    virtual void DisableEntry(int32_t g, int32_t i);
    virtual void DisableGroup(int32_t g);
    // RunEntryToHold for every entry in use.
    virtual void PlayAll();
    virtual void DisableAll();
    // One tick of one entry.
    virtual void StepEntry(int32_t g, int32_t i);
    // 1 when every entry has finished. A running entry is asked to finish
    // at its next hold (and 0 returned at once); while the script lets the
    // animations run, any live entry gives 0; otherwise the asked entries
    // count as finished.
    int32_t PollAllFinished();

    // The command kinds.
    virtual void CommandCopy(const ANIME_COMMAND& command) = 0;
    virtual void CommandColorKey(const ANIME_COMMAND& command) = 0;
    virtual void CommandNone(const ANIME_COMMAND& command) = 0;
    virtual void CommandOther(const ANIME_COMMAND& command) = 0;

    // The script library's direct view of one entry; entries outside the
    // table have no program and read as idle.
    bool HasProgram(int32_t g, int32_t i);
    uint32_t GetState(int32_t g, int32_t i);
    void SetState(int32_t g, int32_t i, uint32_t state);

    ANIME_ENTRY GetEntry(int32_t g, int32_t i);
    const CStringUTF8& GetDataName() const { return name_; }
    bool HasData() const { return block_ != nullptr; }

protected:
    IAnimeDocument* document_;

private:
    ANIME_ENTRY* Entry(int32_t g, int32_t i);
    void StepLocked(ANIME_ENTRY& e);
    // Runs one instruction; false when the program is malformed.
    bool Execute(ANIME_ENTRY& e);
    bool ReadOperand(const ANIME_ENTRY& e, int32_t* value) const;
    bool ReadCommand(int32_t index, ANIME_COMMAND* command) const;
    void RunCommand(const ANIME_COMMAND& command);

    CAppTask* tasks_ = nullptr;
    CCriticalSection lock_;  // the entry table and the block
    CStringUTF8 name_;
    std::vector<uint8_t> owned_;
    const uint8_t* block_ = nullptr;
    size_t size_ = 0;
    ANIME_ENTRY entries_[kGroups][kEntries];
};

// The document's manager: commands copy cels of the source layer (5) onto
// the target layer (0).
class CAnimeManager : public CAnimeBase {
public:
    static constexpr uint32_t kColorKey = 0x00FF00;  // pure green is transparent

    explicit CAnimeManager(IAnimeDocument* document);
    ~CAnimeManager() override;

    void CommandCopy(const ANIME_COMMAND& command) override;
    void CommandColorKey(const ANIME_COMMAND& command) override;
    void CommandNone(const ANIME_COMMAND& command) override;
    // Kind 3: the cel through layer 2 over the target's rectangle restored
    // from layer 1; other kinds do nothing.
    void CommandOther(const ANIME_COMMAND& command) override;
    // The cel keyed through the work layer (4) over the target's rectangle
    // taken from layer 2.
    virtual void ComposeThroughWorkLayer(const ANIME_COMMAND& command);

    int32_t targetLayer = 0;
    int32_t sourceLayer = 5;
};
