#include "app/app.h"

#include <cstdio>
#include <exception>
#include <new>

#include "app/display.h"
#include "app/document.h"
#include "app/frame_presenter.h"
#include "app/input.h"
#include "app/menu_event.h"
#include "app/message_pump.h"
#include "app/screen_manager.h"
#include "app/view.h"
#include "app/view_object.h"
#include "core/broken_file_text.h"
#include "core/config.h"
#include "core/file.h"
#include "core/folder_change.h"
#include "core/startup_clock.h"
#include "core/xml.h"
#include "render/direct3d.h"
#include "platform/dialog.h"
#include "platform/file.h"
#include "platform/sync.h"
#include "platform/system.h"
#include "platform/window.h"
#include "resources/string_table.h"
#include "script/lib/save_path.h"

namespace {

CVelmorApp* g_app = nullptr;

const char* const kArchiveKinds[7] = {"Script", "Layer",  "Data", "Movie",
                                      "Music",  "Effect", "Voice"};

// The text of any error that leaves a step: the engine's own messages, the
// standard library's and anything else.
CStringUTF8 DescribeCurrentException() {
    try {
        throw;
    } catch (const CStringUTF8& message) {  // CExecException, CString
        return message;
    } catch (const std::bad_alloc&) {
        return CStringUTF8("メモリが足りません");
    } catch (const std::exception& e) {
        return CStringUTF8(e.what());
    } catch (tagDOCUMENT_CODE code) {
        return MakeFormattedString("予期しないドキュメントコード %u", static_cast<uint32_t>(code));
    } catch (...) {
        return CStringUTF8("不明なエラーです");
    }
}

// The settings file's name in the save folder (string-table entry 115).
CStringUTF8 ConfigName() {
    CStringUTF8 name;
    name.LoadString(115);
    return name;
}

// The display went away: the window system cannot go on, and the platform
// ends the process once this returns. What a quit writes is written first.
// Called from inside the window system, which no error may cross.
void WriteAtLostDisplay() {
    if (g_app == nullptr) return;
    for (void (*step)(CVelmorApp&) : {+[](CVelmorApp& app) { app.KeepOpenSettings(); },
                                      +[](CVelmorApp& app) { app.SaveQuitState(); },
                                      +[](CVelmorApp& app) { app.SaveConfigFileAtEnd(); }}) {
        try {
            step(*g_app);
        } catch (...) {
            std::fprintf(stderr, "end: %s\n", DescribeCurrentException().c_str());
        }
    }
}

}  // namespace

// ---- config.xml ---------------------------------------------------------------------------

// The settings are now the defaults, and so is the language they name: each
// message is in that language.
void CWinApp::ReportConfig() {
    const CStringUTF8 path = saveFolder + ConfigName();
    const CStringUTF8 shown = ShownPath(saveFolder, path);
    const int32_t language = GetConfigLanguage();
    switch (configRead) {
        case kConfigRead:
            return;
        case kConfigMissing:
            // A first start, or the file was lost: the save folder the new
            // one is written into, then the error itself.
            ShowMessage(
                MakeFormattedString(BrokenFileFormat(BrokenFile::kSettingsMissing, language),
                                    saveFolder.c_str()),
                0);
            ShowMessage("config.xml load error.", 0);
            break;
        case kConfigUnread: {
            // What it holds may be whole (a folder in its place, a file the
            // program may not open): it stays as it is.
            plat::SetLastError(configError);
            const CStringUTF8 why =
                MakeFormattedString(BrokenFileFormat(BrokenFile::kFileNotRead, language),
                                    shown.c_str(), LastFileErrorText(language).c_str());
            configLeftAlone = true;
            ShowMessage(MakeFormattedString(BrokenFileFormat(BrokenFile::kSettingsUnread, language),
                                            why.c_str()),
                        0);
            break;
        }
        case kConfigDamaged: {
            // Kept beside it, under a name no other file has, before the
            // defaults written at the end replace it.
            const CStringUTF8 kept = KeepDamagedFile(path);
            if (kept.IsEmpty()) {
                const CStringUTF8 reason = LastFileErrorText(language);
                configLeftAlone = true;
                ShowMessage(
                    MakeFormattedString(BrokenFileFormat(BrokenFile::kSettingsNotKept, language),
                                        shown.c_str(), reason.c_str()),
                    0);
            } else {
                ShowMessage(
                    MakeFormattedString(BrokenFileFormat(BrokenFile::kSettingsReset, language),
                                        ShownPath(saveFolder, kept).c_str()),
                    0);
            }
            break;
        }
    }
    // The document then holds every setting, not only the ones changed
    // during the run, for the file written at the end.
    WriteDefaultConfig();
}

