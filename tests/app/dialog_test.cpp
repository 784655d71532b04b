// The dialogs run in their modal loops on a real window (SDL's offscreen
// driver), driven by the player's acts on their controls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/api_dialog.h"
#include "app/menu_event.h"
#include "app/screen_manager.h"
#include "app/window_fit.h"
#include "app/window_mode_dialog.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "tests/tools/fake_settings.h"

using namespace plat;

namespace {

uint32_t g_now = 0;

// What the window-settings dialogs reach: the owner window, with the window
// sizes and the messages recorded.
struct RecordingHost : IWindowDialogHost {
    explicit RecordingHost(WindowId window) : owner(window) {}
    WindowId MainWindow() override { return owner; }
    int ShowMessage(const CStringUTF8& text, uint32_t) override {
        messages.push_back(text.Str());
        return 1;
    }
    void ResizeWindow(int32_t width, int32_t height) override {
        resized.push_back({width, height});
    }
    WindowId owner;
    std::vector<std::string> messages;
    std::vector<std::pair<int32_t, int32_t>> resized;
};

class DialogTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (!WindowingStartup()) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            ASSERT_TRUE(WindowingStartup());
        }
        WindowClass cls;
        cls.name = "DialogOwner";
        cls.proc = DefWindowProc;
        RegisterWindowClass(cls);
        owner = CreateWindowEx(0, "DialogOwner", "t", WS_POPUP | WS_CAPTION, 0, 0, 960, 540, 0, 0,
                               nullptr);
        ASSERT_NE(owner, 0u);
        g_now = 1000;
        SetClockForTesting([] { return g_now; });
    }
    void TearDown() override {
        SetDialogPassHook(nullptr);
        SetClockForTesting(nullptr);
        WindowingShutdown();
    }

    // Runs one act per pass of the modal loop, on the innermost dialog or a
    // page of it.
    void Script(std::vector<std::function<void(WindowId)>> acts) {
        acts_ = std::move(acts);
        step_ = 0;
        SetDialogPassHook([this](WindowId dialog) {
            if (step_ < acts_.size()) acts_[step_++](dialog);
        });
    }
    static WindowId Page(int index) {
        std::vector<WindowId> all = GetOpenDialogs();
        // The modal host first, then its pages in the order they were made.
        return all.size() > static_cast<size_t>(index) + 1 ? all[index + 1] : 0;
    }

    FakeSettings settings;
    WindowId owner = 0;
    std::vector<std::function<void(WindowId)>> acts_;
    size_t step_ = 0;
};

TEST_F(DialogTest, CountdownOnTheClock) {
    std::vector<std::string> texts;
    SetDialogPassHook([&](WindowId dialog) {
        std::string t = GetDlgItemText(dialog, 1019);
        if (texts.empty() || texts.back() != t) texts.push_back(t);
        g_now += 1000;
    });
    CTimeOut timeOut;
    EXPECT_EQ(timeOut.DoModal(owner), 0);  // the countdown ends it as a cancel
    std::vector<std::string> expected = {"15秒後に自動的に元に戻ります。"};
    for (int n = 14; n >= 1; --n)
        expected.push_back(std::to_string(n) + "秒後に自動的に元に戻ります。");
    // The first tick shows 15 again; the sixteenth ends the dialog.
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(timeOut.Remaining(), 0);
    EXPECT_TRUE(GetOpenDialogs().empty());

    // OK before the time runs out.
    Script({[](WindowId) { g_now += 1000; }, [](WindowId d) { ClickDlgItem(d, IDOK); }});
    CTimeOut again;
    EXPECT_EQ(again.DoModal(owner), 1);
    EXPECT_EQ(again.Remaining(), 14);
}

