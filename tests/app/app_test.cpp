// The application's start-up data step: missing files are reported and the
// defaults used; the command line's one option.
#include "app/app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/xml.h"
#include "platform/system.h"
#include "tests/tools/temp_dir.h"

namespace {

class RecordingApp : public CVelmorApp {
public:
    int ShowMessage(const CStringUTF8& text, uint32_t) override {
        messages.push_back(text.Str());
        return 1;
    }
    std::vector<std::string> messages;
};

class InFolder {
public:
    InFolder() : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir.Path());
    }
    ~InFolder() { std::filesystem::current_path(old_); }
    TempDir dir;

private:
    std::filesystem::path old_;
};

TEST(StartupData, MissingFilesAreReportedAndTheDefaultsUsed) {
    InFolder folder;
    RecordingApp app;
    app.LoadStartupData();
    std::string exe = plat::ExecutableFolder();
    std::string save = std::filesystem::current_path().string() + "/Save/";
    std::vector<std::string> expected = {
        "Load Error:\n" + exe + "SystemInfo.xml",
        save,
        "config.xml load error.",
        "Load Error:\n" + exe + "FileInfo.xml",
    };
    EXPECT_EQ(app.messages, expected);
    EXPECT_EQ(app.title.Str(), "ostrel_system");
    EXPECT_EQ(app.dataVersion, 1);
    EXPECT_EQ(app.saveFolder.Str(), save);
    SetSettingsHost(&app);
    EXPECT_EQ(GetConfigInt("/Config/AutoRead", 7), 7);  // the getters answer with defaults
}

TEST(StartupData, ConfigIsReadFromTheSaveFolderAndTheSaveFolderFollowsR18) {
    InFolder folder;
    folder.dir.Write(
        "Save/config.xml",
        "<?xml version=\"1.0\"?>\n<Config><AutoRead>1</AutoRead></Config>\n<R18>1</R18>\n");
    RecordingApp app;
    app.LoadStartupData();
    SetSettingsHost(&app);
    EXPECT_EQ(app.messages.size(), 2u);  // SystemInfo.xml and FileInfo.xml only
    EXPECT_TRUE(GetConfigAutoRead());
    EXPECT_EQ(app.GetSaveFolderPath().Str(), std::filesystem::current_path().string() + "/Save_b/");
}

TEST(StartupData, OnlyTheWholeWordRotateTurnsTheScreen) {
    InFolder folder;
    struct Case {
        const char* line;
        uint32_t rotate;
    } cases[] = {{"rotate", 1}, {" rotate", 0}, {"rotate now", 0}, {"ROTATE", 0}, {"", 0}};
    for (const Case& c : cases) {
        RecordingApp app;
        app.commandLine = c.line;
        app.LoadStartupData();
        EXPECT_EQ(app.rotate, c.rotate) << c.line;
        EXPECT_EQ(app.IsRotated(), c.rotate == 1);
    }
}

}  // namespace
