// The variable store's vocabulary: the system values and general values the
// engine itself reads or writes, and the bits of the system flags word
// (system value 55). Every layer that touches these values (the interpreter,
// the script libraries, the application's document, view and screen
// manager) names them from here; the header sits with the variable store in
// script/ because that is the lowest layer all of them may include.
#pragma once
#include <cstddef>
#include <cstdint>

// System value indices.
enum : uint32_t {
    kSysMouseX = 27,  // the mouse position the mouse library reports
    kSysMouseY = 28,
    kSysTextStyle = 29,
    kSysCellWidth = 30,
    kSysLineHeight = 31,
    kSysEdgeColor = 32,
    kSysTextColor = 33,
    kSysGlyphWidth = 34,
    kSysGlyphHeight = 35,
    kSysRubyOffsetX = 36,
    kSysRubyOffsetY = 37,
    kSysRubyCellWidth = 38,
    kSysRubyCellHeight = 39,
    kSysFullWidthDigits = 40,
    kSysDigitWidth = 41,
    kSysPictureLeft = 42,  // the data rectangle of the last picture loaded
    kSysPictureTop = 43,
    kSysPictureRight = 44,
    kSysPictureBottom = 45,
    kSysLineStartX = 46,
    kSysLineStartY = 47,
    kSysRightLimit = 48,
    kSysBottomLimit = 49,
    kSysPenX = 50,
    kSysPenY = 51,
    kSysCheckpoint = 52,
    kSysTextLayer = 53,
    kSysChoiceCheckpoint = 54,
    kSysFlags = 55,
    kSystemValueCount = 56,
};

// Bits of the system flags word (system value 55).
enum : uint32_t {
    kSysFlagPopupAllowed = 0x1,     // the full-screen menu window may open
    kSysFlagTitleAllowed = 0x4,     // saving and the return to the title are allowed
    kSysFlagSettingsEnabled = 0x8,  // the settings requests are served
    kSysFlagAnimating = 0x10,       // the cel animations run with the script
    kSysFlagRecord = 0x80,          // backlog recording is on
    kSysFlagEntryOpen = 0x100,      // the current message has its backlog entry
    kSysFlagRecordCode = 0x200,     // every code byte read goes into the entry
    kSysFlagBacklogMode = 0x400,    // a backlog entry is being replayed
    kSysFlagMovieSkippable = 0x800,
    kSysFlagSavingState = 0x1000,       // the backlog is recording the script state
    kSysFlagNoIdleSleep = 0x2000,       // screen loops do not sleep when idle
    kSysFlagSkipKeysIgnored = 0x4000,   // Shift, Ctrl and the extra inputs read as absent
    kSysFlagMeasureLines = 0x20000000,  // text is measured per line, not drawn
    kSysFlagRuby = 0x40000000,          // a ruby run is being drawn
    kSysFlagMeasureTotal = 0x80000000,  // text is measured as a whole, not drawn
};
// The system flags word of a new document.
constexpr uint32_t kSysFlagsAtStart = 0x53;

// General value indices.
enum : uint32_t {
    kValueExtraPick = 13,   // the item picked on an extra screen, 1-based; -1 for none
    kValueDirection = 75,   // the writing direction: 0 horizontal, 1 vertical
    kValueSpecialSet = 80,  // 1 selects the "SP_" set of save files
};

// Byte flags of the extra modes (each the first of a run, item i adds i) and
// word flag 0, the background-music track last started (1-based, 0 none).
enum : uint32_t {
    kFlagMusicHeard = 2000,     // tracks 0 to 17
    kFlagEndingReached = 2020,  // endings 0 to 12
    kFlagSceneOpen = 2050,      // scenes 0 to 8
    kFlagCGSeen = 3000,         // gallery entries 0 to 128
    kFlagExSceneOpen = 3500,    // extra scenes 0 to 8
    kFlagGalleryOpen = 4013,    // a gallery picture has been seen
    kFlagSceneReplayOpen = 4014,
    kFlagMusicRequested = 4015,  // music was started through the track table
    kWordFlagCurrentTrack = 0,
};

// Places in the flag buffer that the engine itself uses: the save-slot table
// fills its first kSaveSlotTableSize bytes; the player's name lies at
// kPlayerNameOffset, at most kPlayerNameSize bytes of UTF-8 up to a 0 byte
// (a buffer too short to reach it holds no name).
constexpr size_t kSaveSlotTableSize = 20173;
constexpr size_t kPlayerNameOffset = 20480;
constexpr size_t kPlayerNameSize = 100;