TEST_F(DialogTest, WindowSizeArithmetic) {
    struct Case {
        int32_t w0, h0;
        double scale;
        int32_t w, h;
    };
    const Case cases[] = {
        {1920, 1080, 0.5, 960, 540},   {1920, 1080, 1.0, 1920, 1080}, {1920, 1080, 2.0, 3840, 2160},
        {1920, 1080, 0.75, 1440, 810}, {1280, 720, 0.57, 729, 410},   {800, 600, 1.33, 1064, 798},
    };
    for (const Case& c : cases) {
        int32_t w = 0, h = 0;
        ScaledWindowSize(c.w0, c.h0, c.scale, &w, &h);
        EXPECT_EQ(w, c.w) << c.w0 << " x " << c.scale;
        EXPECT_EQ(h, c.h) << c.w0 << " x " << c.scale;
    }
}

// The window-size page: the trackbar sizes the window at once; OK keeps it,
// Cancel brings back the stored size exactly.
TEST_F(DialogTest, WindowSizePageOkAndCancel) {
    RecordingHost ctx(owner);
    std::vector<std::pair<int32_t, int32_t>>& resized = ctx.resized;
    settings.Set("/Screen/Window/Width", 1000);
    settings.Set("/Screen/Window/Height", 563);

    std::string sizeText;
    int32_t clamped = 0;
    Script({
        [](WindowId d) { SelectTab(d, CWindowModeDLG::kTab, 1); },
        [&](WindowId) {
            MoveTrackbar(Page(1), CWindowSizeDLG::kTrackbar, 10);  // below the range
            clamped = static_cast<int32_t>(
                SendDlgItemMessage(Page(1), CWindowSizeDLG::kTrackbar, TBM_GETPOS, 0, 0));
            MoveTrackbar(Page(1), CWindowSizeDLG::kTrackbar, 50);
            sizeText = GetDlgItemText(Page(1), 1019);
        },
        [](WindowId d) { ClickDlgItem(d, IDCANCEL); },
    });
    {
        CWindowModeDLG dialog(ctx);
        EXPECT_EQ(dialog.DoModal(owner), 0);
        EXPECT_EQ(dialog.CurrentPage(), 1);
    }
    EXPECT_EQ(clamped, 50);
    EXPECT_EQ(sizeText, "960 x 540");
    ASSERT_EQ(resized.size(), 3u);
    EXPECT_EQ(resized[1], std::make_pair(960, 540));
    EXPECT_EQ(resized[2], std::make_pair(1000, 563));  // not a per-cent size
    EXPECT_EQ(settings.Get("/Screen/Window/Width", 0), 1000);
    EXPECT_EQ(settings.Get("/Screen/Window/Height", 0), 563);

    resized.clear();
    Script({
        [](WindowId d) { SelectTab(d, CWindowModeDLG::kTab, 1); },
        [](WindowId) { MoveTrackbar(Page(1), CWindowSizeDLG::kTrackbar, 200); },
        [](WindowId d) { ClickDlgItem(d, IDOK); },
    });
    {
        CWindowModeDLG dialog(ctx);
        EXPECT_EQ(dialog.DoModal(owner), 1);
    }
    EXPECT_EQ(resized, (std::vector<std::pair<int32_t, int32_t>>{{3840, 2160}}));
    EXPECT_EQ(settings.Get("/Screen/Window/Width", 0), 3840);
    EXPECT_EQ(settings.Get("/Screen/Window/Height", 0), 2160);
}

// The size text says the client size the window gets: the largest of its
// shape the screen holds when the size asked is larger, at the opening too.
// The size asked is what the window is given to fit and what is stored.
TEST_F(DialogTest, WindowSizeTextSaysTheSizeTheWindowGets) {
    struct FittingHost : RecordingHost {
        using RecordingHost::RecordingHost;
        void FittedWindowSize(int32_t width, int32_t height, int32_t* fitWidth,
                              int32_t* fitHeight) override {
            // A 1280 x 800 screen, the window's frame and its menu strip.
            FitClientSize(width, height, 20, Rect{1, 30, 1, 1}, Rect{0, 0, 1280, 800}, fitWidth,
                          fitHeight);
        }
    } ctx(owner);
    settings.Set("/Screen/Window/Width", 3628);
    settings.Set("/Screen/Window/Height", 2040);
    std::vector<std::string> texts;
    auto move = [&](int32_t position) {
        return [&texts, position](WindowId) {
            MoveTrackbar(Page(1), CWindowSizeDLG::kTrackbar, position);
            texts.push_back(GetDlgItemText(Page(1), 1019));
        };
    };
    Script({
        [&](WindowId d) {
            SelectTab(d, CWindowModeDLG::kTab, 1);
            texts.push_back(GetDlgItemText(Page(1), 1019));
        },
        move(50),
        move(200),
        [](WindowId d) { ClickDlgItem(d, IDOK); },
    });
    {
        CWindowModeDLG dialog(ctx);
        EXPECT_EQ(dialog.DoModal(owner), 1);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"1278 x 718", "960 x 540", "1278 x 718"}));
    EXPECT_EQ(ctx.resized, (std::vector<std::pair<int32_t, int32_t>>{{960, 540}, {3840, 2160}}));
    EXPECT_EQ(settings.Get("/Screen/Window/Width", 0), 3840);
    EXPECT_EQ(settings.Get("/Screen/Window/Height", 0), 2160);
}

