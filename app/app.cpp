#include "app/app.h"

#include <cstdio>
#include <exception>
#include <new>

#include "app/display.h"
#include "app/display_device.h"
#include "app/document.h"
#include "app/input.h"
#include "app/api_dialog.h"
#include "app/window_mode_dialog.h"
#include "app/menu_event.h"
#include "app/message_pump.h"
#include "app/view.h"
#include "app/view_object.h"
#include "core/effect_wait.h"
#include "core/xml.h"
#include "render/direct3d.h"
#include "platform/cursor.h"
#include "platform/dialog.h"
#include "platform/shell.h"
#include "platform/sync.h"
#include "platform/system.h"
#include "platform/window.h"
#include "resources/string_table.h"

namespace {

CVelmorApp* g_app = nullptr;

const char* const kArchiveKinds[7] = {"Script", "Layer",  "Data", "Movie",
                                      "Music",  "Effect", "Voice"};

int RouteMessageBox(uint32_t type, const CStringUTF8& text) {
    return g_app != nullptr ? g_app->ShowMessage(text, type)
                            : plat::MessageBox(plat::ExecutablePath(), text.Str(), type);
}

// The text of any error that leaves a step: the engine's own messages, the
// standard library's and anything else.
CStringUTF8 DescribeCurrentException() {
    try {
        throw;
    } catch (const CStringUTF8& message) {  // CExecException, CString
        return message;
    } catch (const std::bad_alloc&) {
        return CStringUTF8("Out of memory");
    } catch (const std::exception& e) {
        return CStringUTF8(e.what());
    } catch (tagDOCUMENT_CODE code) {
        return MakeFormattedString("Unexpected document code %u", static_cast<uint32_t>(code));
    } catch (...) {
        return CStringUTF8("Unknown error");
    }
}

}  // namespace

// ---- CWinApp ----------------------------------------------------------------------

int CWinApp::RunOnce() {
    if (PumpMessages() == 0) return 0;
    plat::Sleep(0);
    return 1;
}

int CWinApp::ShowMessage(const CStringUTF8& text, uint32_t type) {
    return plat::MessageBox(title.Str(), text.Str(), type);
}

int CWinApp::CheckSingleInstance(const CStringUTF8& name) {
    return instanceLock_.Acquire(name.Str()) ? 1 : 0;
}

void CWinApp::ReleaseSingleInstance() {
    instanceLock_.Release();
}

void CWinApp::DisableScreenSaver() {
    if (!plat::IsWindowingStarted()) return;
    screenSaverState = plat::GetScreenSaverActive() ? 1 : 0;
    plat::SetScreenSaverActive(false);
}

void CWinApp::RestoreScreenSaver() {
    if (plat::IsWindowingStarted()) plat::SetScreenSaverActive(screenSaverState != 0);
}

int CWinApp::PumpMessages() {
    plat::Msg msg;
    while (plat::PeekMessage(msg, plat::PM_REMOVE)) {
        plat::TranslateMessage(msg);
        plat::DispatchMessage(msg);
    }
    return 1;
}

int CWinApp::LoadStartupData() {
    executableFolder = plat::ExecutableFolder();

    CStringUTF8 systemInfo = executableFolder + "SystemInfo.xml";
    xml[4] = std::make_unique<CXMLDocument>(systemInfo);
    if (xml[4]->Load() == 0)
        ShowMessage(MakeFormattedString("Load Error:\n%s", systemInfo.c_str()), 0);
    title = xml[4]->GetString("/GameTitle", "ostrel_system");

    CStringUTF8 current = plat::CurrentFolder();
    saveFolder = current + "Save/";
    altSaveFolder = current + "Save_b/";

    CStringUTF8 configName;
    configName.LoadString(115);
    xml[1] = std::make_unique<CXMLDocument>(saveFolder + configName);
    if (xml[1]->Load() == 0) {
        ShowMessage(saveFolder, 0);
        ShowMessage("config.xml load error.", 0);
    }

    CStringUTF8 fileInfo = executableFolder + "FileInfo.xml";
    xml[3] = std::make_unique<CXMLDocument>(fileInfo);
    if (xml[3]->Load() == 0)
        ShowMessage(MakeFormattedString("Load Error:\n%s", fileInfo.c_str()), 0);

    LoadArchiveHashes();
    rotate = commandLine == "rotate" ? 1 : 0;
    return 1;
}

