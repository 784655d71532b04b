// The engine's own texts about files it cannot use, in every language.
#include "core/broken_file_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
// caller's arguments fit whichever language the player reads.
TEST(BrokenFileText, EveryLanguageTakesTheSameArguments) {
    const BrokenFile kinds[] = {BrokenFile::kFlagFile,
                                BrokenFile::kArchiveHeader,
                                BrokenFile::kReadFailure,
                                BrokenFile::kSettingsReset,
                                BrokenFile::kVoice,
                                BrokenFile::kSystemFlagFileRebuilt,
                                BrokenFile::kSystemFlagFileUnread,
                                BrokenFile::kSaveFailed,
                                BrokenFile::kFileNotWritten,
                                BrokenFile::kFileNotRead,
                                BrokenFile::kSystemFlagFileNotRebuilt,
                                BrokenFile::kSavesRefused,
                                BrokenFile::kSpecialSavesRefused,
                                BrokenFile::kSettingsUnread,
                                BrokenFile::kSettingsNotKept,
                                BrokenFile::kSettingsMissing};
    for (BrokenFile kind : kinds) {
        const std::string japanese = BrokenFileFormat(kind, 3);
        // Only the sentences that end another text take no argument.
        const bool sentence =
            kind == BrokenFile::kSavesRefused || kind == BrokenFile::kSpecialSavesRefused;
        ASSERT_EQ(Conversions(japanese).empty(), sentence) << japanese;
        for (int32_t language = 0; language < 3; ++language) {
            const std::string text = BrokenFileFormat(kind, language);
            EXPECT_EQ(Conversions(text), Conversions(japanese)) << text;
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
                               FileError::kDiskFull,         FileError::kIoDevice,
                               FileError::kDirectory,        FileError::kOther};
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
