// The request dispatcher, the confirmations and the settings page loop,
// against recording stand-ins for the document, the window and the screens.
#include "app/screen_manager.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "script/document_code.h"
#include "tests/tools/fake_settings.h"

namespace {

using SM = CScreenManager;

class FakeScreens : public ISystemScreens {
public:
    int32_t RunScreen(int32_t page) override {
        log.push_back("screen" + std::to_string(page));
        if (onScreen) onScreen(page);
        if (next.empty()) return -1;
        int32_t n = next.front();
        next.pop_front();
        return n;
    }
    void RefreshMessageWindow() override { log.push_back("refresh"); }
    uint32_t HideWindows() override {
        log.push_back("hide");
        return 3;
    }
    void ShowWindows(uint32_t hidden) override { log.push_back("show" + std::to_string(hidden)); }
    int32_t RunConfirmation(uint32_t number, int32_t depth, int32_t* answer) override {
        log.push_back("confirm" + std::to_string(number) + "@" + std::to_string(depth));
        *answer = answerValue;
        return made;
    }

    std::vector<std::string> log;
    std::deque<int32_t> next;  // the pages the screens return, in order
    std::function<void(int32_t)> onScreen;
    int32_t answerValue = 1;  // no
    int32_t made = 1;
};

class ScreenManagerTest : public testing::Test,
                          public IScreenManagerDocument,
                          public IScreenManagerWindow {
protected:
    // The document's side.
    uint32_t* RequestWord() override { return &requests; }
    bool HasSystemValues() override { return hasValues; }
    uint32_t GetSystemFlags() override { return flags; }
    void SetSystemFlags(uint32_t f) override { flags = f; }
    void SetSystemValue(uint32_t i, int32_t v) override {
        log.push_back("value" + std::to_string(i) + "=" + std::to_string(v));
    }
    void SavePersistentState() override { log.push_back("save"); }
    void LoadScript(const char* name) override { log.push_back(std::string("load ") + name); }
    // The window's side.
    uint32_t* WindowStatus() override { return &window; }
    void ClosePopupMenu() override { popupVisible = false; }
    bool PopupVisible() override { return popupVisible; }
    void ShowPopupMenu() override {
        popupVisible = true;
        log.push_back("popup");
    }
    void EnableCloseCommand(bool on) override { closeEnabled = on; }
    void ResetWheel() override { ++wheelResets; }
    int ShowMessage(const CStringUTF8& text, uint32_t) override {
        messages.push_back(text.Str());
        return 1;
    }
    void CaptureScreen() override { log.push_back("capture"); }
    void ReleaseCapturedScreen() override { log.push_back("release capture"); }
    void RedrawAndPresent() override { log.push_back("redraw"); }
    void RunWindowSettings() override {
        log.push_back("window");
        windowLockSeen = (*sm->GetLockStatus() & SM::kRequestWindowSettings) != 0;
    }

    void SetUp() override {
        sm = SM::GetInstance();
        sm->SetDocument(this);
        sm->SetWindow(this);
        sm->SetScreens(&screens);
        sm->CreateScreens();
    }
    void TearDown() override { SM::DeleteInstance(); }

    // Everything the screens and the context did, in order.
    std::vector<std::string> All() {
        std::vector<std::string> out = screens.log;
        out.insert(out.end(), log.begin(), log.end());
        return out;
    }

    FakeSettings settings;
    SM* sm = nullptr;
    FakeScreens screens;
    uint32_t requests = 0;
    uint32_t window = SM::kWindowActive;
    bool hasValues = true;
    uint32_t flags = 0x53;  // the document's initial value 55
    bool popupVisible = false;
    bool closeEnabled = true;
    int wheelResets = 0;
    bool windowLockSeen = false;
    std::vector<std::string> log;
    std::vector<std::string> messages;
};

// Each request served in the priority order, and locked bits holding back
// their request and every request after it.
TEST_F(ScreenManagerTest, DispatchServesByPriorityAndLocks) {
    struct Case {
        uint32_t pending;
        uint32_t locked;
        std::vector<std::string> served;  // the screens' log
        uint32_t left;                    // requests still pending
    };
    const uint32_t all = 0x1F;
    const Case cases[] = {
        // With "no" to both confirmations every request is served in turn; the
        // settings take the sound-settings request with them.
        {all, 0, {"confirm1@200", "confirm0@200", "hide", "screen0", "refresh", "show3"}, 0},
        {SM::kRequestSoundSettings | SM::kRequestTitle,
         0,
         {"confirm0@200", "hide", "screen1", "show3"},
         0},
        // A locked quit holds everything back.
        {all, SM::kRequestQuit, {}, all},
        // A locked title request holds back the settings, not the quit before it.
        {SM::kRequestQuit | SM::kRequestTitle | SM::kRequestSettings,
         SM::kRequestTitle,
         {"confirm1@200"},
         SM::kRequestTitle | SM::kRequestSettings},
        // Locked window settings hold back nothing before them.
        {SM::kRequestSettings | SM::kRequestWindowSettings,
         SM::kRequestWindowSettings,
         {"hide", "screen0", "refresh", "show3"},
         SM::kRequestWindowSettings},
        // The settings lock covers both settings requests.
        {SM::kRequestSettings | SM::kRequestSoundSettings,
         SM::kRequestSettings | SM::kRequestSoundSettings,
         {},
         SM::kRequestSettings | SM::kRequestSoundSettings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pending " << c.pending << " locked " << c.locked);
        screens.log.clear();
        log.clear();
        requests = c.pending;
        *sm->GetLockStatus() = c.locked;
        sm->DispatchSystemRequests();
        EXPECT_EQ(screens.log, c.served);
        EXPECT_EQ(requests, c.left);
        EXPECT_EQ(*sm->GetLockStatus(), c.locked);  // every lock taken was given back
    }
    // The window-settings request runs its dialog under its own lock bit.
    requests = SM::kRequestWindowSettings;
    *sm->GetLockStatus() = 0;
    log.clear();
    sm->DispatchSystemRequests();
    EXPECT_EQ(log, std::vector<std::string>{"window"});
    EXPECT_TRUE(windowLockSeen);
    EXPECT_EQ(*sm->GetLockStatus(), 0u);
}

TEST_F(ScreenManagerTest, InactiveWindowServesOnlyThePopupBits) {
    requests = SM::kRequestQuit;
    window = SM::kWindowOpenPopup;  // not active
    sm->DispatchSystemRequests();
    EXPECT_TRUE(screens.log.empty());
    EXPECT_EQ(requests, SM::kRequestQuit);
    EXPECT_EQ(log, std::vector<std::string>{"popup"});
    EXPECT_EQ(window & SM::kWindowOpenPopup, 0u);

    // The open bit waits while window settings run or the script forbids it.
    log.clear();
    window = SM::kWindowOpenPopup;
    popupVisible = false;
    *sm->GetLockStatus() = SM::kRequestWindowSettings;
    sm->DispatchSystemRequests();
    flags &= ~kSysFlagPopupAllowed;
    *sm->GetLockStatus() = 0;
    sm->DispatchSystemRequests();
    EXPECT_TRUE(log.empty());
    EXPECT_NE(window & SM::kWindowOpenPopup, 0u);

    // The close bit closes it.
    window = SM::kWindowClosePopup;
    popupVisible = true;
    sm->DispatchSystemRequests();
    EXPECT_FALSE(popupVisible);
    EXPECT_EQ(window, 0u);

    // A destroyed window ends the dispatch at once.
    window = SM::kWindowActive | SM::kWindowDestroyed;
    requests = SM::kRequestQuit;
    sm->DispatchSystemRequests();
    EXPECT_TRUE(screens.log.empty());
}

// The exit confirmation: its answers, the switched-off dialog and a dialog
// that cannot be made, and the state restored around it.
TEST_F(ScreenManagerTest, ExitConfirmation) {
    struct Case {
        bool enabled;
        bool withScreens;
        int32_t made;
        int32_t answer;
        bool ends;
        bool asked;
        bool message;
    };
    const Case cases[] = {
        {true, true, 1, 0, true, true, false},     // yes
        {true, true, 1, 1, false, true, false},    // no
        {false, true, 1, 1, true, false, false},   // switched off: yes without asking
        {true, true, -1, 1, true, true, true},     // cannot be made: reported, counts as yes
        {true, false, 1, 1, true, false, true},    // no screens in this build: the same
        {false, false, 1, 1, true, false, false},  // switched off without screens
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " screens " << c.withScreens
                                        << " made " << c.made << " answer " << c.answer);
        settings.Set("/Config/Dialog/01/Enable", c.enabled ? 1 : 0);
        sm->SetScreens(c.withScreens ? &screens : nullptr);
        screens.log.clear();
        screens.made = c.made;
        screens.answerValue = c.answer;
        log.clear();
        messages.clear();
        flags = 0x53 | kSysFlagTitleAllowed;
        requests = SM::kRequestQuit;
        bool ended = false;
        try {
            sm->DispatchSystemRequests();
        } catch (tagDOCUMENT_CODE code) {
            ended = true;
            EXPECT_EQ(code, kDocEndProgram);
        }
        EXPECT_EQ(ended, c.ends);
        EXPECT_EQ(!screens.log.empty(), c.asked);
        ASSERT_EQ(messages.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(messages[0], "終了ダイアログの作成に失敗しました。\n強制的に終了します。");
        }
        EXPECT_EQ(log, c.ends ? std::vector<std::string>{"save"} : std::vector<std::string>{});
        EXPECT_EQ(requests, 0u);
        EXPECT_EQ(*sm->GetLockStatus(), 0u);
        EXPECT_EQ(flags, 0x53u | kSysFlagTitleAllowed);
        EXPECT_EQ(sm->GetMenuCounter(), 0);
        EXPECT_TRUE(closeEnabled);
    }
}

TEST_F(ScreenManagerTest, ExitConfirmationLocksQuitAndGreysTheMenu) {
    settings.Set("/Config/Dialog/01/Enable", 1);
    uint32_t seenFlags = 0, seenLock = 0;
    bool seenClose = true;
    screens.made = 1;
    screens.answerValue = 1;
    // While the dialog runs, a second quit and a title request stay pending.
    struct Probe : FakeScreens {
        std::function<void()> during;
        int32_t RunConfirmation(uint32_t n, int32_t d, int32_t* a) override {
            during();
            return FakeScreens::RunConfirmation(n, d, a);
        }
    } probe;
    probe.answerValue = 1;
    probe.during = [&] {
        seenFlags = flags;
        seenLock = *sm->GetLockStatus();
        seenClose = closeEnabled;
        requests |= SM::kRequestQuit | SM::kRequestTitle;
        sm->DispatchSystemRequests();  // a modal loop inside the dialog
    };
    sm->SetScreens(&probe);
    requests = SM::kRequestQuit;
    sm->ConfirmExit();
    EXPECT_EQ(seenLock, SM::kRequestQuit);
    EXPECT_FALSE(seenClose);
    EXPECT_EQ(seenFlags & (kSysFlagTitleAllowed | kSysFlagSettingsEnabled), 0u);
    EXPECT_EQ(requests, SM::kRequestQuit | SM::kRequestTitle);
    EXPECT_EQ(probe.log, std::vector<std::string>{"confirm1@200"});
    // Settings items that were disabled before stay disabled.
    flags = 0x53 & ~kSysFlagSettingsEnabled;
    requests = 0;
    probe.during = [] {};
    sm->ConfirmExit();
    EXPECT_EQ(flags & kSysFlagSettingsEnabled, 0u);
}

TEST_F(ScreenManagerTest, ReturnToTitleRows) {
    struct Case {
        int32_t target;
        int32_t reload;
        int32_t answer;
        const char* dialog;
        std::vector<std::string> after;  // the context's log
    };
    const Case cases[] = {
        {0, 1, 0, "confirm0@200", {"save", "value2=0", "load main.mes"}},
        {1, 1, 0, "confirm2@200", {"save", "value2=0", "load omake.mes"}},
        {7, 1, 0, "confirm0@200", {"save", "value2=0", "load main.mes"}},
        {1, 0, 0, "confirm2@200", {}},
        {0, 1, 1, "confirm0@200", {}},
    };
    settings.Set("/Config/Dialog/00/Enable", 1);
    settings.Set("/Config/Dialog/02/Enable", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.target << " reload " << c.reload);
        screens.log.clear();
        log.clear();
        screens.answerValue = c.answer;
        flags = (0x53 | kSysFlagSettingsEnabled) & ~kSysFlagTitleAllowed;
        bool back = false;
        try {
            sm->ConfirmReturnToTitle(c.target, c.reload);
        } catch (tagDOCUMENT_CODE code) {
            back = true;
            EXPECT_EQ(code, kDocBackToTitle);
        }
        EXPECT_EQ(back, c.answer == 0);
        EXPECT_EQ(screens.log, std::vector<std::string>{c.dialog});
        EXPECT_EQ(log, c.after);
        // Afterwards the title item is allowed and the settings items are on.
        EXPECT_NE(flags & kSysFlagTitleAllowed, 0u);
        EXPECT_NE(flags & kSysFlagSettingsEnabled, 0u);
        EXPECT_EQ(*sm->GetLockStatus(), 0u);
    }
    // Switched off, it returns without asking; unmade, the place is named.
    settings.Set("/Config/Dialog/02/Enable", 0);
    screens.log.clear();
    EXPECT_THROW(sm->ConfirmReturnToTitle(1, 0), tagDOCUMENT_CODE);
    EXPECT_TRUE(screens.log.empty());
    settings.Set("/Config/Dialog/00/Enable", 1);
    screens.made = -1;
    EXPECT_THROW(sm->ConfirmReturnToTitle(0, 0), tagDOCUMENT_CODE);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "ダイアログの作成に失敗しました。\n強制的にタイトルに戻ります。");
}