// The full-screen page: the radios edit, OK writes and reports, Cancel
// writes back the values of the opening; OK with nothing changed and the
// virtual full screen says nothing.
TEST_F(DialogTest, FullScreenPage) {
    RecordingHost ctx(owner);
    std::vector<std::string>& messages = ctx.messages;
    settings.Set("/Screen/ChangeMode", 0);
    settings.Set("/Screen/Full/DrawMode", 1);
    struct Case {
        std::vector<uint32_t> clicks;
        int end;  // IDOK or IDCANCEL
        int change, draw;
        bool message;
    };
    const Case cases[] = {
        {{}, IDOK, 0, 1, false},
        {{1005, 1012}, IDCANCEL, 0, 1, false},
        {{1008}, IDOK, 0, 2, true},
        {{1005, 1003}, IDOK, 1, 0, true},
    };
    for (const Case& c : cases) {
        messages.clear();
        std::vector<std::function<void(WindowId)>> acts;
        for (uint32_t id : c.clicks) acts.push_back([id](WindowId) { ClickDlgItem(Page(0), id); });
        acts.push_back([](WindowId) {});
        const int end = c.end;
        acts.push_back([end](WindowId d) { ClickDlgItem(d, end); });
        Script(acts);
        CWindowModeDLG dialog(ctx);
        dialog.DoModal(owner);
        EXPECT_EQ(settings.Get("/Screen/ChangeMode", -1), c.change);
        EXPECT_EQ(settings.Get("/Screen/Full/DrawMode", -1), c.draw);
        ASSERT_EQ(messages.size(), c.message ? 1u : 0u);
    }
    EXPECT_EQ(messages[0],
              "■切り替え方法\r\n「フルスクリーン」\r\n■ビデオモード\r\n「1920 × 1080 32 bit（ "
              "True Color ）」\r\n■表示方法\r\n「ディスプレイ解像度に合わせて拡大縮小しないで表示。"
              "」\r\nに設定しました。");
    EXPECT_EQ(FullScreenReport(0, 9, 0, 0),
              "■切り替え方法\r\n「仮想フルスクリーン」\r\n■表示方法\r\nに設定しました。");
}

TEST_F(DialogTest, VersionAndProgress) {
    std::string name, version, title;
    Script({[&](WindowId d) {
        name = GetDlgItemText(d, 1039);
        version = GetDlgItemText(d, 1040);
        title = GetWindowText(d);
        CloseDialogBox(d);
    }});
    CVersion v;
    EXPECT_EQ(v.DoModal(owner), 0);
    EXPECT_EQ(title, "バージョン情報");
    EXPECT_EQ(name, "タヴロセルリメイク");
    EXPECT_EQ(version, "0.1.0.0");

    int32_t position = -1;
    Script({[&](WindowId d) {
        position = static_cast<int32_t>(SendDlgItemMessage(d, 1027, PBM_SETPOS, 150, 0));
        position =
            static_cast<int32_t>(SendDlgItemMessage(d, 1027, PBM_SETPOS, 0, 0)) * 1000 + position;
        EndDialog(d, 7);
    }});
    CProgress p;
    EXPECT_EQ(p.DoModal(owner), 7);
    EXPECT_EQ(position, 100 * 1000 + 0);  // 150 was held to 100
}

