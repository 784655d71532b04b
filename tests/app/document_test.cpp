// The game document's creation step over a small game folder and the frame
// step's handling of the codes that end a script, the program or a function.
#include "app/document.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/config.h"
#include "core/xml.h"
#include "platform/system.h"
#include "script/flag.h"
#include "script/lib/draw_text.h"
#include "tests/tools/akb_writer.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/fake_settings.h"
#include "tests/tools/script_assembler.h"
#include "tests/tools/temp_dir.h"

namespace {

// Builds the game folder in a temporary directory, holding the config and the file list. The
// layer, data and movie archives are written empty here. The script archive is written only by
// `StartScript`, and `update.arc` is never written, so the document finds none unless a test
// writes one.
class GameFolder {
public:
    // encode: the text of the script and data archives' "Encode" switches,
    // left out when null. The archives are written compressed unless the
    // switch reads as raw.
    explicit GameFolder(const char* encode = nullptr, bool compressed = true)
        : settings("", dir.File("config.xml"), dir.File("FileInfo.xml")), compressed(compressed) {
        // The save folder is the temporary directory, so the read-text record and the flag files
        // are written where the tests read them back.
        settings.saveFolder = dir.Path();
        // With encode "0", the element `<Encode>0</Encode>` follows each `File` of the script and
        // data archives; with null, nothing is added.
        const std::string sw = encode ? std::string("<Encode>") + encode + "</Encode>" : "";
        settings.fileInfo.LoadFromBytes(
            "<?xml version=\"1.0\"?>\n<GameFile>\n<ScriptArchive><File>" + dir.File("script.arc") +
            "</File>" + sw + "</ScriptArchive>\n<LayerArchive><File>" + dir.File("layer.arc") +
            "</File></LayerArchive>\n<DataArchive><File>" + dir.File("data.arc") + "</File>" + sw +
            "</DataArchive>\n<MovieArchive><File>" + dir.File("movie.arc") +
            "</File></MovieArchive>\n<UpdateArchive><File>" + dir.File("update.arc") +
            "</File></UpdateArchive>\n</GameFile>\n");
        // The layer and movie archives always use the writer's default; only the data archive
        // follows `compressed`.
        ArchiveWriter().Save(dir.File("layer.arc"));
        ArchiveWriter(compressed).Save(dir.File("data.arc"));
        ArchiveWriter().Save(dir.File("movie.arc"));
    }
    // Each test declares its folder first, so the folder is destroyed last and deletes the
    // document singleton after the other locals. The next test then makes a fresh document.
    ~GameFolder() { CVelmorDoc::DeleteInstance(); }
    // The start script, and "main.mes" (the title's) when given.
    void StartScript(const std::string& source, const std::string& title = "") {
        // The scripts are packed the same way as the data archive, to match the shared `Encode`
        // switch.
        ArchiveWriter scripts(compressed);
        std::vector<uint8_t> file = AssembleScriptFile(source);
        // The entries are added in upper case; the document looks them up and names them in lower
        // case, as the checks on "start.mes" and "x.bin" show.
        scripts.Add("START.MES", std::string(file.begin(), file.end()));
        if (!title.empty()) {
            file = AssembleScriptFile(title);
            scripts.Add("MAIN.MES", std::string(file.begin(), file.end()));
        }
        // An `ASSERT` failure here returns only from `StartScript`, not from the test.
        ASSERT_TRUE(scripts.Save(dir.File("script.arc")));
    }
    TempDir dir;
    FakeSettings settings;
    bool compressed;
};

// The main window's side of the screen manager: the status word and the
// full-screen menu window, recorded.
struct FakeWindow : IScreenManagerWindow {
    uint32_t* WindowStatus() override { return &status; }
    // The calls are recorded in order, for example "show close ".
    void ShowPopupMenu() override { calls += "show "; }
    void ClosePopupMenu() override { calls += "close "; }
    uint32_t status = 0;
    std::string calls;
};

// For tests that need no screen window. Tests that set `screenWindow` make the instance and call
// `Create` by hand, so they can assign it in between.
CVelmorDoc* MakeDocument() {
    CVelmorDoc* doc = CVelmorDoc::GetInstance();
    doc->Create();
    return doc;
}

TEST(Document, CreationMakesItsObjectsAndStartsTheStartScript) {
    GameFolder game;
    game.StartScript("push 1\ndiscard\nend\n");
    CVelmorDoc* doc = MakeDocument();
    EXPECT_EQ(doc->updateArchiveFlag, 0u);  // no update.arc: silently none
    EXPECT_EQ(doc->updateArchive, nullptr);
    ASSERT_NE(doc->RequestWord(), nullptr);
    EXPECT_EQ(doc->variables.systemValues[55].integer, 0x53);
    EXPECT_EQ(doc->variables.systemValues[35].integer, 0xFFFFFF);
    EXPECT_EQ(doc->variables.systemValues[40].integer, 1);
    ASSERT_NE(doc->workLayer, nullptr);
    EXPECT_EQ(doc->workLayer->GetWidth(), 1920);
    EXPECT_EQ(doc->stackLayer->GetHeight(), 2048);
    for (const auto& font : doc->fonts) EXPECT_NE(font, nullptr);
    ASSERT_NE(doc->currentScript, nullptr);
    EXPECT_EQ(doc->currentScript->Name(), "start.mes");
    // Two instructions, then the end of the only script ends the program.
    EXPECT_EQ(doc->Frame(), 1);
    EXPECT_EQ(doc->Frame(), 1);
    // `Frame` answers 1 while the program runs and 0 once it ends.
    EXPECT_EQ(doc->Frame(), 0);
}

// The compression switches are numbers and say "compressed" when left out.
TEST(Document, ArchiveSwitchesAreNumbersThatDefaultToCompressed) {
    // "01" is read as compressed, so the text is taken as a number. "2" is raw, so only 1 means
    // compressed. Because the writer packs with the expected mode, the data reads back intact only
    // if the document picked the same mode.
    struct Case {
        const char* encode;
        bool compressed;
    } cases[] = {{nullptr, true}, {"1", true}, {"01", true}, {"0", false}, {"2", false}};
    for (const Case& c : cases) {
        GameFolder game(c.encode, c.compressed);
        game.StartScript("push 1\ndiscard\nend\n");
        const std::string data = "data data data data data";
        ArchiveWriter dataArchive(c.compressed);
        dataArchive.Add("X.BIN", data);
        // This replaces the empty `data.arc` written by the folder's constructor.
        ASSERT_TRUE(dataArchive.Save(game.dir.File("data.arc")));
        CVelmorDoc* doc = MakeDocument();
        const char* label = c.encode ? c.encode : "(none)";
        EXPECT_EQ(doc->scriptArchiveCompressed, c.compressed) << label;
        doc->dataArchive->OpenEntry("x.bin");
        // The buffer is sized from the entry's reported size, so a wrong decompression shows as a
        // mismatch below.
        std::string read(doc->dataArchive->GetSize(), '\0');
        doc->dataArchive->Read(read.data());
        doc->dataArchive->CloseEntry();
        EXPECT_EQ(read, data) << label;
        ASSERT_NE(doc->currentScript, nullptr) << label;
        EXPECT_EQ(doc->Frame(), 1) << label;
        EXPECT_EQ(doc->Frame(), 1) << label;
        EXPECT_EQ(doc->Frame(), 0) << label;
    }
}

// Mask transitions read their rule pictures from the data archive, for as
// long as the document lives.
TEST(Document, MaskFramesComeFromTheDataArchive) {
    GameFolder game;
    game.StartScript("end\n");
    ArchiveWriter data(true);
    // One full 1920 x 1080 byte plane filled with 0x7F; `LoadFrame(3)` reads this entry, as the
    // checks on frame 3 and its first byte show.
    data.Add("03.BIN", std::string(1920 * 1080, '\x7F'));
    ASSERT_TRUE(data.Save(game.dir.File("data.arc")));
    MakeDocument();
    CSpriteLayer sprite;
    sprite.LoadFrame(3);
    EXPECT_EQ(sprite.GetCurrentFrame(), 3);
    ASSERT_FALSE(sprite.GetFrameBuffer().empty());
    EXPECT_EQ(sprite.GetFrameBuffer()[0], 0x7F);
    // With the document gone, loading a frame finds no archive and leaves the current frame at -1.
    CVelmorDoc::DeleteInstance();
    sprite.LoadFrame(4);
    EXPECT_EQ(sprite.GetCurrentFrame(), -1);
}

// A picture that cannot be read is reported with the script's file and line.
TEST(Document, PictureErrorsNameTheScriptAndLine) {
    GameFolder game;
    game.StartScript("line 7\nloop:\njmp loop\n");
    CVelmorDoc* doc = MakeDocument();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(doc->Frame(), 1);
    std::vector<std::string> boxes;
    // The headless variable is cleared for the call and put back with its old text only if it was
    // set, so the box reaches the handler installed here.
    std::string headless = std::getenv("TAVROSEL_HEADLESS") ? std::getenv("TAVROSEL_HEADLESS") : "";
    unsetenv("TAVROSEL_HEADLESS");
    plat::SetMessageBoxHandler([&](const std::string&, const std::string& text, uint32_t) {
        boxes.push_back(text);
        return plat::kIdOk;
    });
    EXPECT_EQ(doc->layerArchive->LoadPicture("none.akb", nullptr, 0, 0, nullptr, 0, 0, 0), nullptr);
    plat::SetMessageBoxHandler({});
    if (!headless.empty()) setenv("TAVROSEL_HEADLESS", headless.c_str(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    // `rfind` at position 0 equal to 0 means the text begins with the script's name and line.
    EXPECT_EQ(boxes[0].rfind("start.mes(7)\n", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find("none.akb"), std::string::npos) << boxes[0];
}

TEST(Document, AnUpdateArchiveIsOpenedWhenPresent) {
    GameFolder game;
    game.StartScript("end\n");
    // An empty archive is enough for the document to open it.
    ArchiveWriter().Save(game.dir.File("update.arc"));
    CVelmorDoc* doc = MakeDocument();
    EXPECT_EQ(doc->updateArchiveFlag, 1u);
    // The archive manager's global pointer follows the document's archive, and is cleared when the
    // document is deleted.
    EXPECT_EQ(CArchiveManager::UpdateArchive(), doc->updateArchive.get());
    CVelmorDoc::DeleteInstance();
    EXPECT_EQ(CArchiveManager::UpdateArchive(), nullptr);
}

TEST(Document, AStrayReturnWithNoFunctionFrameEndsTheScriptSafely) {
    GameFolder game;
    game.StartScript("return\n");
    CVelmorDoc* doc = MakeDocument();
    // The script's `return` runs with no function frame; the program ends (0) and no frame is made
    // or left behind.
    ASSERT_TRUE(doc->localFrames.empty());
    EXPECT_EQ(doc->Frame(), 0);
    EXPECT_TRUE(doc->localFrames.empty());
}

TEST(Document, AQuitRequestEndsTheProgramAtTheNextFrame) {
    GameFolder game;
    game.StartScript("loop:\njmp loop\n");
    // The requests wait for an active main window.
    FakeWindow window;
    uint32_t& windowStatus = window.status;
    CVelmorDoc* doc = CVelmorDoc::GetInstance();
    doc->screenWindow = &window;
    doc->Create();
    EXPECT_EQ(doc->Frame(), 1);
    *doc->RequestWord() |= CScreenManager::kRequestQuit;
    EXPECT_EQ(doc->Frame(), 1);
    EXPECT_EQ(*doc->RequestWord(), CScreenManager::kRequestQuit);
    windowStatus = CScreenManager::kWindowActive;
    *doc->RequestWord() = CScreenManager::kRequestSettings | CScreenManager::kRequestWindowSettings;
    // Once the window is active, both requests are taken and cleared in one frame.
    EXPECT_EQ(doc->Frame(), 1);  // requests without their screens end at once
    EXPECT_EQ(*doc->RequestWord(), 0u);
    *doc->RequestWord() |= CScreenManager::kRequestQuit;
    // The quit now ends the program and clears the request word.
    EXPECT_EQ(doc->Frame(), 0);
    EXPECT_EQ(*doc->RequestWord(), 0u);
}

// Quitting and going back to the title keep the player's progress: the
// read-text record and the system flag file (slot 0) are written.
TEST(Document, QuittingOrGoingBackToTheTitleSavesTheReadTextRecordAndTheFlags) {
    // 4 byte flags and 12 word flags; eight messages, message 3 read; byte
    // flag 2 and word flags 5 and 10 set.
    const std::string start = R"(
            push 0
            push 0
            push 12
            push 4
            push 0
            lib 14
            push 8
            push 0
            lib 24
            push 3
            push 4
            lib 24
            push 1
            store byte 2
            push 7
            store word 5
            push 9
            store word 10
            loop:
            jmp loop
    )";
    // Quit ends the program (0); going back to the title keeps it running (1).
    struct Case {
        const char* name;
        uint32_t request;
        int frame;  // what the frame step answers
    } cases[] = {{"quit", CScreenManager::kRequestQuit, 0},
                 {"title", CScreenManager::kRequestTitle, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        game.StartScript(start, "loop:\njmp loop\n");
        FakeWindow window;
        window.status = CScreenManager::kWindowActive;
        CVelmorDoc* doc = CVelmorDoc::GetInstance();
        doc->screenWindow = &window;
        doc->Create();
        // One instruction runs per frame, as the first test shows, so forty frames run every setup
        // instruction and leave the script in its loop.
        for (int i = 0; i < 40; ++i) ASSERT_EQ(doc->Frame(), 1);
        *doc->RequestWord() |= c.request;
        EXPECT_EQ(doc->Frame(), c.frame);
        // The eight messages fit in the record's single byte.
        EXPECT_EQ(game.dir.Read("onemes.dat"), std::string(1, '\x10'));
        FLAG_OBJECT kept;
        ASSERT_TRUE(LoadFlagFile(game.dir.File("FLAG000"), kept));
        // Only byte flag 2 was stored, with 1.
        EXPECT_EQ(kept.byteFlags, (std::vector<uint8_t>{0, 0, 1, 0}));
        ASSERT_EQ(kept.wordFlags.size(), 12u);
        EXPECT_EQ(kept.wordFlags[5], 7);
        EXPECT_EQ(kept.wordFlags[10], 0);  // only word flags 0 to 8 are kept
        CVelmorDoc::DeleteInstance();
    }
}

// Sets bit 0 of system value 55 with read, or, store. Then it checks that an open status shows the
// menu and a close status closes it, each in one frame. Each time the status word goes back to 0,
// and the request word stays empty throughout.
TEST(Document, TheFrameStepOpensAndClosesTheFullScreenMenuWithNoRequestPending) {
    // The window-status word alone asks for the menu window; no system
    // request is pending. System value 55 bit 0 allows it.
    GameFolder game;
    game.StartScript("read sys 55\npush 1\nbor\nstore sys 55\nloop:\njmp loop\n");
    FakeWindow window;
    uint32_t& windowStatus = window.status;
    std::string& calls = window.calls;
    CVelmorDoc* doc = CVelmorDoc::GetInstance();
    doc->screenWindow = &window;
    doc->Create();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(doc->Frame(), 1);
    ASSERT_EQ(*doc->RequestWord(), 0u);
    windowStatus = CScreenManager::kWindowOpenPopup;
    EXPECT_EQ(doc->Frame(), 1);
    EXPECT_EQ(calls, "show ");
    EXPECT_EQ(windowStatus, 0u);
    windowStatus = CScreenManager::kWindowClosePopup;
    EXPECT_EQ(doc->Frame(), 1);
    EXPECT_EQ(calls, "show close ");
    EXPECT_EQ(windowStatus, 0u);
}

// The script archive is written with no entries, so the start script cannot be found.
TEST(Document, AMissingStartScriptFailsTheCreationWithTheFileName) {
    GameFolder game;
    ArchiveWriter().Save(game.dir.File("script.arc"));
    CVelmorDoc* doc = CVelmorDoc::GetInstance();
    try {
        doc->Create();
        FAIL() << "no error";
    } catch (const CStringUTF8& message) {
        EXPECT_NE(message.Str().find("start.mes"), std::string::npos) << message.Str();
    }
}

// The first folder lives in its own block, so its destructor deletes the first document before the
// second folder is made without `movie.arc`.
TEST(Document, TheMoviePlayerNeedsItsArchive) {
    {
        GameFolder game;
        game.StartScript("end\n");
        CVelmorDoc* doc = MakeDocument();
        ASSERT_NE(doc->moviePlayer, nullptr);
        EXPECT_NE(doc->MoviePlayer(), nullptr);
        EXPECT_NE(doc->moviePlayer->MovieLayer(), nullptr);
        EXPECT_NE(CScreenManager::GetInstance()->GetMovieVolume(), nullptr);
    }
    GameFolder game;
    game.StartScript("end\n");
    plat::DeleteFile(game.dir.File("movie.arc"));
    CVelmorDoc* doc = CVelmorDoc::GetInstance();
    try {
        doc->Create();
        FAIL() << "no error";
    } catch (const CStringUTF8& message) {
        // The fixed text first, then the archive that could not be opened and why.
        const std::string text = message.Str();
        // `rfind` at position 0 equal to 0 checks that the message begins with the fixed text.
        EXPECT_EQ(text.rfind("Failed to create the MediaManager Object\n", 0), 0u) << text;
        EXPECT_NE(text.find("movie.arc"), std::string::npos) << text;
    }
}

TEST(Document, ARegisteredLayerNumberTakenAgainReplacesTheOldLayer) {
    GameFolder game;
    game.StartScript("end\n");
    CVelmorDoc* doc = MakeDocument();
    auto first = std::make_unique<CSpriteLayer>();
    auto second = std::make_unique<CSpriteLayer>();
    CSpriteLayer* secondLayer = second.get();
    doc->RegisterSpriteLayer(3, std::move(first));
    // The first layer is owned by the document and is deleted on replacement; only `secondLayer`
    // is compared afterwards.
    doc->RegisterSpriteLayer(3, std::move(second));  // reported, old layer deleted
    EXPECT_EQ(doc->FindSpriteLayer(3), secondLayer);
    EXPECT_EQ(doc->FindSpriteLayer(4), nullptr);
}

}  // namespace

namespace {

// Library 19 call lines; the arguments in pop order.
std::string SpriteCall(int sub, std::initializer_list<int> args) {
    // The arguments are pushed last to first, so the first one listed is popped first, then the
    // sub number, then the library call. `SpriteCall(10, {0})` gives "push 0", "push 10", "lib
    // 19".
    std::string s;
    for (auto it = std::rbegin(args); it != std::rend(args); ++it)
        s += "push " + std::to_string(*it) + "\n";
    return s + "push " + std::to_string(sub) + "\nlib 19\n";
}

TEST(Document, ScriptsDriveTheDocumentsNumberedSprites) {
    GameFolder game;
    // An 8 x 4 picture, all 32 pixels 0xFF336699.
    AkbPicture bg = AkbPicture::Full(8, 4, std::vector<uint32_t>(32, 0xFF336699));
    ArchiveWriter pictures;
    pictures.Add("BG.AKB", bg.Build());
    ASSERT_TRUE(pictures.Save(game.dir.File("layer.arc")));
    // The one call written out by hand passes a file name, which `SpriteCall` cannot, since it
    // takes only numbers.
    game.StartScript(SpriteCall(0, {0, 8, 4, 0, 0}) + SpriteCall(0, {1, 4, 4, 10, 0}) +
                     "push 0\npush \"bg.akb\"\npush 1\nlib 19\n" + SpriteCall(10, {0}) +
                     SpriteCall(16, {1}) + SpriteCall(21, {1, 0, 255}) + SpriteCall(17, {1, 4}) +
                     "push 25\nlib 19\n" + SpriteCall(26, {0, 1}) + SpriteCall(10, {1}) +
                     SpriteCall(27, {0, 0}) + SpriteCall(14, {1, 3, 2}) +
                     SpriteCall(0, {1, 2, 2, 20, 0}) + "end\n");
    CVelmorDoc* doc = MakeDocument();
    // Runs frames until the script's `end` ends the program.
    while (doc->Frame() != 0) {
    }
    CSpriteLayer* bgSprite = doc->FindSpriteLayer(0);
    ASSERT_NE(bgSprite, nullptr);
    EXPECT_EQ(bgSprite->IsVisible(), 1);
    EXPECT_EQ(SystemInt(doc->variables, 44), 8);  // the picture's right edge
    uint8_t* px = bgSprite->GetPixelPtr(0, 0);
    // The pixel is stored low byte first: `px[0]`=0x99, `px[1]`=0x66, `px[2]`=0x33 give 0x336699.
    EXPECT_EQ(px[0] | px[1] << 8 | px[2] << 16, 0x336699);
    // Number 1 went to the second sprite; the animation forgot the first.
    CSpriteLayer* one = doc->FindSpriteLayer(1);
    ASSERT_NE(one, nullptr);
    // The earlier call for number 1 had 10 where the last call has 20, so 20 shows the later
    // sprite took the number.
    EXPECT_EQ(one->GetPriority(), 20);
    ASSERT_NE(doc->FindSpriteAnime(0), nullptr);
    EXPECT_TRUE(doc->FindSpriteAnime(0)->GetSprites().empty());
}

}  // namespace
