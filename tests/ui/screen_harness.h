// The screen test harness: a real screen run modally through ISelect::Run on
// the real document, with scripted input and an injected clock, ending in the
// composed frame.
//
// It makes, in order: a game folder (config.xml with a 1920 x 1080 design
// screen in a 960 x 540 window, FileInfo.xml, a compressed script archive
// with the start script, a compressed data archive with what the test added,
// a layer archive with the pictures the test added), the window system on
// SDL's offscreen driver, the main view window with the view object's real
// mouse and keyboard on its hook list, the drawing device on that window, the
// message-window subsystem's maker of the screen manager's objects, and the
// document over the folder, with the harness as the screen manager's main
// window (active: requests are served).
//
// Time: the engine clock is injected and starts at 0; every pass of the
// message pump advances it by `step` milliseconds (10 by default). Input:
// each scripted step is fed through the platform's input translation (the
// same road as real SDL events) at the first pump pass whose clock has
// reached the step's time, then the pass pumps the view's messages: one pass
// of the application's pump, as the program makes each frame (it stops after
// a pointer move, so input fed at one time may be taken over a few passes).
// A step at time 0 is fed before the screen's first pass.
//
//   ScreenHarness h;                 // the folder; add data, then Start()
//   h.AddData("SYS.MAP", bytes);
//   h.Start();
//   h.KeyDown(VK_DOWN, 0);           // held from the start...
//   h.KeyUp(VK_DOWN, 950);           // ...for 950 ms
//   h.Click(400, 200, 1000);         // window pixels, button down and up
//   h.Touch(0.5f, 0.5f, 1200);       // a tap in the middle of the window
//   SCRIPT_VALUE v = h.Run(screen);  // the modal run
//   std::vector<uint32_t> frame = h.Frame();  // 1920 x 1080, top row first
//
// A screen that never ends is stopped: once the clock passes `limit` the
// pump reports the window gone, which ends every loop.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/document.h"
#include "app/input.h"
#include "app/message_pump.h"
#include "app/view.h"
#include "app/view_object.h"
#include "core/config.h"
#include "core/effect_wait.h"
#include "core/hotspot.h"
#include "core/xml.h"
#include "platform/input_inject.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "render/direct3d.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/fake_settings.h"
#include "tests/tools/fixture_sheets.h"
#include "tests/tools/message_parts.h"
#include "tests/tools/script_assembler.h"
#include "tests/tools/temp_dir.h"
#include "ui/select.h"
#include "ui/system_language.h"

class ScreenHarness : public IMessagePump, public IHotSpotViewport, public IScreenManagerWindow {
public:
    ScreenHarness() : settings("", dir.File("config.xml"), dir.File("FileInfo.xml")) {
        settings.saveFolder = dir.Path();
        settings.Set("/Config/Language", 3);
        settings.Set("/Screen/Original/Width", 1920);
        settings.Set("/Screen/Original/Height", 1080);
        settings.Set("/Screen/Window/Width", 960);
        settings.Set("/Screen/Window/Height", 540);
        settings.fileInfo.LoadFromBytes(
            "<?xml version=\"1.0\"?>\n<GameFile>\n<ScriptArchive><File>" + dir.File("script.arc") +
            "</File></ScriptArchive>\n<LayerArchive><File>" + dir.File("layer.arc") +
            "</File></LayerArchive>\n<DataArchive><File>" + dir.File("data.arc") +
            "</File></DataArchive>\n<MovieArchive><File>" + dir.File("movie.arc") +
            "</File></MovieArchive>\n<UpdateArchive><File>" + dir.File("update.arc") +
            "</File></UpdateArchive>\n</GameFile>\n");
        ArchiveWriter().Save(dir.File("movie.arc"));
    }

    ~ScreenHarness() override {
        CVelmorDoc::DeleteInstance();
        CScreenManager::SetScreenFactory(nullptr);
        SetMessagePump(nullptr);
        SetHotSpotViewport(nullptr);
        if (started_) {
            CVelmorView* view = CVelmorView::GetInstance();
            view->HookList().Remove(&mouse);
            view->HookList().Remove(&keyboard);
            CViewObject* viewObject = GetViewObject();
            viewObject->mouse = nullptr;
            viewObject->keyboard = nullptr;
            DeleteDirect3DClass();
            CVelmorView::DeleteInstance();
            DeleteViewObject();
            plat::WindowingShutdown();
        }
        plat::SetClockForTesting(nullptr);
    }

    // An entry of the data archive (upper-case name, as lookups ask).
    void AddData(const std::string& name, const std::string& bytes) { data.Add(name, bytes); }
    // An entry of the layer archive (pictures).
    void AddLayer(const std::string& name, const std::string& bytes) { layers.Add(name, bytes); }
    // A script beside the start script ("MAIN.MES"), from its source.
    void AddScript(const std::string& name, const std::string& source) {
        extraScripts_.push_back({name, source});
    }