TEST_F(ScreenManagerTest, SettingsPageLoop) {
    // Settings -> backlog (repeated on 100 and 101) -> save -> leave.
    screens.next = {4, 100, 101, 2, 7};
    sm->RunSettings(0);
    EXPECT_EQ(screens.log, (std::vector<std::string>{"hide", "screen0", "refresh", "screen4",
                                                     "screen4", "screen4", "screen2", "show3"}));
    EXPECT_EQ(log, std::vector<std::string>{"redraw"});
    EXPECT_EQ(*sm->GetLockStatus(), 0u);
    EXPECT_EQ(sm->GetMenuCounter(), 0);
    EXPECT_EQ(wheelResets, 1);

    // Page 5 asks for the title, page 6 for the exit, after the clean-up.
    settings.Set("/Config/Dialog/00/Enable", 1);
    settings.Set("/Config/Dialog/01/Enable", 1);
    for (int32_t last : {5, 6}) {
        screens.log.clear();
        screens.next = {last};
        screens.answerValue = 1;
        uint32_t lockAtConfirm = 0xFF;
        sm->RunSettings(1);
        lockAtConfirm = *sm->GetLockStatus();
        EXPECT_EQ(screens.log,
                  (std::vector<std::string>{"hide", "screen1",
                                            last == 5 ? "confirm0@200" : "confirm1@200", "show3"}));
        EXPECT_EQ(lockAtConfirm, 0u);
    }

    // Without screens the request ends at once, its lock given back.
    sm->SetScreens(nullptr);
    requests = SM::kRequestSettings;
    log.clear();
    sm->DispatchSystemRequests();
    EXPECT_EQ(requests, 0u);
    EXPECT_EQ(*sm->GetLockStatus(), 0u);
    EXPECT_EQ(log, std::vector<std::string>{"redraw"});
}

