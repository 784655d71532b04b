// The application object: the start-up files, the single-instance lock, the
// task list and its worker, and the main loop of message pump and frame step.
#pragma once
#include <cstdint>
#include <memory>

#include "core/config.h"
#include "core/string.h"
#include "app/app_links.h"
#include "core/task.h"
#include "platform/instance_lock.h"

class CXMLDocument;
class CApiMouse;
class CApiKeyboard;
class CVelmorMenuEvent;
class CVelmorView;
class CDisplay;
class CFramePresenter;

class CWinApp {
public:
    CWinApp() = default;
    virtual ~CWinApp() = default;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // One pass of the pump; 0 once the window is gone. No yield follows:
    // the main loop runs one script instruction a pass and every script
    // wait blocks or yields inside its own instruction, so a yield here
    // would only hand a busy core's whole time slice to another program
    // between two instructions (hundreds of them before the first frame).
    virtual int RunOnce();
    // The application's message box; returns the answer.
    virtual int ShowMessage(const CStringUTF8& text, uint32_t type);
    virtual CStringUTF8 GetSaveFolderPath() { return saveFolder; }
    virtual CStringUTF8 GetAltSaveFolder() { return altSaveFolder; }
    virtual int InitInstance() = 0;
    virtual int Run() = 0;
    virtual int ExitInstance() = 0;
    // 1 when this process now holds the instance name, 0 when another does.
    virtual int CheckSingleInstance(const CStringUTF8& name);
    // The single-instance lock under "/MUTEX_NAME" of SystemInfo.xml, tried
    // once (at the start-up data step, before config.xml is read): whether
    // this process holds it.
    bool TakeSingleInstance();
    virtual void ReleaseSingleInstance();
    virtual void DisableScreenSaver();
    virtual void RestoreScreenSaver();
    virtual int PumpMessages();
    // SystemInfo.xml, the save folders, config.xml, FileInfo.xml and the
    // command line; each failure is reported and start-up goes on. The
    // reading needs no display and the reports are shown by the window
    // layer: ReadStartupData reads and shows nothing; ReportStartupData
    // then tells each failure in the same order. A config.xml that was read
    // but is damaged is kept beside it and the defaults are written; one
    // that could not be read is left as it is, and so is a damaged one that
    // could not be kept: the run uses the defaults and writes nothing over
    // it (configLeftAlone).
    virtual int LoadStartupData();
    int ReadStartupData();
    void ReportStartupData();
    // Tells what became of config.xml (configRead) and settles it.
    void ReportConfig();
    virtual void LoadArchiveHashes();

    // Entry data.
    // What ReadStartupData could not load, for ReportStartupData.
    bool systemInfoUnread = false;
    bool fileInfoUnread = false;
    // What became of config.xml: read, not there, there but not readable
    // (configError holds the platform's error) or read but damaged.
    enum CONFIG_READ { kConfigRead, kConfigMissing, kConfigUnread, kConfigDamaged };
    CONFIG_READ configRead = kConfigRead;
    uint32_t configError = 0;
    // config.xml is to be left as it is: what it holds may be the player's
    // settings, so the settings writer writes nothing over it.
    bool configLeftAlone = false;

    void* instance = nullptr;
    CStringUTF8 commandLine;
    int32_t showCommand = 0;

    CStringUTF8 title;
    CStringUTF8 executableFolder;
    CStringUTF8 saveFolder;
    CStringUTF8 altSaveFolder;
    uint32_t timerFlag = 1;
    uint32_t timerPeriod = 0;
    uint32_t screenSaverState = 0;
    // In order: unused, config.xml, second settings document, FileInfo.xml,
    // SystemInfo.xml.
    std::unique_ptr<CXMLDocument> xml[5];
    int32_t dataVersion = 0;
    CStringUTF8 archiveHashes[7][5];
    uint32_t rotate = 0;
    std::unique_ptr<CAppTask> tasks;
    std::unique_ptr<CAppTaskWorker> worker;

protected:
    // What the start's recovery kept in each save folder, the normal one's
    // first.
    std::vector<KEPT_COPY> keptCopies_[2];
    plat::InstanceLock instanceLock_;
    bool instanceTried_ = false;
    bool heldInstance_ = false;
};

class CVelmorApp : public CWinApp, public ISettingsHost {
public:
    CVelmorApp();
    // Writes config.xml back when it was made.
    ~CVelmorApp() override;

    int ShowMessage(const CStringUTF8& text, uint32_t type) override;
    CStringUTF8 GetSaveFolderPath() override;
    int InitInstance() override;
    int Run() override;
    int ExitInstance() override;
    int PumpMessages() override;

    // ISettingsHost
    CXMLDocument* GetSettingsDocument(int selector) override;
    CXMLDocument* GetGameFileDocument() override;
    CStringUTF8 GetSaveFolder() override { return GetSaveFolderPath(); }
    bool IsRotated() override { return rotate != 0; }
    std::vector<KEPT_COPY> CopiesKeptAtStart() override;
    // Writes config.xml (the instance that ran only, and never over a file
    // left alone at the start); a write that fails is told in a message box,
    // once until a write succeeds again. False when nothing was written.
    bool SaveConfigFile() override;

    // The program's end: writes config.xml as above, once.
    bool SaveConfigFileAtEnd();
    // What a confirmed quit writes besides the settings (the read-text
    // record, the flags kept across starts), for an end the player did not
    // confirm in the game: a SIGTERM (a logout, a shutdown) or the display
    // gone. Only while the game runs and once its scripts have shown the
    // main window: before that the start script may still be reading them
    // back, and writing them would lose what was kept.
    void SaveQuitState();
    // At an end where nothing unwinds (the display gone): the settings of a
    // settings page still open, into the settings document.
    void KeepOpenSettings();
    // This run found another one holding the single-instance lock (a
    // second start, which quits at once).
    bool IsSecondInstance() const { return !heldInstance_ && instanceLock_.HeldElsewhere(); }

    // The main window and its display-mode handler while they exist.
    CVelmorView* View() { return view_; }
    CDisplay* Display() { return display_.get(); }
    // What shows the device's frames in the main window, once the device is made.
    CFramePresenter* Presenter() { return framePresenter_.get(); }
    // What the application hands to the parts below it.
    CAppLinks& Links() { return links_; }

    // Milliseconds from the start of the entry function to the first frame
    // shown in the window; 0 until then.
    uint32_t startTime = 0;
    uint32_t firstFrameTime = 0;

private:
    // The start step in order; each makes one part and hands it its links.
    void CreateTaskList();
    void CreateView();
    void CreateDisplay();
    void CreateMenuEvent();
    void CreateDevice();
    void InitInput();
    void CreateDocument();
    void StartWorker();
    void DeleteInput();

    CAppLinks links_{*this};
    CVelmorView* view_ = nullptr;
    std::unique_ptr<CDisplay> display_;
    std::unique_ptr<CFramePresenter> framePresenter_;
    std::unique_ptr<CVelmorMenuEvent> menuEvent_;
    CApiMouse* mouse_ = nullptr;
    CApiKeyboard* keyboard_ = nullptr;
    bool saved_ = false;
    bool configWriteTold_ = false;
    bool configEndTold_ = false;
    // From the end of a successful start step to the stop step.
    bool running_ = false;
};

// The one application object.
CVelmorApp& GetApp();

// The entry function: start-up data, start step, run step, stop step.
// Returns the process's exit code (0).
int VelmorMain(void* instance, const CStringUTF8& commandLine, int32_t showCommand);