// ---- CWinApp ----------------------------------------------------------------------

int CWinApp::RunOnce() {
    return PumpMessages() == 0 ? 0 : 1;
}

int CWinApp::ShowMessage(const CStringUTF8& text, uint32_t type) {
    return plat::MessageBox(title.Str(), text.Str(), type);
}

int CWinApp::CheckSingleInstance(const CStringUTF8& name) {
    return instanceLock_.Acquire(name.Str()) ? 1 : 0;
}

bool CWinApp::TakeSingleInstance() {
    if (!instanceTried_) {
        instanceTried_ = true;
        const CStringUTF8 name = xml[4] ? xml[4]->GetString("/MUTEX_NAME", "__X_M_P_P_E_Y_T__")
                                        : CStringUTF8("__X_M_P_P_E_Y_T__");
        heldInstance_ = CheckSingleInstance(name) != 0;
    }
    return heldInstance_;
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
    ReadStartupData();
    ReportStartupData();
    return 1;
}

int CWinApp::ReadStartupData() {
    executableFolder = plat::ExecutableFolder();

    xml[4] = std::make_unique<CXMLDocument>(executableFolder + "SystemInfo.xml");
    systemInfoUnread = xml[4]->Load() == 0;
    title = xml[4]->GetString("/GameTitle", "ostrel_system");

    CStringUTF8 current = plat::CurrentFolder();
    saveFolder = current + "Save/";
    altSaveFolder = current + "Save_b/";

    xml[1] = std::make_unique<CXMLDocument>(saveFolder + ConfigName());
    // The single-instance lock is taken before config.xml is touched: of two
    // copies started at the same moment only the one that runs reads it,
    // keeps a damaged one aside, tells of it and writes it at the end; the
    // other ends at once (InitInstance) and leaves it alone.
    std::string configBytes;
    if (!TakeSingleInstance()) {
        configRead = kConfigRead;
    } else if (!ReadWholeFile(xml[1]->GetPath(), configBytes)) {
        configError = plat::LastError();
        configRead =
            configError == plat::kErrorFileNotFound || configError == plat::kErrorPathNotFound
                ? kConfigMissing
                : kConfigUnread;
    } else {
        configRead = xml[1]->LoadFromBytes(configBytes) != 0 ? kConfigRead : kConfigDamaged;
    }

    xml[3] = std::make_unique<CXMLDocument>(executableFolder + "FileInfo.xml");
    fileInfoUnread = xml[3]->Load() == 0;

    LoadArchiveHashes();
    rotate = commandLine == "rotate" ? 1 : 0;
    return 1;
}

void CWinApp::ReportStartupData() {
    if (systemInfoUnread) {
        const CStringUTF8 systemInfo = executableFolder + "SystemInfo.xml";
        ShowMessage(MakeFormattedString("Load Error:\n%s", systemInfo.c_str()), 0);
    }
    ReportConfig();
    if (fileInfoUnread) {
        const CStringUTF8 fileInfo = executableFolder + "FileInfo.xml";
        ShowMessage(MakeFormattedString("Load Error:\n%s", fileInfo.c_str()), 0);
    }
    systemInfoUnread = fileInfoUnread = false;
    configRead = kConfigRead;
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
    SaveConfigFileAtEnd();
    links_.DisconnectServices();
    if (g_app == this) g_app = nullptr;
}