// A load inside the settings screens leaves by a document code: the locks,
// the menu counter, the settings items and the hidden windows are all set
// right before the code goes on, as for the save/load request.
TEST_F(ScreenManagerTest, LoadInsideSettingsCleansUp) {
    for (bool saveLoad : {false, true}) {
        SCOPED_TRACE(saveLoad ? "save/load" : "settings");
        screens.log.clear();
        screens.next = {3};
        screens.onScreen = [](int32_t page) {
            if (page == 3) throw kDocRestore;
        };
        *sm->GetStatus() = SM::kStatusCaptureWanted | SM::kStatusCaptured;
        bool thrown = false;
        try {
            if (saveLoad)
                sm->RunSaveLoad(3);
            else
                sm->RunSettings(0);
        } catch (tagDOCUMENT_CODE code) {
            thrown = true;
            EXPECT_EQ(code, kDocRestore);
        }
        EXPECT_TRUE(thrown);
        EXPECT_EQ(*sm->GetLockStatus(), 0u);
        EXPECT_EQ(sm->GetMenuCounter(), 0);
        EXPECT_NE(flags & kSysFlagSettingsEnabled, 0u);
        EXPECT_EQ(*sm->GetStatus() & SM::kStatusCaptured, 0u);
        if (!saveLoad) {
            EXPECT_EQ(screens.log.back(), "show3");
        }
        // The next settings request is served.
        screens.onScreen = nullptr;
        screens.log.clear();
        requests = SM::kRequestSettings;
        sm->DispatchSystemRequests();
        EXPECT_EQ(requests, 0u);
        EXPECT_FALSE(screens.log.empty());
    }
}

