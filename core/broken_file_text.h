#pragma once

#include <cstdint>

#include "core/string.h"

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
    // What a message whose words are fixed says, for a player who reads
    // another language (see TellFixedText); no arguments.
    kNotCreated,        // a file could not be created
    kNotThere,          // a file that was looked for is not there
    kNotRenamed,        // a file could not be renamed
    kArchiveNotOpened,  // an archive file could not be opened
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
    // config.xml could not be written at the end: the file's name, the
    // system's words.
    kSettingsNotWritten,
    // A delete, or the clearing of every save, was not made: why (one of the
    // texts here, or a rename's message).
    kDeleteFailed,
    kClearFailed,
    // The saves refused while a damaged system flag file of the normal saves,
    // or that of the second set, could not be made anew (each start tries
    // again). No arguments.
    kSavesRefusedUntilRebuilt,
    kSpecialSavesRefusedUntilRebuilt,
    // A flag file outside a save (the flags kept across starts) could not be
    // written while a change of its folder could not be put back: what this
    // run reached is not kept. The file's name, the system's words.
    kProgressNotKept,
    // config.xml could not be written as a settings page was left: the
    // settings stay in effect and are tried again at the next page left and
    // at the end. The file's name, the system's words.
    kSettingsTriedAgain,
    // A change of the save folder could not be put back (kept pending until
    // it is): the saves cannot be read or made meanwhile; and what the
    // player can do. No arguments.
    kChangeNotPutBack,
    kChangeWhatToDo,
    // At a start, a change journal of the save folder this build cannot read:
    // what it means for the run and the ways out. The journal's path, twice.
    kChangeUnreadAtStart,
    // A start found copies of saves a change had parked or set aside with no
    // journal naming them (taken out of the folder), and kept each: the
    // journal's path. The list of where each went follows the text.
    kCopiesKept,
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
    kWriteProtected,  // the drive is read-only
    kIoDevice,
    kNameTooLong,
    kPathLoops,
    kFolderInstead,  // a folder stands where the file should be
    // The save folder's change journal cannot be read (kErrorChangeUnread):
    // what it is and what the player can do.
    kChangeUnread,
    kOther,
};

const char* FileErrorFormat(FileError what, int32_t language);

// Why a file could not be used, as the system words a platform error number
// (plat::LastError's) in a language: an error without words of its own
// gives kOther's text with its number.
CStringUTF8 FileErrorText(uint32_t error, int32_t language);
// The same of the platform's last error on this thread.
CStringUTF8 LastFileErrorText(int32_t language);

// A message whose words are fixed in one language (`fixedLanguage`: the
// archives' and the flag library's Japanese, 3; the save slots' and the
// start-up's English, 0), told to a player who reads `language`: the fixed
// text; then, for a player who reads another language, what it says in
// theirs (`said`, a text without arguments); then why (`reason`, already in
// theirs), when there is one. One line each.
CStringUTF8 TellFixedText(const CStringUTF8& fixed, int32_t fixedLanguage, BrokenFile said,
                          int32_t language, const CStringUTF8& reason);

// The language the player reads, set once the game's settings are known;
// Japanese until then.
void SetPlayerLanguage(int32_t language);
int32_t PlayerLanguage();