void CWinApp::LoadArchiveHashes() {
    dataVersion = xml[3] ? xml[3]->GetInt("/GameFile/XmlVersion", 1) : 1;
    for (int kind = 0; kind < 7; ++kind) {
        for (int i = 0; i < 5; ++i) {
            CStringUTF8 key =
                MakeFormattedString("/GameFile/%sArchive/Hash%02d", kArchiveKinds[kind], i);
            archiveHashes[kind][i] = xml[3] ? xml[3]->GetString(key, CStringUTF8()) : CStringUTF8();
        }
    }
}

// ---- CVelmorApp ---------------------------------------------------------------------

CVelmorApp::CVelmorApp() {
    g_app = this;
}

CVelmorApp::~CVelmorApp() {
    SaveConfig();
    if (GetSettingsHost() == this) SetSettingsHost(nullptr);
    SetMessageBoxRoute(nullptr);
    if (g_app == this) g_app = nullptr;
}

CVelmorApp& GetApp() {
    return *g_app;
}

bool CVelmorApp::SaveConfig() {
    // Only the instance that ran writes the settings back: a second start
    // that quits at once must not overwrite what the running one will save.
    if (saved_ || !xml[1] || !heldInstance_) return false;
    saved_ = true;
    return xml[1]->Save();
}

CXMLDocument* CVelmorApp::GetSettingsDocument(int selector) {
    return selector == 0 ? xml[1].get() : selector == 1 ? xml[2].get() : nullptr;
}

CXMLDocument* CVelmorApp::GetGameFileDocument() {
    return xml[3].get();
}

CStringUTF8 CVelmorApp::GetSaveFolderPath() {
    return GetConfigInt("/R18", 0) == 1 ? altSaveFolder : saveFolder;
}

int CVelmorApp::ShowMessage(const CStringUTF8& text, uint32_t type) {
    CVelmorView* view = GetApp().View();
    plat::WindowId owner = view != nullptr ? view->GetHandle() : 0;
    if ((type & 0xF0) == 0) {
        uint32_t buttons = type & 0xF;
        if (buttons == plat::kMbOk || buttons == plat::kMbOkCancel ||
            buttons == plat::kMbYesNoCancel || buttons == plat::kMbYesNo)
            type |= plat::kMbIconWarning;
    }
    CStringUTF8 caption;
    if (owner != 0 && plat::IsWindow(owner)) {
        plat::SetForegroundWindow(owner);
        plat::SetFocus(owner);
        caption = plat::GetWindowText(owner);
    }
    if (caption.IsEmpty()) caption = plat::ExecutablePath();
    return plat::MessageBox(caption.Str(), text.Str(), type);
}

void CVelmorApp::InitInput() {
    CVelmorView* view = CVelmorView::GetInstance();
    CViewObject* viewObject = GetViewObject();
    if (viewObject->mouse == nullptr) {
        auto* mouse = new CApiMouse();
        mouse->Attach(instance, view->GetHandle());
        mouse->SetRotation(rotate != 0, [this] {
            CDirect3DClass* device = FindDirect3DClass();
            plat::SwapChain* chain = device != nullptr ? device->GetSwapChain() : nullptr;
            return chain != nullptr ? chain->CurrentInfo().bufferHeight : 0;
        });
        viewObject->mouse = mouse;
        mouse_ = mouse;
        view->HookList().Add(mouse);
    }
    if (viewObject->keyboard == nullptr) {
        auto* keyboard = new CApiKeyboard();
        keyboard->Enable();
        viewObject->keyboard = keyboard;
        keyboard_ = keyboard;
        view->HookList().Add(keyboard);
    }
    viewObject->SetSystemFlagsSource([] {
        CVelmorDoc* doc = CVelmorDoc::Peek();
        return doc != nullptr ? doc->variables.SystemFlags() : 0u;
    });
}

