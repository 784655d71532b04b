// IBackLog: the base of the backlog screen, which lets the player reread the
// pages shown so far, replay their voices and resume the game from one.
//
// The log is the script manager's ring of LOG_ENTRY records, oldest first;
// an entry with an empty replay is a free slot. Pages are redrawn by
// replaying their recorded bytes in backlog mode (system flags bit 0x400):
// the interpreter then draws their text into sprite layer 7 and collects the
// voice names of the page in the script manager's voice list instead of
// playing them.
//
// A run (RunModal) keeps the game untouched: it takes a copy of the
// variable store when it starts and, on the way out however it ends, puts
// back the text-style system values that redrawing changed (46-49, 30, 31,
// 34, 35, 50, 51, 33, 32, 53), the language table, and the backlog
// recording bit 0x80, which stays off while the screen runs. A resume then
// refreshes the message window (its text box, pen, layer and glyphs).
//
// Scrolling: the scroll position counts entries back from the newest; 0
// shows the newest page, the maximum (entries - visible blocks) the oldest.
// The screen ends with -1 (back, cancel, the wheel turned towards newer
// pages at the newest page) or, when the player resumes from an entry, by
// throwing document code 3.
#pragma once
#include <cstdint>

#include "core/string.h"
#include "screens/system_parts.h"
#include "script/flag.h"

struct LOG_ENTRY;

class IBackLog : public ISystemParts {
public:
    // The layer replayed text goes to.
    static constexpr int32_t kTextLayer = 7;

    IBackLog();
    ~IBackLog() override;

    int32_t GetState() override { return state; }
    void Close() override;
    void Open() override;
    void Update() override;
    // Backspace leaves, as cancel does.
    void OnBacklogKey() override;
    void OnWheel(int32_t wheel) override;
    void OnCancel() override;

    // The screen manager's run: from the start position (clamped), the main
    // loop, then Close; the result goes to `out` and is returned. A document
    // code thrown inside closes the screen and is thrown on.
    virtual SCRIPT_VALUE& RunModal(SCRIPT_VALUE& out, int32_t start);
    // The number of entries shown at once.
    virtual int32_t GetVisibleCount() = 0;
    // Plays name `index` of the collected voice list on voice channel 0 when
    // the player's settings let it play. False when the list has no such
    // name.
    virtual bool PlayListVoice(int32_t index);
    // Draws one control in a state; presents when `present` is set.
    virtual void SetPartState(int32_t id, int32_t state, int32_t present);
    // Redraws the page; presents when `present` is set.
    virtual void Redraw(int32_t scrollState, int32_t present);
    // Draws the speaker's name of the entry at the pen of the system values.
    virtual void DrawEntryText(int32_t entry, int32_t block);

    // The entries that hold a message.
    int32_t CountLogEntries();
    // Stops voice channel 0, muted first when it plays.
    void StopBacklogVoice();

    int32_t state = 0;
    int32_t savedDisplayFlag = 0;
    int32_t hovered = -1;
    int32_t scroll = 0;
    int32_t entryCount = 0;
    int32_t maxScroll = 0;
    FLAG_OBJECT startSnapshot;
    CStringUTF8 savedTableName;

protected:
    // The index-th recorded entry of the ring, oldest first; null past them.
    LOG_ENTRY* Entry(int32_t index);
    // Sets the mouse wheel counter back to 0.
    void ClearWheel();
    void SetSys(uint32_t index, int32_t value);
    int32_t Sys(uint32_t index) const;
    // Draws a name or text at the pen and box of the system values into
    // the replay layer, with a 40 x 40 font of the player's language.
    void DrawPlainText(const CStringUTF8& text);

    // Set by a resume before it throws: once Close has put back the text
    // style of the page the backlog was opened on (which may be a choice
    // label's box), the message window is refreshed, so the resumed page
    // starts on a fresh window.
    bool resuming = false;
};
