// The screen manager: serves the system requests that menu commands and keys
// leave in the request word (quit, back to title, the settings screens, the
// window settings) at safe points, runs the confirmations around them, and
// keeps the status word, the lock-status word and the menu nesting counter.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/folder_change.h"
#include "core/string.h"
#include "script/system_values.h"

#include "script/lib/cg_flag.h"
#include "script/lib/library_services.h"

class CArchiveManager;

class CAnimeList;
class ISelect;
struct USER_ANIME_LAYERS;

// The system screens the manager runs: settings, sound settings, save, load,
// backlog, the confirmation dialogs, and the message and choice windows it
// hides while they run. The game's screen subsystem implements it; without
// one the manager runs on its own (no screens, confirmations counted as made
// impossible, see ConfirmExit).
class ISystemScreens {
public:
    virtual ~ISystemScreens() = default;
    // Makes the long-lived screens once the document has its archives, as
    // the manager's CreateScreens runs; a screen that cannot be made throws
    // its CExecException message, which ends the start.
    virtual void CreateScreens() {}
    // Deletes them; the manager calls it before it goes.
    virtual void ReleaseScreens() {}
    // Runs the screen of a page (0 settings, 1 sound settings, 2 save, 3 load,
    // 4 backlog) modally and returns the next page it asks for.
    virtual int32_t RunScreen(int32_t page) = 0;
    // After the settings screen: the message window re-reads its settings.
    virtual void RefreshMessageWindow() = 0;
    // Hides the message window and the choice window when they are open and
    // tells which were hidden (bit 0 message window, bit 1 choices).
    virtual uint32_t HideWindows() = 0;
    virtual void ShowWindows(uint32_t hidden) = 0;
    // A confirmation dialog of a number at a depth: -1 when it cannot be
    // made, else 1 with the answer (0 yes) in `answer`. The switch of the
    // settings is the manager's.
    virtual int32_t RunConfirmation(uint32_t number, int32_t depth, int32_t* answer) = 0;
    // The extra modes that function 22 of the extended library runs; null
    // when they are not built.
    virtual IScriptExtraModes* ExtraModes() { return nullptr; }
    // The title screen in a start mode (0 main menu, 1 extra menu), modal;
    // its result in `result`. False when there is no title screen.
    virtual bool RunTitle(int32_t startMode, SCRIPT_VALUE& result) {
        (void)startMode;
        (void)result;
        return false;
    }
    // The main thread is about to wait for a while (a movie plays): the
    // title screen may load its pictures in the background meanwhile, unless
    // they are loaded already.
    virtual void PrepareTitle() {}
    // The saves and loads other screens ask for without opening the save or
    // load screen (through the save and load screens' slots): false when
    // there are no screens or the save failed. The loads do not return when
    // they load (document code 3); they return when there is nothing to load.
    virtual bool AutoSave() { return false; }
    virtual bool QuickSave() { return false; }
    virtual void QuickLoad() {}
    virtual void LoadRecordedSlot() {}
    // At start, before the start script reads them: a damaged system flag
    // file of either save set is put aside and made anew with the saves that
    // load listed again; one that cannot be read is left as it is (either
    // told once). `copies`: those the start kept with no journal naming them,
    // whose saves are listed again and told.
    virtual void RepairSystemFlagFiles(const std::vector<KEPT_COPY>& copies) { (void)copies; }
    // The choice window run modally over the current choice group; false
    // (nothing run) when there is none. Its result is the picked value + 1.
    virtual bool RunChoice(SCRIPT_VALUE& result) {
        (void)result;
        return false;
    }
    // The program ends where nothing unwinds (its display went away): a
    // settings page still open keeps what it shows in the settings, as its
    // end from outside does.
    virtual void KeepOpenSettings() {}
};

// The screen manager's message window as the manager and the script
// libraries drive it. The message-window subsystem makes it.
class IScreenMessageWindow : public IScriptMessageWindow {
public:
    // Loads the window's parts; false when they cannot be made.
    virtual bool LoadParts() = 0;
    // Non-zero while the window is shown.
    virtual int32_t GetState() = 0;
    // A load replaces the game: the page shown and its name plate go, and the
    // next page opens on a clear text part and is revealed from its start.
    virtual void ForgetPage() = 0;
};

// The system language table the manager holds: the engine's own texts in
// the player's language, for the extended library and the frame.
class ISystemLanguage : public IScriptLanguageText {};

// What the manager makes through the message-window subsystem when it
// creates its screens. The subsystem hands one over at start-up (it outlives
// every manager); without one the manager makes none of these.
class IScreenFactory {
public:
    virtual ~IScreenFactory() = default;
    // The system language table, holding no table yet; null when it cannot
    // be made.
    virtual std::unique_ptr<ISystemLanguage> CreateSystemLanguage() = 0;
    // The system screens (they outlive every manager); null for none.
    virtual ISystemScreens* SystemScreens() { return nullptr; }
    // The message window, parts not loaded yet; null for none.
    virtual std::unique_ptr<IScreenMessageWindow> CreateMessageWindow() { return nullptr; }
};

