// The application's start-up data step: missing files are reported and the
// defaults used; the command line's one option.
#include "app/app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/hotspot.h"
#include "core/xml.h"
#include "platform/cursor.h"
#include "platform/file.h"
#include "platform/system.h"
#include "tests/render/device_fixtures.h"
#include "tests/tools/file_failures.h"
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

// A start in a fresh folder, with a single-instance lock of its own: the
// start-up data step takes the lock, and tests run side by side.
class InFolder {
public:
    InFolder() : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir.Path());
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime != nullptr) oldRuntime_ = runtime;
        setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    }
    ~InFolder() {
        std::filesystem::current_path(old_);
        if (oldRuntime_.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
    }
    TempDir dir;

private:
    std::filesystem::path old_;
    std::string oldRuntime_;
};

// The start-up data step of a run whose settings the getters then read.
void StartUp(RecordingApp& app) {
    SetSettingsHost(&app);
    app.LoadStartupData();
}

// Sets the locale the system language is read from, for one test.
class InLocale {
public:
    explicit InLocale(const char* locale) { setenv("LC_ALL", locale, 1); }
    ~InLocale() { unsetenv("LC_ALL"); }
};

// Without config.xml the first box says in words what happened, with the
// save folder the new file goes to; the second is the error itself.
TEST(StartupData, MissingFilesAreReportedAndTheDefaultsUsed) {
    InLocale locale("C.UTF-8");
    InFolder folder;
    RecordingApp app;
    StartUp(app);
    std::string exe = plat::ExecutableFolder();
    std::string save = std::filesystem::current_path().string() + "/Save/";
    std::vector<std::string> expected = {
        "Load Error:\n" + exe + "SystemInfo.xml",
        "The settings file config.xml is not in the save folder, so the game runs on the default "
        "settings and writes them there when it ends:\n" +
            save,
        "config.xml load error.",
        "Load Error:\n" + exe + "FileInfo.xml",
    };
    EXPECT_EQ(app.messages, expected);
    EXPECT_EQ(app.title.Str(), "ostrel_system");
    EXPECT_EQ(app.dataVersion, 1);
    EXPECT_EQ(app.saveFolder.Str(), save);
    EXPECT_FALSE(GetConfigAutoRead());  // the getters answer with defaults
    EXPECT_FALSE(std::filesystem::exists("Save/config.xml.bad"));  // nothing to keep
    EXPECT_FALSE(app.configLeftAlone);  // the defaults are written at the end
    SetSettingsHost(nullptr);
}

// A config.xml that was read but does not parse is kept beside as
// config.xml.bad, a later one as config.xml.bad.2 (a kept file is never
// replaced); the document then holds every key with its default, and is
// written as UTF-8 declared as UTF-8.
TEST(StartupData, ADamagedConfigIsKeptAndEveryKeyGetsItsDefault) {
    InLocale locale("ja_JP.UTF-8");
    const std::string cases[] = {
        "<?xml version=\"1.0\"?>\n<Config><AutoRead>1</Au",  // cut
        "\x01\x02 not a settings file <<",                   // garbage
        "",                                                  // empty
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        InFolder folder;
        folder.dir.Write("Save/config.xml", bytes);
        for (int run = 0; run < 2; ++run) {
            // Each run ends (and writes its settings) before the file is
            // broken again.
            auto app = std::make_unique<RecordingApp>();
            SetSettingsHost(app.get());
            app->LoadStartupData();
            // One message: the settings were reset, and where the broken
            // file is kept, named as the player finds it beside the game (in
            // English: the defaults' language on a system that is not
            // Chinese).
            const std::string bad = run == 0 ? "Save/config.xml.bad" : "Save/config.xml.bad.2";
            ASSERT_EQ(app->messages.size(), 3u);
            EXPECT_EQ(app->messages[1],
                      "The settings file is damaged, so the settings were reset to their "
                      "defaults.\nThe damaged file is kept as:\n" +
                          bad);
            EXPECT_FALSE(app->configLeftAlone);
            EXPECT_EQ(folder.dir.Read(bad), run == 0 ? bytes : "broken again");
            EXPECT_EQ(folder.dir.Read("Save/config.xml.bad"), bytes);

            CXMLDocument* config = app->GetSettingsDocument(0);
            const std::pair<const char*, const char*> keys[] = {
                {"/Config/Sound/Enable", "1"},
                {"/Config/Master/Volume", "75"},
                {"/Config/MesWnd/Alpha", "37"},
                {"/Config/MesWnd/PosY", "760"},
                {"/Config/CharVoice/12/Volume", "95"},
                {"/Config/Dialog/08/Enable", "1"},
                {"/Config/BackLogMode", "100"},
                {"/Config/MapSpeed", "1"},
                {"/Config/Sound/Cancel", "ses_002.wav"},
                {"/R18", "0"},
                {"/GameFile/Script/StartUp", "start.mes"},
                {"/Screen/Original/Width", "1920"},
                {"/Screen/Window/Height", "1080"},
                {"/Screen/Full/DrawMode", "1"},
            };
            for (const auto& [key, value] : keys)
                EXPECT_EQ(config->GetString(std::string_view(key), "missing").Str(),
                          std::string(value))
                    << key;
            const std::string written = config->Serialize();
            EXPECT_EQ(written.rfind("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", 0),
                      0u);
            // A second failure (the broken file written again) is kept beside
            // the first copy.
            SetSettingsHost(nullptr);
            app.reset();
            folder.dir.Write("Save/config.xml", "broken again");
        }
    }
}