TEST_F(ScreenManagerTest, NestedScreensKeepSettingsItemsDisabled) {
    std::vector<bool> enabledDuring;
    screens.onScreen = [&](int32_t page) {
        enabledDuring.push_back((flags & kSysFlagSettingsEnabled) != 0);
        if (page == 0) {
            screens.onScreen = [&](int32_t) {
                enabledDuring.push_back((flags & kSysFlagSettingsEnabled) != 0);
            };
            sm->RunSettings(1);  // settings opened again from inside
            enabledDuring.push_back((flags & kSysFlagSettingsEnabled) != 0);
        }
    };
    *sm->GetStatus() = SM::kStatusCaptureWanted;
    sm->RunSettings(0);
    EXPECT_EQ(enabledDuring, (std::vector<bool>{false, false, false}));
    EXPECT_NE(flags & kSysFlagSettingsEnabled, 0u);
    // One capture for the outer screens only.
    int captures = 0;
    for (const std::string& s : log) captures += s == "capture";
    EXPECT_EQ(captures, 1);
}

// ReleaseCapture lets a capture taken go, once; with none taken it lets
// nothing go, and ClearCaptured keeps the picture (a screen still open may
// save from it).
TEST_F(ScreenManagerTest, ReleaseCaptureLetsACaptureTakenGo) {
    auto count = [this](const char* what) {
        int n = 0;
        for (const std::string& s : log) n += s == what;
        return n;
    };
    sm->ReleaseCapture();
    sm->CaptureScreenOnce();
    EXPECT_EQ(count("capture"), 0);
    EXPECT_EQ(count("release capture"), 0);
    *sm->GetStatus() = SM::kStatusCaptureWanted;
    sm->CaptureScreenOnce();
    sm->CaptureScreenOnce();
    EXPECT_EQ(count("capture"), 1);
    sm->ReleaseCapture();
    sm->ReleaseCapture();
    EXPECT_EQ(count("release capture"), 1);
    EXPECT_EQ(*sm->GetStatus() & SM::kStatusCaptured, 0u);
    sm->CaptureScreenOnce();
    sm->ClearCaptured();
    EXPECT_EQ(count("capture"), 2);
    EXPECT_EQ(count("release capture"), 1);
}

}  // namespace