// What the manager asks of the game document: the request word and system
// values of the running game. The document implements it. Each answer has a
// default for a manager without a document (the operation does nothing).
class IScreenManagerDocument {
public:
    virtual ~IScreenManagerDocument() = default;
    virtual uint32_t* RequestWord() { return nullptr; }  // the system-request word
    // System value 55 of the variable store; HasSystemValues is false while
    // the store has none.
    virtual bool HasSystemValues() { return false; }
    virtual uint32_t GetSystemFlags() { return 0; }
    virtual void SetSystemFlags(uint32_t) {}
    virtual void SetSystemValue(uint32_t /*index*/, int32_t /*value*/) {}
    // Before the game ends or returns to the title: the read-text record is
    // written and the persistent flags merged and written back.
    virtual void SavePersistentState() {}
    // Opens and loads a script of the script archive as the current one.
    virtual void LoadScript(const char* /*name*/) {}
    // The data archive, which the gallery flag table is read from.
    virtual CArchiveManager* DataArchive() { return nullptr; }
};

// What the manager asks of the main window, the drawing and the dialogs. The
// application implements it. Each answer has a default for a manager without
// a window (the operation does nothing).
class IScreenManagerWindow {
public:
    virtual ~IScreenManagerWindow() = default;
    virtual uint32_t* WindowStatus() { return nullptr; }  // the main window's status word
    // The full-screen menu window.
    virtual void ClosePopupMenu() {}
    virtual bool PopupVisible() { return false; }
    virtual void ShowPopupMenu() {}
    // The window menu's close command greyed (false) or enabled again, and
    // the menu strip redrawn.
    virtual void EnableCloseCommand(bool /*enabled*/) {}
    virtual void DrawMenuBar() {}
    virtual void ResetWheel() {}  // the mouse wheel count to 0
    virtual int ShowMessage(const CStringUTF8& /*text*/, uint32_t /*type*/) { return 0; }
    // Copies the current screen into the document's Stack Layer.
    virtual void CaptureScreen() {}
    // The captured screen is no longer wanted: the Stack Layer's pixels are
    // cleared and their memory given back until the next capture.
    virtual void ReleaseCapturedScreen() {}
    // Draws and presents the frame under the RenderLock when the device is
    // ready.
    virtual void RedrawAndPresent() {}
    // The window-settings dialog, modal.
    virtual void RunWindowSettings() {}
    // "/Config/TopPage".
    virtual int32_t TopPage() { return 0; }
};

// The movie-volume holder: `active` is 1 while the movie sound follows the
// music setting (the movie library sets {1, 0} when a movie starts).
struct MOVIE_VOLUME {
    int32_t active = 0;
    int32_t value = 0;
};

class CScreenManager {
public:
    // System-request bits of the application-event word; the lock-status
    // word uses the same values.
    enum : uint32_t {
        kRequestQuit = 0x01,
        kRequestSettings = 0x02,
        kRequestTitle = 0x04,
        kRequestWindowSettings = 0x08,
        kRequestSoundSettings = 0x10,
    };
    // Window-status bits read by the dispatcher.
    enum : uint32_t {
        kWindowActive = 0x1,
        kWindowDestroyed = 0x2,
        kWindowOpenPopup = 0x4,
        kWindowClosePopup = 0x8,
    };
    // Status-word bits.
    enum : uint32_t {
        kStatusCaptureWanted = 0x1,
        kStatusCaptured = 0x2,
        kStatusLoaded = 0x4,
    };

    // The manager, made on first use ("Failed to create the Document Object").
    static CScreenManager* GetInstance();
    static void DeleteInstance();

    // The document and the window the manager works on; null for either
    // runs without it.
    void SetDocument(IScreenManagerDocument* document);
    void SetWindow(IScreenManagerWindow* window);
    // The system screens; null runs without them.
    void SetScreens(ISystemScreens* screens) { screens_ = screens; }
    ISystemScreens* GetScreens() const { return screens_; }

    // The maker of the message-window subsystem's objects, for every
    // manager made from now on; null for none.
    static void SetScreenFactory(IScreenFactory* factory);

    // Makes the status and lock-status words ("Status Object Create Failed",
    // "Lock Status Object Create Failed") and, with a screen factory, the
    // system language table ("Sytem Language Object Create Failed"), the
    // message window with its parts ("Message Frame Object Create Failed")
    // and the system screens, unless SetScreens gave them, which then make
    // their screens. Without screens a note is written once.
    void CreateScreens();
    void ReleaseScreens();