// Two copies started at the same moment over a damaged config.xml: the one
// that takes the single-instance lock first keeps the file aside, tells it
// and writes its settings at the end; the other reads nothing of config.xml,
// keeps nothing aside, tells nothing of it and writes nothing (it ends at
// once, as a second copy does).
TEST(StartupData, ASecondCopyLeavesADamagedConfigToTheCopyThatRuns) {
    InLocale locale("C.UTF-8");
    InFolder folder;
    folder.dir.Write("Save/config.xml", "garbage <<");
    RecordingApp first;
    StartUp(first);
    ASSERT_EQ(first.messages.size(), 3u);
    EXPECT_EQ(first.messages[1],
              "The settings file is damaged, so the settings were reset to their defaults.\n"
              "The damaged file is kept as:\nSave/config.xml.bad");
    {
        RecordingApp second;
        StartUp(second);
        for (const std::string& m : second.messages)
            EXPECT_EQ(m.find("settings"), std::string::npos) << m;
        EXPECT_TRUE(second.IsSecondInstance());
        EXPECT_FALSE(second.configLeftAlone);
        EXPECT_FALSE(second.SaveConfigFileAtEnd());
        SetSettingsHost(&first);
    }
    EXPECT_FALSE(std::filesystem::exists("Save/config.xml.bad.2"));
    EXPECT_FALSE(std::filesystem::exists("Save/config.xml"));
    EXPECT_EQ(folder.dir.Read("Save/config.xml.bad"), "garbage <<");
    EXPECT_TRUE(first.SaveConfigFileAtEnd());
    EXPECT_NE(folder.dir.Read("Save/config.xml").find("<MesWnd>"), std::string::npos);
    SetSettingsHost(nullptr);
}