    // Makes the window, the device and the document; the start script runs
    // nothing until the test steps it. The document's message window needs
    // its parts picture: the sample one unless the test added its own.
    // After Start: the document's flag store shaped as a game's that saves
    // (5000 byte flags, 16 word flags, the 21000-byte flag buffer that holds
    // the slot table, 100 values), saving into `folder`.
    void ShapeSaveStore(const std::string& folder) {
        FLAG_OBJECT& v = doc->variables;
        v.byteFlags.assign(5000, 0);
        v.wordFlags.assign(16, 0);
        v.flagBuffer.assign(21000, 0);
        v.values.assign(100, SCRIPT_VALUE());
        doc->saveFolder = folder;
    }

    void Start(const std::string& startScript = "end\n") {
        bool hasParts = false;
        for (const ArchiveWriter::Entry& e : layers.Entries())
            hasParts |= e.name == "MESSAGE_P.AKB";
        if (!hasParts) layers.Add("MESSAGE_P.AKB", FixtureSheet("MESSAGE_P.AKB"));
        ArchiveWriter scripts(true);
        const std::vector<uint8_t> file = AssembleScriptFile(startScript);
        scripts.Add("START.MES", std::string(file.begin(), file.end()));
        for (const auto& [name, source] : extraScripts_) {
            const std::vector<uint8_t> extra = AssembleScriptFile(source);
            scripts.Add(name, std::string(extra.begin(), extra.end()));
        }
        ASSERT_TRUE(scripts.Save(dir.File("script.arc")));
        ASSERT_TRUE(data.Save(dir.File("data.arc")));
        ASSERT_TRUE(layers.Save(dir.File("layer.arc")));

        plat::SetClockForTesting([this] { return now; });
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        if (!plat::WindowingStartup()) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            ASSERT_TRUE(plat::WindowingStartup());
        }
        started_ = true;
        CVelmorView* view = CVelmorView::GetInstance();
        view->Create("画面テスト", 960, 540);
        window = view->GetHandle();
        ASSERT_NE(window, 0u);
        CViewObject* viewObject = GetViewObject();
        mouse.Attach(nullptr, window);
        keyboard.Enable();
        viewObject->mouse = &mouse;
        viewObject->keyboard = &keyboard;
        view->HookList().Add(&mouse);
        view->HookList().Add(&keyboard);

        // The device ends in window display with the window hidden; showing
        // it afterwards makes it the active window that takes the keys.
        CDirect3DClass* device = GetDirect3DClass();
        device->SetMainWindow(window);
        device->Create();
        view->Show(plat::SW_SHOW);

