#pragma once

#include <cstdint>

// What the engine itself tells the player about a file it cannot use, in the
// player's language (0 English, 1 Simplified Chinese, 2 Traditional Chinese,
// 3 Japanese). Each text is a printf format; its arguments are given below.
enum class BrokenFile : uint8_t {
    kFlagFile,       // the flag file's path
    kArchiveHeader,  // the archive's name
    kReadFailure,    // the entry's or file's name
    kSettingsReset,  // the path the damaged settings file was kept at
    kVoice,          // the voice's name, the decoder's own words
    // A damaged system flag file was replaced by a new one: the file's
    // name, the name the damaged one is kept at.
    kSystemFlagFileRebuilt,
    // A system flag file that could not be read was left as it is: what
    // went wrong (kFileNotRead's text), which saves refuse (kSavesRefused
    // or kSpecialSavesRefused).
    kSystemFlagFileUnread,
    kSaveFailed,      // why: one of the texts here, or a rename's message
    kFileNotWritten,  // the file's name, the system's words
    kFileNotRead,     // the file's name, the system's words
    // A damaged system flag file could not be made anew and was left as
    // it is: the file's name, what failed (kFileNotWritten's text), which
    // saves refuse.
    kSystemFlagFileNotRebuilt,
    // The saves refused while the system flag file of the normal saves, or
    // that of the second set ("SP_FLAG000"), cannot be read. No arguments.
    kSavesRefused,
    kSpecialSavesRefused,
    // config.xml could not be read and was left as it is: what went wrong
    // (kFileNotRead's text).
    kSettingsUnread,
    // A damaged config.xml could not be kept aside and was left as it is:
    // the file's name, the system's words.
    kSettingsNotKept,
    // No config.xml: the save folder's path.
    kSettingsMissing,
};

const char* BrokenFileFormat(BrokenFile what, int32_t language);

// Why a file could not be opened or written, as the system words it, in the
// player's language. kOther's text is a printf format that takes the error's
// number (%u).
enum class FileError : uint8_t {
    kFileNotFound,
    kPathNotFound,
    kTooManyOpenFiles,
    kAccessDenied,
    kSharingViolation,
    kEndOfFile,
    kDiskFull,
    kIoDevice,
    kDirectory,
    kOther,
};

const char* FileErrorFormat(FileError what, int32_t language);

// The language the player reads, set once the game's settings are known;
// Japanese until then.
void SetPlayerLanguage(int32_t language);
int32_t PlayerLanguage();