// config.xml that cannot be written (a full disk): one box, in the player's
// language, names it in the save folder and says why. A page left says that
// the settings are tried again; told once until a write succeeds: a disk
// freed and filled again is told again, and at the end, the last try, the
// box says that the settings are not kept.
TEST(StartupData, ASettingsFileThatCannotBeWrittenIsToldOnceWithWhy) {
    const struct {
        int language;
        std::string triedAgain, notKept;
    } cases[] = {
        {0,
         "The settings file Save/config.xml could not be written. The settings stay in effect "
         "and are tried again when a settings page is left and when the game ends.\n"
         "There is not enough space on the disk.",
         "The settings file Save/config.xml could not be written, so the settings of this run "
         "are not kept.\nThere is not enough space on the disk."},
        {3,
         "設定ファイル Save/config.xml に書き込めませんでした。設定はそのまま有効で、"
         "設定画面を閉じたときと終了するときにもう一度書き込みます。\n"
         "ディスクに十分な空き領域がありません。",
         "設定ファイル Save/config.xml に書き込めなかったため、今回の設定は保存されていません。\n"
         "ディスクに十分な空き領域がありません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        InFolder folder;
        const std::string config = "<?xml version=\"1.0\"?>\n<Config><Language>" +
                                   std::to_string(c.language) + "</Language></Config>\n";
        folder.dir.Write("Save/config.xml", config);
        const FileFailure diskFull =
            FailingPath(folder.dir.File("Save/config.xml"), plat::kErrorDiskFull);
        {
            RecordingApp app;
            StartUp(app);
            app.messages.clear();
            {
                FailingWrites full(diskFull);
                EXPECT_FALSE(app.SaveConfigFile());  // a settings page left
                EXPECT_FALSE(app.SaveConfigFile());  // and another
            }
            EXPECT_EQ(app.messages, std::vector<std::string>{c.triedAgain});
            EXPECT_EQ(folder.dir.Read("Save/config.xml"), config);
            ASSERT_TRUE(app.SaveConfigFile());  // the disk freed
            const std::string written = folder.dir.Read("Save/config.xml");
            EXPECT_NE(written, config);
            app.messages.clear();
            {
                FailingWrites full(diskFull);
                EXPECT_FALSE(app.SaveConfigFileAtEnd());  // filled again at the end
            }
            EXPECT_EQ(app.messages, std::vector<std::string>{c.notKept});
            EXPECT_EQ(folder.dir.Read("Save/config.xml"), written);
            SetSettingsHost(nullptr);
        }

        // A page left and the end both on a full disk: the promise to try
        // again, then the end's word that the settings are not kept.
        RecordingApp full;
        StartUp(full);
        full.messages.clear();
        {
            FailingWrites disk(diskFull);
            EXPECT_FALSE(full.SaveConfigFile());
            EXPECT_FALSE(full.SaveConfigFileAtEnd());
            EXPECT_FALSE(full.SaveConfigFileAtEnd());
        }
        EXPECT_EQ(full.messages, (std::vector<std::string>{c.triedAgain, c.notKept}));
        SetSettingsHost(nullptr);
    }
}

// The settings are then the defaults, and so is their language: the message
// is in the system's language as the game reads it (a Japanese or other
// system reads English, as the game's texts then are).
TEST(StartupData, TheResetMessageIsInTheDefaultsLanguage) {
    const std::pair<const char*, const char*> cases[] = {
        {"ja_JP.UTF-8", "The settings file is damaged"},
        {"zh_CN.UTF-8", "设置文件已损坏，已将设置恢复为初始值。"},
        {"zh_TW.UTF-8", "設定檔已損壞，已將設定還原為初始值。"},
    };
    for (const auto& [name, start] : cases) {
        SCOPED_TRACE(name);
        InLocale locale(name);
        InFolder folder;
        folder.dir.Write("Save/config.xml", "garbage <<");
        RecordingApp app;
        StartUp(app);
        ASSERT_EQ(app.messages.size(), 3u);
        EXPECT_EQ(app.messages[1].rfind(start, 0), 0u) << app.messages[1];
        EXPECT_EQ(app.messages[1].substr(app.messages[1].size() - 20), "\nSave/config.xml.bad");
        SetSettingsHost(nullptr);
    }
}

// A config.xml that is there but cannot be read (a folder in its place, a
// file the program may not open or a disk error) is left as it is: one box
// names it with the system's words, nothing is kept aside, the run uses the
// defaults and nothing is written over the file at the end.
TEST(StartupData, AConfigThatCannotBeReadIsLeftAsItIs) {
    const struct {
        const char* name;
        bool folder;     // a folder in the file's place; else a file
        uint32_t error;  // the read fails with it (a file)
        const char* reason;
    } cases[] = {
        {"a folder", true, 0, "A folder stands where the file should be."},
        {"not allowed", false, plat::kErrorAccessDenied, "Access is denied."},
        {"a disk error", false, plat::kErrorIoDevice,
         "The request could not be performed because of an I/O device error."},
    };
    struct Readable {
        ~Readable() { SetReadFailureForTesting(nullptr); }
    } readable;
    InLocale locale("C.UTF-8");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InFolder folder;
        const std::string config =
            "<?xml version=\"1.0\"?>\n<Config><AutoRead>1</AutoRead></Config>\n";
        if (c.folder)
            folder.dir.Write("Save/config.xml/inside", config);
        else
            folder.dir.Write("Save/config.xml", config);
        const std::string path = folder.dir.File("Save/config.xml");
        SetReadFailureForTesting(
            [&](const std::string& read) { return read == path ? c.error : 0u; });
        RecordingApp app;
        StartUp(app);
        ASSERT_EQ(app.messages.size(), 3u);
        EXPECT_EQ(app.messages[1],
                  "Save/config.xml could not be read.\n" + std::string(c.reason) +
                      "\nThe settings were reset to their defaults for this run. The file was "
                      "left as it is and nothing is written over it, so settings changed now "
                      "are not kept.");
        EXPECT_TRUE(app.configLeftAlone);
        EXPECT_FALSE(GetConfigAutoRead());
        EXPECT_FALSE(std::filesystem::exists(path + ".bad"));
        EXPECT_EQ(folder.dir.Read(c.folder ? "Save/config.xml/inside" : "Save/config.xml"), config);
        SetReadFailureForTesting(nullptr);
        SetSettingsHost(nullptr);
    }
}