TEST_F(DialogTest, TheWindowSettingsTitleIsTheLanguageTablesText) {
    struct Factory : IScreenFactory {
        struct Language : ISystemLanguage {
            void SelectTable(const CStringUTF8&) override {}
            void LayoutMessage(int32_t) override {}
            CStringUTF8 GetText(int32_t id) override { return id == 25 ? text : CStringUTF8(); }
            CStringUTF8 text;
        };
        std::unique_ptr<ISystemLanguage> CreateSystemLanguage() override {
            auto language = std::make_unique<Language>();
            language->text = text;
            return language;
        }
        CStringUTF8 text;
    } factory;
    CScreenManager::SetScreenFactory(&factory);
    RecordingHost host(owner);
    // With the text, then with none (the dialog's own title).
    for (const char* text : {"画面の設定", ""}) {
        factory.text = text;
        CScreenManager::GetInstance()->CreateScreens();
        std::string title;
        Script({[&](WindowId d) {
            title = GetWindowText(d);
            ClickDlgItem(d, IDCANCEL);
        }});
        CWindowModeDLG(host).DoModal(owner);
        EXPECT_EQ(title, *text ? text : "ウィンドウ設定");
        CScreenManager::DeleteInstance();
    }
    CScreenManager::SetScreenFactory(nullptr);
}

}  // namespace

// The window-settings command reaches the dialog through the request word and
// the screen manager; a changed size is kept after OK and dropped after Cancel.
TEST_F(DialogTest, WindowSettingsCommandRunsTheDialogThroughTheScreenManager) {
    // The document's request word, the window's status word and the dialog
    // the window runs.
    struct Program : IMenuEventHost, IScreenManagerDocument, IScreenManagerWindow {
        explicit Program(WindowId window) : dialogHost(window) {}
        uint32_t* RequestWord() override { return &requests; }
        uint32_t* WindowStatus() override { return &windowStatus; }
        void RunWindowSettings() override {
            ++opened;
            CWindowModeDLG(dialogHost).DoModal(dialogHost.owner);
        }
        uint32_t requests = 0, windowStatus = CScreenManager::kWindowActive;
        int opened = 0;
        RecordingHost dialogHost;
    } program(owner);
    uint32_t& requests = program.requests;
    const int& opened = program.opened;
    CVelmorMenuEvent commands(program);
    CScreenManager* manager = CScreenManager::GetInstance();
    manager->SetDocument(&program);
    manager->SetWindow(&program);
    manager->CreateScreens();
    settings.Set("/Screen/Window/Width", 1000);
    settings.Set("/Screen/Window/Height", 563);

    struct Case {
        uint32_t button;
        int32_t width, height;
    } cases[] = {{IDCANCEL, 1000, 563}, {IDOK, 960, 540}};
    for (const Case& c : cases) {
        bool lockedWhileOpen = false;
        Script({
            [](WindowId d) { SelectTab(d, CWindowModeDLG::kTab, 1); },
            [&](WindowId) {
                lockedWhileOpen = manager->TestRequestMask(CScreenManager::kRequestWindowSettings);
                MoveTrackbar(Page(1), CWindowSizeDLG::kTrackbar, 50);
            },
            [&](WindowId d) { ClickDlgItem(d, c.button); },
        });
        commands.OnCommand(owner, CVelmorMenuEvent::kWindowSettings, 0, 0);
        EXPECT_EQ(requests, CScreenManager::kRequestWindowSettings);
        manager->DispatchSystemRequests();
        EXPECT_EQ(requests, 0u) << c.button;
        EXPECT_TRUE(lockedWhileOpen) << c.button;
        EXPECT_FALSE(manager->TestRequestMask(CScreenManager::kRequestWindowSettings));
        EXPECT_EQ(settings.Get("/Screen/Window/Width", 0), c.width) << c.button;
        EXPECT_EQ(settings.Get("/Screen/Window/Height", 0), c.height) << c.button;
    }
    EXPECT_EQ(opened, 2);
    CScreenManager::DeleteInstance();
}