void CVelmorApp::DeleteInput() {
    CVelmorView* view = GetApp().View();
    if (view != nullptr) {
        if (mouse_ != nullptr) view->HookList().Remove(mouse_);
        if (keyboard_ != nullptr) view->HookList().Remove(keyboard_);
    }
    delete mouse_;
    delete keyboard_;
    mouse_ = nullptr;
    keyboard_ = nullptr;
    DeleteViewObject();
}

namespace {

// Where the picture is drawn in the main window's client area.
plat::Rect DrawnPicture() {
    CDirect3DClass* device = FindDirect3DClass();
    if (device == nullptr) return {};
    const plat::PixelRect r = device->GetViewport();
    return {r.left, r.top, r.right, r.bottom};
}

bool PopupMenuVisible() {
    CVelmorView* v = GetApp().View();
    return v != nullptr && v->GetPopupMenu() != nullptr && v->GetPopupMenu()->IsVisible();
}

}  // namespace

SCREEN_MANAGER_CONTEXT CVelmorApp::ScreenContext() {
    SCREEN_MANAGER_CONTEXT c;
    c.windowStatus = [] {
        CVelmorView* v = GetApp().View();
        return v != nullptr ? v->GetStatus() : nullptr;
    };
    c.closePopupMenu = [] {
        if (CVelmorView* v = GetApp().View()) v->ClosePopupMenu();
    };
    c.popupVisible = [] { return PopupMenuVisible(); };
    c.showPopupMenu = [] {
        CVelmorView* v = GetApp().View();
        if (v != nullptr && v->GetPopupMenu() != nullptr) v->GetPopupMenu()->Show(DrawnPicture());
    };
    c.enableCloseCommand = [](bool enabled) {
        CVelmorView* v = GetApp().View();
        if (v == nullptr) return;
        if (plat::MenuId sys = plat::GetSystemMenu(v->GetHandle(), false))
            plat::EnableMenuItem(sys, plat::SC_CLOSE,
                                 plat::MF_BYCOMMAND | (enabled ? 0u : plat::MF_GRAYED));
    };
    c.resetWheel = [] {
        if (IMouse* m = GetViewObject()->mouse) m->SetWheel(0);
    };
    c.showMessage = [this](const CStringUTF8& text, uint32_t type) {
        return ShowMessage(text, type);
    };
    c.redrawFrame = [] { RedrawFrame(FindDirect3DClass()); };
    c.captureScreen = [] {
        CDirect3DClass* device = FindDirect3DClass();
        CVelmorDoc* doc = CVelmorDoc::Peek();
        if (device != nullptr && doc != nullptr && doc->stackLayer)
            device->CaptureScreen(doc->stackLayer.get());
    };
    c.runWindowSettings = [this] {
        CVelmorView* v = View();
        if (v == nullptr) return;
        WINDOW_DIALOG_CONTEXT dialog;
        dialog.display = display_.get();
        dialog.mainWindow = v->GetHandle();
        dialog.showMessage = [this](const CStringUTF8& text, uint32_t type) {
            return ShowMessage(text, type);
        };
        const plat::WindowId window = v->GetHandle();
        dialog.resizeWindow = [window](int32_t width, int32_t height) {
            ResizeMainWindow(FindDirect3DClass(), window, width, height);
        };
        CWindowModeDLG(std::move(dialog)).DoModal(window);
    };
    c.topPage = [] { return GetConfigInt("/Config/TopPage", 0); };
    return c;
}