// A damaged config.xml that cannot be kept aside (its folder takes no new
// name) is left as it is too, and nothing is written over it.
TEST(StartupData, ADamagedConfigThatCannotBeKeptIsLeftAsItIs) {
    InLocale locale("C.UTF-8");
    InFolder folder;
    folder.dir.Write("Save/config.xml", "garbage <<");
    const std::string save = folder.dir.File("Save");
    // An immutable folder refuses every rename, also to root; a file system
    // without the attribute cannot show it.
    if (std::system(("chattr +i '" + save + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "the folder cannot be made immutable here";
    struct Mutable {
        std::string folder;
        ~Mutable() {
            const int undone = std::system(("chattr -i '" + folder + "'").c_str());
            EXPECT_EQ(undone, 0);
        }
    } unlock{save};
    RecordingApp app;
    StartUp(app);
    ASSERT_EQ(app.messages.size(), 3u);
    EXPECT_EQ(app.messages[1],
              "The settings file Save/config.xml is damaged, so the settings were reset to their "
              "defaults.\nIt could not be kept aside:\nAccess is denied.\nThe file was left as "
              "it is and nothing is written over it, so settings changed now are not kept.");
    EXPECT_TRUE(app.configLeftAlone);
    EXPECT_EQ(folder.dir.Read("Save/config.xml"), "garbage <<");
    SetSettingsHost(nullptr);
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

// Message boxes carry the game's title, also with no window to own them;
// before the title is read, the program's path.
TEST(StartupData, MessageBoxesAreCaptionedWithTheGameTitle) {
    CVelmorApp app;
    app.title = "夜明けの港";
    std::vector<std::string> captions;
    std::string headless = std::getenv("TAVROSEL_HEADLESS") ? std::getenv("TAVROSEL_HEADLESS") : "";
    unsetenv("TAVROSEL_HEADLESS");
    plat::SetMessageBoxHandler([&](const std::string& caption, const std::string&, uint32_t) {
        captions.push_back(caption);
        return plat::kIdOk;
    });
    app.ShowMessage("text", 0);
    app.title = "";
    app.ShowMessage("text", 0);
    plat::SetMessageBoxHandler({});
    if (!headless.empty()) setenv("TAVROSEL_HEADLESS", headless.c_str(), 1);
    EXPECT_EQ(captions, (std::vector<std::string>{"夜明けの港", plat::ExecutablePath()}));
}

// Keys move the cursor onto a button through the picture's place in the
// window: the application hands the drawing device's scale and offset to
// the hot-spot warp.
TEST(AppLinks, HotSpotWarpsFollowTheDrawnPicture) {
    const struct {
        int windowWidth, windowHeight;
        int monitorWidth, monitorHeight;  // 0: stays in the window
        std::pair<int, int> cursor;
    } cases[] = {
        {960, 540, 0, 0, {100, 113}},         // the picture at half size
        {1280, 720, 2560, 1440, {520, 405}},  // unscaled, centred on a larger screen
    };
    for (const auto& c : cases) {
        CVelmorApp app;
        app.Links().ConnectServices();
        {
            ScreenSettings settings(1920, 1080, c.windowWidth, c.windowHeight, 0);
            DeviceScope scope;
            if (c.monitorWidth != 0) {
                scope.d3d->GetStruct()->adapters = {
                    ADAPTER_RECORD{0, {{}}, {RECT{0, 0, c.monitorWidth, c.monitorHeight}}}};
                scope.d3d->SetFullScreen(0);
            }
            std::vector<std::pair<int, int>> moves;
            plat::SetCursorHooks({[&](int x, int y) { moves.emplace_back(x, y); }, nullptr});
            WarpCursorToHotSpot({{1, {100, 200, 301, 251}}}, 1);
            plat::SetCursorHooks({});
            EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{c.cursor}));
        }
        app.Links().DisconnectServices();
    }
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