    void ClearRequest(uint32_t bits);
    // Any of the bits set in the lock-status word (false without one).
    bool TestRequestMask(uint32_t bits) const;
    // Serves the pending requests; called by the frame step and every modal loop.
    void DispatchSystemRequests();
    // The dispatcher's last step alone: opens or closes the full-screen menu
    // window as the window-status word asks. True when it did one.
    bool ServeFullScreenMenu();

    // The system dialogs. A yes to the exit throws document code 0, a yes to
    // the return to the title document code 4.
    void ConfirmExit();
    void ConfirmReturnToTitle(int32_t target, int32_t reload);
    void RunSettings(int32_t page);
    void OpenSettingsAtTopPage();
    // The save (page 2) and load (page 3) screens and the screens they name,
    // until one leaves to the game.
    void RunSaveLoad(int32_t page);
    // The saves and loads of the story screen and the title (see
    // ISystemScreens); nothing without screens.
    bool QuickSave();
    void QuickLoad();
    void LoadRecordedSlot();
    void RunWindowSettings();
    // Adds delta to the nesting counter; system value 55 bit 3 follows its
    // sign (set while it is 0 or more).
    void SetMenuEnabled(int32_t delta);
    // When a capture is wanted and none was taken yet: capture and remember.
    void CaptureScreenOnce();
    void ClearCaptured();
    // ClearCaptured, and a capture taken is let go (ReleaseCapturedScreen):
    // for a capture taken for one save that nothing reads after it (a
    // screen still open over it could save from it again).
    void ReleaseCapture();

    // The screens running now (inside their modal run), each once, in the
    // order they entered. Removing a screen that is not listed changes
    // nothing.
    void AddActiveScreen(ISelect* screen);
    void RemoveActiveScreen(ISelect* screen);
    const std::vector<ISelect*>& GetActiveScreens() const { return activeScreens_; }
    // The system language table; null without a screen factory.
    ISystemLanguage* GetLanguage() { return language_.get(); }
    // The message window; null without one.
    IScreenMessageWindow* GetMessageWindow() { return messageWindow_.get(); }

    uint32_t* GetStatus() { return status_.get(); }
    uint32_t* GetLockStatus() { return lockStatus_.get(); }
    // Null before CreateScreens.
    MOVIE_VOLUME* GetMovieVolume() { return movieVolume_.get(); }
    // The gallery flag table read from "cgflag.json" at CreateScreens
    // ("Failed to create CGFlag object."); null before.
    CCGFlagTable* GetCGFlags() { return cgFlags_.get(); }
    // The character object: the two user-animation layers the scene fades
    // and band wipes work on. Null before CreateScreens.
    USER_ANIME_LAYERS* GetCharacter() { return character_.get(); }
    // The data-driven animation list. Null before CreateScreens.
    CAnimeList* GetAnimeList() { return animeList_.get(); }
    // The item view's word. Null before CreateScreens.
    uint32_t* GetItemView() { return itemView_.get(); }
    int32_t GetMenuCounter() const { return menuCounter_; }

    ~CScreenManager();

private:
    CScreenManager();
    uint32_t* Requests() const;
    void Lock(uint32_t bits);
    void Unlock(uint32_t bits);
    bool SystemValues() const;
    uint32_t Flags() const;
    void SetFlags(uint32_t flags);
    void ClosePopup();
    void EnableClose(bool enabled);
    void ResetWheel();
    void Redraw();
    // Runs the confirmation of a number; true for yes. With the dialog
    // switched off the answer is yes without asking; when it cannot be made
    // the failure text is shown and the answer is yes.
    bool Confirm(uint32_t number, const CStringUTF8& failureText);
    // The page loop of the settings screens; returns the page that ended it.
    int32_t RunPages(int32_t page, bool saveLoadOnly);

    int32_t menuCounter_ = 0;
    std::unique_ptr<uint32_t> lockStatus_;
    std::unique_ptr<uint32_t> status_;
    std::unique_ptr<MOVIE_VOLUME> movieVolume_;
    std::unique_ptr<CCGFlagTable> cgFlags_;
    std::unique_ptr<uint32_t> itemView_;
    std::unique_ptr<USER_ANIME_LAYERS> character_;
    std::unique_ptr<CAnimeList> animeList_;
    ISystemScreens* screens_ = nullptr;
    // The screens whose long-lived screens CreateScreens made; they are
    // deleted when the manager goes.
    ISystemScreens* created_ = nullptr;
    std::vector<ISelect*> activeScreens_;
    std::unique_ptr<ISystemLanguage> language_;
    std::unique_ptr<IScreenMessageWindow> messageWindow_;
    bool notedNoScreens_ = false;
    IScreenManagerDocument* doc_;
    IScreenManagerWindow* window_;
};