int CVelmorApp::InitInstance() {
    try {
        CStringUTF8 mutexName =
            xml[4] ? xml[4]->GetString("/MUTEX_NAME", "__X_M_P_P_E_Y_T__") : "__X_M_P_P_E_Y_T__";
        if (CheckSingleInstance(mutexName) == 0) return 0;
        heldInstance_ = true;
        DisableScreenSaver();
        // The platform's clock already has millisecond resolution: nothing
        // to raise, so nothing to restore.
        timerFlag = 1;

        try {
            tasks = std::make_unique<CAppTask>();
        } catch (const std::bad_alloc&) {
            throw CExecException("Failed to create the App Task Object");
        }

        if (!plat::IsWindowingStarted() && !plat::WindowingStartup())
            throw CExecException("Failed to create the View Object");
        CVelmorView* view = CVelmorView::GetInstance();
        view_ = view;
        auto [width, height] = GetScreenWindowSize();
        view->Create(title, width, height);

        // The display-mode handler comes right after the view in the hook
        // list. The drawing device is looked up at each call: it is made
        // after the handler.
        DISPLAY_CONTEXT display = MakeDisplayContext(
            nullptr, view->GetHandle(),
            [] {
                if (CVelmorView* v = GetApp().View()) v->ClosePopupMenu();
            },
            [] {
                if (IKeyboard* k = GetViewObject()->keyboard) k->Disable();
            });
        const plat::WindowId mainWindow = view->GetHandle();
        display.toggleFullScreen = [mainWindow](bool showWindow) {
            return MakeDisplayContext(FindDirect3DClass(), mainWindow, nullptr, nullptr)
                .toggleFullScreen(showWindow);
        };
        display.isRealFullScreen = [] {
            CDirect3DClass* device = FindDirect3DClass();
            return device != nullptr && device->IsRealFullScreen() != 0;
        };
        display.redraw = [] { RedrawFrame(FindDirect3DClass()); };
        try {
            display_ = std::make_unique<CDisplay>(std::move(display));
        } catch (const std::bad_alloc&) {
            throw CExecException("Failed to create the Display Object");
        }
        view->HookList().Add(display_.get());
        view->SetDisplayModeQuery([this] { return display_->GetMode(); });

        MENU_EVENT_CONTEXT ctx;
        ctx.getMenu = [] {
            CVelmorView* v = GetApp().View();
            return v != nullptr ? v->GetMenu() : plat::MenuId(0);
        };
        ctx.requestWord = [] {
            CVelmorDoc* doc = CVelmorDoc::Peek();
            return doc != nullptr ? doc->RequestWord() : nullptr;
        };
        ctx.systemFlags = [] {
            CVelmorDoc* doc = CVelmorDoc::Peek();
            return doc != nullptr ? doc->variables.SystemFlags() : 0u;
        };
        ctx.closePopupMenu = [] {
            if (CVelmorView* v = GetApp().View()) v->ClosePopupMenu();
        };
        ctx.lockStatus = [] {
            uint32_t* lock = CScreenManager::GetInstance()->GetLockStatus();
            return lock != nullptr ? *lock : 0u;
        };
        ctx.displayMode = [this] { return display_->GetMode(); };
        ctx.minimize = [this] { display_->Minimize(); };
        ctx.enterFullScreen = [this] { display_->Maximize(); };
        ctx.restoreWindow = [this] { display_->Restore(true); };
        ctx.showVersionDialog = [] {
            if (CVelmorView* v = GetApp().View()) CVersion().DoModal(v->GetHandle());
        };
        ctx.enableKeyboard = [] {
            if (IKeyboard* k = GetViewObject()->keyboard) k->Enable();
        };
        ctx.openManual = [] { plat::OpenUrl(CVelmorView::GetManualPath().Str()); };
        ctx.closeItemNormal = [] {
            CVelmorView* v = GetApp().View();
            if (v == nullptr) return true;
            plat::MenuId sys = plat::GetSystemMenu(v->GetHandle(), false);
            return sys == 0 || (plat::GetMenuState(sys, plat::SC_CLOSE, plat::MF_BYCOMMAND) &
                                (plat::MF_GRAYED | plat::MF_DISABLED)) == 0;
        };
        ctx.windowStatus = [] {
            CVelmorView* v = GetApp().View();
            return v != nullptr ? v->GetStatus() : nullptr;
        };
        ctx.popupVisible = [] { return PopupMenuVisible(); };
        ctx.cursorY = [] {
            CVelmorView* v = GetApp().View();
            plat::Point pt;
            if (v == nullptr || !plat::GetScreenCursorPos(pt) ||
                !plat::ScreenToClient(v->GetHandle(), pt))
                return 0;
            return pt.y;
        };
        ctx.pictureTop = [] { return DrawnPicture().top; };
        try {
            menuEvent_ = std::make_unique<CVelmorMenuEvent>(std::move(ctx));
        } catch (const std::bad_alloc&) {
            throw CExecException("Failed to create the Menu Event");
        }
        view->HookList().Add(menuEvent_.get());

        CDirect3DClass* device = GetDirect3DClass();
        device->SetMainWindow(view->GetHandle());
        device->Create();
        // A paint draws the frame again and shows it, with the menu strip and
        // any dialog over it (they change without a new frame).
        view->SetFrameRedraw([device] { RedrawFrame(device); });
        // A modal dialog runs its own message loop: each pass shows what the
        // menu strip drew anew (the dialog itself is drawn by the strip).
        plat::SetDialogPassHook([device](plat::WindowId) { device->PresentToWindow(false); });
        tasks->SetFrameTarget(device);

        InitInput();

        CVelmorDoc* doc = CVelmorDoc::GetInstance();
        doc->taskList = tasks.get();
        doc->mainWindow = view;
        doc->screenContext = ScreenContext();
        doc->Create();
        device->SetStackLayer(doc->stackLayer.get());
        display_->Init(view->GetHandle());

        try {
            worker = std::make_unique<CAppTaskWorker>(*tasks);
            worker->Start();
        } catch (const std::system_error&) {
            throw CExecException("Failed to create the App Task Thread");
        }
        return 1;
    } catch (...) {
        ShowMessage(DescribeCurrentException(), 0);
        return 0;
    }
}

