// The engine's own texts about files it cannot use, in every language.
#include "core/broken_file_text.h"

#include <gtest/gtest.h>

#include <utility>

#include <string>
#include <vector>

#include "platform/file.h"

namespace {

// The conversions of a printf format, in their order.
std::vector<std::string> Conversions(const std::string& format) {
    std::vector<std::string> out;
    for (size_t i = format.find('%'); i != std::string::npos; i = format.find('%', i + 2))
        out.push_back(format.substr(i, 2));
    return out;
}

}  // namespace

// Every language's text takes the same arguments as the Japanese one, so a
// caller's arguments fit whichever language the player reads; the words a
// fixed text is told with take none.
TEST(BrokenFileText, EveryLanguageTakesTheSameArguments) {
    const std::pair<BrokenFile, std::vector<std::string>> kinds[] = {
        {BrokenFile::kFlagFile, {"%s"}},
        {BrokenFile::kArchiveHeader, {"%s"}},
        {BrokenFile::kReadFailure, {"%s"}},
        {BrokenFile::kSettingsReset, {"%s"}},
        {BrokenFile::kVoice, {"%s", "%s"}},
        {BrokenFile::kSystemFlagFileRebuilt, {"%s", "%s"}},
        {BrokenFile::kSystemFlagFileUnread, {"%s", "%s"}},
        {BrokenFile::kSaveFailed, {"%s"}},
        {BrokenFile::kFileNotWritten, {"%s", "%s"}},
        {BrokenFile::kFileNotRead, {"%s", "%s"}},
        {BrokenFile::kNotCreated, {}},
        {BrokenFile::kNotThere, {}},
        {BrokenFile::kNotRenamed, {}},
        {BrokenFile::kArchiveNotOpened, {}},
        {BrokenFile::kSystemFlagFileNotRebuilt, {"%s", "%s", "%s"}},
        {BrokenFile::kSavesRefused, {}},
        {BrokenFile::kSpecialSavesRefused, {}},
        {BrokenFile::kSettingsUnread, {"%s"}},
        {BrokenFile::kSettingsNotKept, {"%s", "%s"}},
        {BrokenFile::kSettingsMissing, {"%s"}},
        {BrokenFile::kSettingsNotWritten, {"%s", "%s"}},
        {BrokenFile::kDeleteFailed, {"%s"}},
        {BrokenFile::kClearFailed, {"%s"}},
        {BrokenFile::kSavesRefusedUntilRebuilt, {}},
        {BrokenFile::kSpecialSavesRefusedUntilRebuilt, {}},
        {BrokenFile::kProgressNotKept, {"%s", "%s"}},
        {BrokenFile::kSettingsTriedAgain, {"%s", "%s"}},
        {BrokenFile::kChangeNotPutBack, {}},
        {BrokenFile::kChangeWhatToDo, {}},
    };
    for (const auto& [kind, conversions] : kinds) {
        const std::string japanese = BrokenFileFormat(kind, 3);
        EXPECT_EQ(Conversions(japanese), conversions) << japanese;
        for (int32_t language = 0; language < 3; ++language) {
            const std::string text = BrokenFileFormat(kind, language);
            EXPECT_EQ(Conversions(text), conversions) << text;
            EXPECT_NE(text, japanese);
        }
    }
}

// Why a file could not be used reads in every language; only the text of
// an error without a name of its own takes an argument, its number.
TEST(BrokenFileText, FileErrorsInEveryLanguage) {
    const FileError kinds[] = {FileError::kFileNotFound,     FileError::kPathNotFound,
                               FileError::kTooManyOpenFiles, FileError::kAccessDenied,
                               FileError::kSharingViolation, FileError::kEndOfFile,
                               FileError::kDiskFull,         FileError::kWriteProtected,
                               FileError::kIoDevice,         FileError::kNameTooLong,
                               FileError::kPathLoops,        FileError::kFolderInstead,
                               FileError::kChangeUnread,     FileError::kOther};
    for (FileError kind : kinds) {
        const std::vector<std::string> expected =
            kind == FileError::kOther ? std::vector<std::string>{"%u"} : std::vector<std::string>{};
        for (int32_t language = 0; language < 4; ++language) {
            const std::string text = FileErrorFormat(kind, language);
            EXPECT_EQ(Conversions(text), expected) << text;
            if (language > 0) {
                EXPECT_NE(text, FileErrorFormat(kind, 0));
            }
        }
        EXPECT_STREQ(FileErrorFormat(kind, 7), FileErrorFormat(kind, 0));
    }
    EXPECT_STREQ(FileErrorFormat(FileError::kAccessDenied, 3), "アクセスが拒否されました。");
}