CVelmorApp& GetApp() {
    return *g_app;
}

bool CVelmorApp::SaveConfigFile() {
    // Only the instance that ran writes the settings back: a second start
    // that quits at once must not overwrite what the running one will save.
    // Nor over a config.xml left as it was found: what it holds may be the
    // player's settings.
    if (!xml[1] || !heldInstance_ || configLeftAlone) return false;
    if (xml[1]->Save()) {
        // A later failure (a disk freed and filled again) is told again.
        configWriteTold_ = false;
        configEndTold_ = false;
        return true;
    }
    // Told once until a write succeeds, so that the player knows the
    // settings were not kept, and why; the settings stay in effect, and each
    // later write (a settings page left, the end) tries again, which a
    // failure before the end says. The end's own failure is the last try:
    // it says that the settings are not kept, also after a page's failure
    // said they would be tried again.
    const bool toldAlready = saved_ ? configEndTold_ : configWriteTold_;
    if (!toldAlready) {
        configWriteTold_ = true;
        configEndTold_ = saved_;
        const int32_t language = GetConfigLanguage();
        const CStringUTF8 reason = LastFileErrorText(language);
        const BrokenFile told =
            saved_ ? BrokenFile::kSettingsNotWritten : BrokenFile::kSettingsTriedAgain;
        ShowMessage(
            MakeFormattedString(BrokenFileFormat(told, language),
                                ShownPath(saveFolder, xml[1]->GetPath()).c_str(), reason.c_str()),
            0);
    }
    return false;
}

bool CVelmorApp::SaveConfigFileAtEnd() {
    if (saved_) return false;
    saved_ = true;
    return SaveConfigFile();
}

void CVelmorApp::KeepOpenSettings() {
    if (!running_) return;
    if (ISystemScreens* screens = CScreenManager::GetInstance()->GetScreens())
        screens->KeepOpenSettings();
}