int CVelmorApp::Run() {
    try {
        CVelmorDoc* doc = CVelmorDoc::GetInstance();
        while (RunOnce() != 0 && doc->Frame() != 0) {
        }
        return 1;
    } catch (...) {
        ShowMessage(DescribeCurrentException(), 0);
        return 0;
    }
}

int CVelmorApp::PumpMessages() {
    CVelmorView* view = GetApp().View();
    if (view == nullptr || view->GetStatus() == nullptr) return CWinApp::PumpMessages();
    PumpMessagePass(view->GetHandle(), view->GetAccelerators());
    CDirect3DClass* device = FindDirect3DClass();
    if (device != nullptr && plat::IsWindowVisible(view->GetHandle())) {
        if (device->PresentToWindow(false) && firstFrameTime == 0) {
            firstFrameTime = plat::TimeGetTime() - startTime;
            if (firstFrameTime == 0) firstFrameTime = 1;
            std::fprintf(stderr, "start-up: first frame shown after %u ms\n", firstFrameTime);
        }
    }
    return (*view->GetStatus() & CVelmorView::kStatusDestroyed) != 0 ? 0 : 1;
}

int CVelmorApp::ExitInstance() {
    CVelmorView* view = GetApp().View();
    if (view != nullptr && view->GetHandle() != 0) view->Show(plat::SW_HIDE);
    if (worker) {
        worker->Stop();
        worker.reset();
    }
    if (CDirect3DClass* device = FindDirect3DClass()) device->SetStackLayer(nullptr);
    CVelmorDoc::DeleteInstance();
    DeleteInput();
    if (view != nullptr && menuEvent_) view->HookList().Remove(menuEvent_.get());
    menuEvent_.reset();
    if (view != nullptr) view->SetDisplayModeQuery(nullptr);  // it asks display_
    if (view != nullptr && display_) view->HookList().Remove(display_.get());
    display_.reset();
    if (view != nullptr) view->SetFrameRedraw(nullptr);
    plat::SetDialogPassHook(nullptr);
    CVelmorView::DeleteInstance();
    view_ = nullptr;
    if (tasks) tasks->SetFrameTarget(nullptr);
    DeleteDirect3DClass();
    tasks.reset();
    RestoreScreenSaver();
    ReleaseSingleInstance();
    return 1;
}

int VelmorMain(void* instance, const CStringUTF8& commandLine, int32_t showCommand) {
    CVelmorApp& app = GetApp();
    app.startTime = plat::TimeGetTime();
    SetSettingsHost(&app);
    SetMessageBoxRoute(&RouteMessageBox);
    SetMessagePumpHook([] { return GetApp().RunOnce() != 0; });
    // Message boxes of the start-up files go through the window layer's
    // boxes; a desktop that cannot be reached shows up at the view.
    plat::WindowingStartup();

    app.instance = instance;
    app.commandLine = commandLine;
    app.showCommand = showCommand;
    app.LoadStartupData();
    if (app.InitInstance() == 1) app.Run();
    app.ExitInstance();

    SetMessagePumpHook(nullptr);
    plat::WindowingShutdown();
    return 0;
}