// The platform's error numbers each read as their own words; a number
// without words of its own is given with its number.
TEST(BrokenFileText, PlatformErrorsHaveTheirWords) {
    const struct {
        uint32_t error;
        const char* english;
        const char* japanese;
    } cases[] = {
        {plat::kErrorFileNotFound, "The system cannot find the file specified.",
         "指定されたファイルが見つかりません。"},
        {plat::kErrorDiskFull, "There is not enough space on the disk.",
         "ディスクに十分な空き領域がありません。"},
        {plat::kErrorFilenameTooLong, "The file name or its path is too long.",
         "ファイル名またはパスが長すぎます。"},
        {plat::kErrorCannotResolvePath,
         "The path cannot be followed: its links lead round in a loop.",
         "パスをたどれません。リンクが循環しています。"},
        {plat::kErrorFolderInstead, "A folder stands where the file should be.",
         "ファイルがあるべき場所にフォルダーがあります。"},
        {plat::kErrorWriteProtect, "The drive is read-only.",
         "ドライブが読み取り専用になっています。"},
        {plat::kErrorInvalidParameter, "Error 87.", "エラー 87。"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileErrorText(c.error, 0), c.english);
        EXPECT_EQ(FileErrorText(c.error, 3), c.japanese);
        EXPECT_EQ(FileErrorText(c.error, -1), c.english);
    }
    plat::SetLastError(plat::kErrorSharingViolation);
    EXPECT_EQ(LastFileErrorText(1), "另一个程序正在使用此文件，进程无法访问。");
}

// A message whose words are fixed keeps them; a player who reads another
// language gets what it says and why in theirs, one line each.
TEST(BrokenFileText, FixedTextsAreToldInThePlayersLanguage) {
    const CStringUTF8 missing("Save/FLAG003 が存在しません");
    const CStringUTF8 renamed("Failed to rename the file.\nold:a\nnew:b");
    const struct {
        const CStringUTF8* fixed;
        int32_t fixedLanguage;
        BrokenFile said;
        int32_t language;
        const char* reason;
        std::string told;
    } cases[] = {
        {&missing, 3, BrokenFile::kNotThere, 3, "指定されたファイルが見つかりません。",
         "Save/FLAG003 が存在しません\n指定されたファイルが見つかりません。"},
        {&missing, 3, BrokenFile::kNotThere, 0, "The system cannot find the file specified.",
         "Save/FLAG003 が存在しません\nThe file is not there.\n"
         "The system cannot find the file specified."},
        {&missing, 3, BrokenFile::kNotThere, 1, "系统找不到指定的文件。",
         "Save/FLAG003 が存在しません\n文件不存在。\n系统找不到指定的文件。"},
        {&missing, 3, BrokenFile::kNotThere, 9, "",
         "Save/FLAG003 が存在しません\nThe file is not there."},
        {&renamed, 0, BrokenFile::kNotRenamed, 0, "Access is denied.",
         "Failed to rename the file.\nold:a\nnew:b\nAccess is denied."},
        {&renamed, 0, BrokenFile::kNotRenamed, 3, "アクセスが拒否されました。",
         "Failed to rename the file.\nold:a\nnew:b\nファイルの名前を変更できませんでした。\n"
         "アクセスが拒否されました。"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            TellFixedText(*c.fixed, c.fixedLanguage, c.said, c.language, CStringUTF8(c.reason))
                .Str(),
            c.told);
}

// The player's language is Japanese until the game's settings name one; a
// language the engine does not know reads English.
TEST(BrokenFileText, ThePlayersLanguage) {
    EXPECT_EQ(PlayerLanguage(), 3);
    EXPECT_STREQ(BrokenFileFormat(BrokenFile::kFlagFile, PlayerLanguage()),
                 "フラグファイルが壊れています\n%s");
    SetPlayerLanguage(1);
    EXPECT_EQ(PlayerLanguage(), 1);
    for (int32_t unknown : {-1, 4, 99})
        EXPECT_STREQ(BrokenFileFormat(BrokenFile::kFlagFile, unknown),
                     BrokenFileFormat(BrokenFile::kFlagFile, 0));
    SetPlayerLanguage(3);
}