void CVelmorApp::SaveQuitState() {
    CVelmorDoc* doc = CVelmorDoc::Peek();
    if (!running_ || doc == nullptr || !doc->WindowShownByScript()) return;
    try {
        doc->SavePersistentStateUnseen();
    } catch (...) {
        // The end goes on; what could not be written has been told.
        std::fprintf(stderr, "end: %s\n", DescribeCurrentException().c_str());
    }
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

std::vector<KEPT_COPY> CVelmorApp::CopiesKeptAtStart() {
    return keptCopies_[GetSaveFolderPath() == saveFolder ? 0 : 1];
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
    // With the display gone the box is only written to the terminal.
    if (owner != 0 && plat::IsWindow(owner) && !plat::DisplayLost()) {
        plat::SetForegroundWindow(owner);
        plat::SetFocus(owner);
    }
    // Captioned with the game's title; before SystemInfo.xml has given one,
    // with the program's path.
    CStringUTF8 caption = title.IsEmpty() ? CStringUTF8(plat::ExecutablePath()) : title;
    return plat::MessageBox(caption.Str(), text.Str(), type);
}

int CVelmorApp::InitInstance() {
    try {
        if (!TakeSingleInstance()) {
            // No window and no box: a line on the terminal says why nothing
            // opened.
            if (instanceLock_.HeldElsewhere())
                std::fprintf(stderr, "start-up: \"%s\" is already running; this copy ends\n",
                             title.c_str());
            else
                std::fprintf(stderr, "start-up: the single-instance lock %s cannot be made (%s)\n",
                             instanceLock_.Path().c_str(), instanceLock_.Error().c_str());
            return 0;
        }
        // A save cut off by a crash or a power cut is made whole or undone
        // before anything reads the save folders.
        RecoverFolder(saveFolder, &keptCopies_[0]);
        RecoverFolder(altSaveFolder, &keptCopies_[1]);
        DisableScreenSaver();
        // The platform's clock already has millisecond resolution: nothing
        // to raise, so nothing to restore.
        timerFlag = 1;

        CreateTaskList();
        CreateView();
        CreateDisplay();
        CreateMenuEvent();
        CreateDevice();
        InitInput();
        CreateDocument();
        display_->Init(view_->GetHandle());
        StartWorker();
        running_ = true;
        return 1;
    } catch (...) {
        ShowMessage(DescribeCurrentException(), 0);
        return 0;
    }
}

void CVelmorApp::CreateTaskList() {
    try {
        tasks = std::make_unique<CAppTask>();
    } catch (const std::bad_alloc&) {
        throw CExecException("Failed to create the App Task Object");
    }
}

void CVelmorApp::CreateView() {
    if (!plat::IsWindowingStarted() && !plat::WindowingStartup())
        throw CExecException("Failed to create the View Object");
    view_ = CVelmorView::GetInstance();
    auto [width, height] = GetScreenWindowSize();
    view_->Create(title, width, height);
}

// The display-mode handler comes right after the view in the hook list.
void CVelmorApp::CreateDisplay() {
    try {
        display_ = std::make_unique<CDisplay>(links_.DisplayHost());
    } catch (const std::bad_alloc&) {
        throw CExecException("Failed to create the Display Object");
    }
    view_->HookList().Add(display_.get());
}

void CVelmorApp::CreateMenuEvent() {
    try {
        menuEvent_ = std::make_unique<CVelmorMenuEvent>(links_);
    } catch (const std::bad_alloc&) {
        throw CExecException("Failed to create the Menu Event");
    }
    view_->HookList().Add(menuEvent_.get());
}

void CVelmorApp::CreateDevice() {
    CDirect3DClass* device = GetDirect3DClass();
    device->SetMainWindow(view_->GetHandle());
    framePresenter_ = std::make_unique<CFramePresenter>(*device, view_->GetHandle());
    device->SetFullScreenWindow(framePresenter_.get());
    device->Create();
    // A paint draws the frame again and shows it, with the menu strip and
    // any dialog over it (they change without a new frame).
    view_->SetHost(&links_);
    // A modal dialog runs its own message loop: each pass shows what the
    // menu strip drew anew (the dialog itself is drawn by the strip).
    plat::SetDialogPassHook(
        [presenter = framePresenter_.get()](plat::WindowId) { presenter->Present(false); });
    // Message boxes are drawn inside the main window from now on.
    plat::SetMessageBoxWindow(view_->GetHandle());
    tasks->SetFrameTarget(device);
}

void CVelmorApp::InitInput() {
    CViewObject* viewObject = GetViewObject();
    if (viewObject->mouse == nullptr) {
        auto* mouse = new CApiMouse();
        mouse->Attach(instance, view_->GetHandle());
        mouse->SetRotation(rotate != 0, &links_);
        viewObject->mouse = mouse;
        mouse_ = mouse;
        view_->HookList().Add(mouse);
    }
    if (viewObject->keyboard == nullptr) {
        auto* keyboard = new CApiKeyboard();
        keyboard->Enable();
        viewObject->keyboard = keyboard;
        keyboard_ = keyboard;
        view_->HookList().Add(keyboard);
    }
}

void CVelmorApp::CreateDocument() {
    CVelmorDoc* doc = CVelmorDoc::GetInstance();
    doc->taskList = tasks.get();
    doc->mainWindow = view_;
    doc->screenWindow = &links_;
    GetViewObject()->SetSystemFlagsSource(doc);
    doc->Create();
    FindDirect3DClass()->SetStackLayer(doc->stackLayer.get());
}

void CVelmorApp::StartWorker() {
    try {
        worker = std::make_unique<CAppTaskWorker>(*tasks);
        worker->Start();
    } catch (const std::system_error&) {
        throw CExecException("Failed to create the App Task Thread");
    }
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

int CVelmorApp::Run() {
    try {
        CVelmorDoc* doc = CVelmorDoc::GetInstance();
        while (RunOnce() != 0 && doc->Frame() != 0) {
        }
        // A script that could not go on has shown its message already.
        return doc->FatalError() ? 0 : 1;
    } catch (...) {
        ShowMessage(DescribeCurrentException(), 0);
        return 0;
    }
}

int CVelmorApp::PumpMessages() {
    CVelmorView* view = GetApp().View();
    if (view == nullptr || view->GetStatus() == nullptr) return CWinApp::PumpMessages();
    PumpMessagePass(view->GetHandle(), view->GetAccelerators());
    if (framePresenter_ && plat::IsWindowVisible(view->GetHandle())) {
        if (framePresenter_->Present(false)) {
            const uint32_t now = plat::TimeGetTime();
            if (firstFrameTime == 0) {
                firstFrameTime = now - startTime;
                if (firstFrameTime == 0) firstFrameTime = 1;
                std::fprintf(stderr, "start-up: first frame shown after %u ms\n", firstFrameTime);
            }
            StartupClockFramePresented(now);
        }
    }
    return (*view->GetStatus() & CVelmorView::kStatusDestroyed) != 0 ? 0 : 1;
}

int CVelmorApp::ExitInstance() {
    running_ = false;
    CVelmorView* view = GetApp().View();
    if (view != nullptr && view->GetHandle() != 0) view->Show(plat::SW_HIDE);
    if (worker) {
        worker->Stop();
        worker.reset();
    }
    if (CDirect3DClass* device = FindDirect3DClass()) device->SetStackLayer(nullptr);
    GetViewObject()->SetSystemFlagsSource(nullptr);
    CVelmorDoc::DeleteInstance();
    DeleteInput();
    if (view != nullptr && menuEvent_) view->HookList().Remove(menuEvent_.get());
    menuEvent_.reset();
    if (view != nullptr) view->SetHost(nullptr);
    if (view != nullptr && display_) view->HookList().Remove(display_.get());
    display_.reset();
    plat::SetMessageBoxWindow(0);
    plat::SetDialogPassHook(nullptr);
    CVelmorView::DeleteInstance();
    view_ = nullptr;
    if (tasks) tasks->SetFrameTarget(nullptr);
    if (CDirect3DClass* device = FindDirect3DClass()) device->SetFullScreenWindow(nullptr);
    framePresenter_.reset();
    DeleteDirect3DClass();
    tasks.reset();
    RestoreScreenSaver();
    ReleaseSingleInstance();
    return 1;
}

int VelmorMain(void* instance, const CStringUTF8& commandLine, int32_t showCommand) {
    CVelmorApp& app = GetApp();
    app.startTime = plat::TimeGetTime();
    StartupClockStart(app.startTime);
    app.Links().ConnectServices();
    app.instance = instance;
    app.commandLine = commandLine;
    app.showCommand = showCommand;
    // The start-up files are read first: the drawing device's frame memory
    // is then prepared while the window system connects to the display.
    app.ReadStartupData();
    CDirect3DClass::PrepareFrameMemory();
    // Message boxes of the start-up files go through the window layer's
    // boxes; a desktop that cannot be reached shows up at the view.
    plat::SetDisplayLostHandler(WriteAtLostDisplay);
    plat::WindowingStartup();
    app.ReportStartupData();
    // A clean end gives 0; a start-up that failed or a fatal error gives 1.
    // A second instance that quits at once is no failure, nor is a SIGTERM
    // taken while a start-up box was up, which ends the program here.
    int exitCode = 0;
    if (plat::TermSignalTaken()) {
        // Ended before the game was made: nothing is written, config.xml
        // included, though this copy holds the single-instance lock.
        app.configLeftAlone = true;
    } else {
        if (app.InitInstance() == 1) {
            if (app.Run() == 0) exitCode = 1;
            // A SIGTERM ends the game as its quit does.
            if (plat::TermSignalTaken()) app.SaveQuitState();
        } else if (!app.IsSecondInstance()) {
            exitCode = 1;
        }
    }
    app.ExitInstance();
    // The settings are written while a message box can still be shown.
    app.SaveConfigFileAtEnd();

    plat::WindowingShutdown();
    plat::SetDisplayLostHandler(nullptr);
    return exitCode;
}