namespace {

// Makes a language object, or none to show the failure.
class LanguageFactory : public IScreenFactory {
public:
    class Language : public ISystemLanguage {
    public:
        void SelectTable(const CStringUTF8&) override {}
        void LayoutMessage(int32_t) override {}
        CStringUTF8 GetText(int32_t) override { return "text"; }
    };
    std::unique_ptr<ISystemLanguage> CreateSystemLanguage() override {
        return fail ? nullptr : std::make_unique<Language>();
    }
    bool fail = false;
};

TEST(ScreenManagerLanguage, TheFactoryMakesTheSystemLanguageTableOrStartUpFails) {
    LanguageFactory factory;
    CScreenManager::SetScreenFactory(&factory);
    CScreenManager* sm = CScreenManager::GetInstance();
    sm->CreateScreens();
    ASSERT_NE(sm->GetLanguage(), nullptr);
    EXPECT_EQ(sm->GetLanguage()->GetText(25), "text");
    CScreenManager::DeleteInstance();

    factory.fail = true;
    try {
        CScreenManager::GetInstance()->CreateScreens();
        ADD_FAILURE() << "no failure";
    } catch (const CExecException& e) {
        EXPECT_EQ(e, "Sytem Language Object Create Failed");
    }
    CScreenManager::DeleteInstance();
    CScreenManager::SetScreenFactory(nullptr);
    EXPECT_EQ(CScreenManager::GetInstance()->GetLanguage(), nullptr);
    CScreenManager::DeleteInstance();
}

}  // namespace