        SetMessagePump(this);
        SetHotSpotViewport(this);
        CScreenManager::SetScreenFactory(&factory);
        doc = CVelmorDoc::GetInstance();
        doc->screenWindow = this;
        doc->Create();
    }

    // Scripted input at a time of the injected clock (milliseconds).
    void At(uint32_t time, std::function<void()> step) {
        steps_.push_back({time, std::move(step)});
    }
    // A key by its sided virtual key (VK_RETURN, VK_LCONTROL, 'V' ...).
    void KeyDown(uint8_t vk, uint32_t time) {
        At(time, [vk] { plat::InjectKey(vk, true); });
    }
    void KeyUp(uint8_t vk, uint32_t time) {
        At(time, [vk] { plat::InjectKey(vk, false); });
    }
    // Window pixels of the view's client area.
    void MouseMove(int32_t x, int32_t y, uint32_t time) {
        At(time, [this, x, y] { plat::InjectMouseMove(window, x, y + ClientTop()); });
    }
    // Button 1 left, 2 middle, 3 right: down at the time, up `hold` later.
    void Click(int32_t x, int32_t y, uint32_t time, int button = 1, uint32_t hold = 20) {
        At(time, [this, x, y, button] {
            plat::InjectMouseButton(window, button, true, x, y + ClientTop());
        });
        At(time + hold, [this, x, y, button] {
            plat::InjectMouseButton(window, button, false, x, y + ClientTop());
        });
    }
    // One button going down or up at a place (a drag: down, moves, up).
    void MouseButton(int32_t x, int32_t y, uint32_t time, bool down, int button = 1) {
        At(time, [this, x, y, button, down] {
            plat::InjectMouseButton(window, button, down, x, y + ClientTop());
        });
    }
    // A finger on the view at normalised window coordinates (0 to 1), lifted
    // `hold` ms later: a tap, or a hold from 500 ms on.
    void Touch(float x, float y, uint32_t time, uint32_t hold = 50) {
        At(time, [this, x, y] { plat::InjectTouch(window, plat::TOUCHEVENTF_DOWN, x, y); });
        At(time + hold, [this, x, y] { plat::InjectTouch(window, plat::TOUCHEVENTF_UP, x, y); });
    }
    void Wheel(int32_t steps, uint32_t time) {
        At(time, [this, steps] { plat::InjectMouseWheel(window, steps); });
    }

    // Feeds the scripted steps due at the current time (Run does it first).
    void Feed() {
        // Steps run in time order; equal times keep the order they were given.
        std::stable_sort(steps_.begin(), steps_.end(),
                         [](const Step& a, const Step& b) { return a.time < b.time; });
        while (!steps_.empty() && steps_.front().time <= now) {
            Step s = std::move(steps_.front());
            steps_.pop_front();
            s.action();
        }
    }

    // Runs the screen modally; the steps due at the current time are fed
    // first.
    SCRIPT_VALUE Run(ISelect& screen) {
        Feed();
        SCRIPT_VALUE value;
        screen.Run(value);
        return value;
    }

    // Runs script instructions (frame steps) until the script ends or the
    // count runs out; the number run.
    int RunScript(int maxSteps = 100000) {
        int n = 0;
        while (n < maxSteps && doc->Frame() != 0) ++n;
        return n;
    }

    // Draws the display list and returns the composed frame, top row first.
    std::vector<uint32_t> Frame() {
        CDirect3DClass* device = GetDirect3DClass();
        {
            CLockGuard render(RenderLock);
            device->RenderFrame();
        }
        plat::Texture& back = device->GetSwapChain()->BackBuffer();
        plat::Texture copy(back.Width(), back.Height(), plat::TextureUsage::Staging);
        EXPECT_TRUE(device->GetSwapChain()->CopyPresented(&copy));
        frameWidth = back.Width();
        return std::vector<uint32_t>(
            copy.Pixels(), copy.Pixels() + static_cast<size_t>(back.Width()) * back.Height());
    }
    uint32_t Pixel(const std::vector<uint32_t>& frame, int32_t x, int32_t y) const {
        return frame[static_cast<size_t>(y) * frameWidth + x];
    }

    // The pump of every modal loop, and the device's offset and scale for
    // the pointer mapping (as the application hands them over).
    bool PumpOnce() override { return Pump(); }
    // The loops' idle wait. With blockingWaits it stands for the window
    // system's wait: the clock runs on by `ms`, or only to the next scripted
    // step (input ends the wait at once), the pump pass that follows
    // included; otherwise it sleeps as the default pump does and the clock
    // stands.
    void WaitForMessages(uint32_t ms) override {
        ++waits;
        if (!blockingWaits) {
            IMessagePump::WaitForMessages(ms);
            return;
        }
        uint32_t until = now + ms;
        for (const Step& s : steps_) until = std::min(until, std::max(s.time, now));
        now = std::max(now, until - std::min(until, step));
    }
    HotSpotViewport CurrentViewport() override {
        CDirect3DClass* device = GetDirect3DClass();
        const plat::Point offset = device->GetOutputOffset();
        return {device->GetScaleX(), device->GetScaleY(), offset.x, offset.y};
    }

    // The main window as the screen manager sees it: active, so the system
    // requests a test sets (At(time, ...) on *doc->RequestWord()) are served
    // by the passes of a screen's loop.
    uint32_t* WindowStatus() override { return &windowStatus; }

    TempDir dir;
    FakeSettings settings;
    ArchiveWriter data{true};  // compressed, as FileInfo.xml's default asks
    ArchiveWriter layers;
    CApiMouse mouse;
    CApiKeyboard keyboard;
    CScreenFactory factory;
    CVelmorDoc* doc = nullptr;
    plat::WindowId window = 0;
    uint32_t now = 0;        // the injected clock
    uint32_t step = 10;      // milliseconds a pump pass advances it
    uint32_t limit = 60000;  // the clock past which the window counts as gone
    uint32_t passes = 0;     // pump passes so far
    uint32_t waits = 0;      // idle waits so far
    bool blockingWaits = false;
    int32_t frameWidth = 0;
    uint32_t windowStatus = CScreenManager::kWindowActive;

private:
    struct Step {
        uint32_t time;
        std::function<void()> action;
    };

    // The menu bar's height above the client area, in window-area pixels.
    int32_t ClientTop() const {
        plat::Point pt{0, 0};
        plat::Rect rc{};
        plat::ClientToScreen(window, pt);
        plat::GetWindowRect(window, rc);
        return pt.y - rc.top;
    }
    bool Pump() {
        now += step;
        ++passes;
        Feed();
        PumpMessagePass(window, {});
        return now <= limit;
    }

    std::deque<Step> steps_;
    std::vector<std::pair<std::string, std::string>> extraScripts_;
    bool started_ = false;
};
