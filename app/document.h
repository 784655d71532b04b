// The game document: everything a running game owns (the variable store and
// script state of its base, the archives, the work layers, the request word)
// and the frame step of the main loop.
#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "app/screen_manager.h"
#include "app/view_object.h"
#include "app/window.h"
#include "core/archive.h"
#include "core/effect_wait.h"
#include "media/movie_host.h"
#include "media/movie_player.h"
#include "render/dib.h"
#include "render/anime_manager.h"
#include "render/font_dib.h"
#include "render/sprite_anime.h"
#include "render/layer_file.h"
#include "render/sprite_layer.h"
#include "render/sprite_container.h"
#include "render/sprite_layer_map.h"
#include "script/document_code.h"
#include "script/lib/screen_services.h"
#include "script/lib/script_document.h"

class CDocument {
public:
    virtual ~CDocument() = default;
    virtual void Create() = 0;
    virtual int Frame() = 0;
};

class CVelmorDoc : public CDocument,
                   public CScriptDocument,
                   public IWaitDocument,
                   public IScriptScreen,
                   public IAnimeDocument,
                   public IScreenManagerDocument,
                   public ISystemFlagsSource,
                   public IMovieHost {
public:
    // The document, made on first use ("Failed to create the Document Object").
    static CVelmorDoc* GetInstance();
    // The document when it exists, else null.
    static CVelmorDoc* Peek();
    // Deletes the document (the stop step); its teardown runs.
    static void DeleteInstance();

    ~CVelmorDoc() override;

    // The creation step; failures throw CExecException with their message.
    void Create() override;
    // Serves the system requests, runs one instruction and acts on a thrown
    // document code. 1 go on, 0 stop.
    int Frame() override;

    void DispatchSystemRequests() override;
    bool PumpMessages() override;
    bool IsSceneSkip() const override;

    // What the script libraries ask of the application.
    IWaitDocument* WaitDocument() override { return this; }
    IWaitInput* ViewInput() override;
    int32_t TestInputCode(uint32_t code) override;
    void ForgetPresses() override;
    void SetExtraInputs(uint32_t value) override;
    void ShowMainWindow() override;
    // Script text: the five fonts, the first three picked by the language,
    // drawn into the layer of the numbered sprite.
    CFontDIB* TextFont(int32_t index) override { return Font(index); }
    int32_t FontSelector() const override { return language; }
    ILayer* TextLayer(int32_t number) override;

    // IWaitDocument
    bool HasRequestWord() override { return requestWord_ != nullptr; }
    uint32_t GetRequestWord() override { return requestWord_ ? *requestWord_ : 0; }
    void ServeRequests() override { DispatchSystemRequests(); }
    void ServeFullScreenMenu() override;
    bool IsSkipForbidden() override;

    // Enters a sprite layer under a number; a number already taken goes to
    // the new layer (the old one leaves every holder first) and the fact is
    // reported.
    void RegisterSpriteLayer(int32_t number, std::unique_ptr<CSpriteLayer> layer);
    CSpriteLayer* FindSpriteLayer(int32_t number) override;
    // The animation of a number, or null.
    CSpriteAnime* FindSpriteAnime(int32_t number);

    // What the sprite, screen, shake, font and mouse libraries ask of the
    // document.
    CSpriteLayerMap& SpriteLayers() override { return spriteLayers_; }
    CSpriteLayerFile* LayerFile() override { return layerArchive.get(); }
    CAppTask* TaskList() override { return taskList; }
    CFontDIB* Font(int32_t index) override;
    // The fade sprite; null while no drawing device exists (headless).
    CSpriteLayer* FadeSprite() override { return fadeSprite.get(); }
    IScriptAnime* AnimeManager() override { return scriptAnime_.get(); }
    IScriptMovie* MoviePlayer() override { return scriptMovie_.get(); }

    // IMovieHost: movies are shown in sprite layer 0 and notify the main
    // window; PumpMessages, ServeRequests and the system flags below serve
    // it too.
    CSprite* BaseLayer() override;
    plat::WindowId MainWindow() override;
    bool IsSkipHeld() override;

    // The screen manager's system language table; null without one.
    IScriptLanguageText* LanguageText() override;
    // The screen manager's message window; null without one.
    IScriptMessageWindow* MessageWindow() override;
    // Through the screen manager's system screens.
    bool RunConfirmation(int32_t number, int32_t depth) override;
    // The screen manager's choice window; false without one.
    bool RunChoiceScreen(SCRIPT_VALUE& result) override;
    // The system screens' extra modes; null without them.
    IScriptExtraModes* ExtraModes() override;
    // Through the screen manager's gallery flag table.
    void MarkPictureViewed(const CStringUTF8& name) override;
    bool RunTitleScreen(int32_t startMode, SCRIPT_VALUE& result) override;
    // The auto save through the screen manager's save screen, with the
    // screen captured into the Stack Layer for its thumbnail.
    bool AutoSave() override;
    // The screen objects are this document's; the character object and the
    // animation list are the screen manager's.
    IScriptScreen* ScriptScreen() override { return this; }
    USER_ANIME_LAYERS* UserAnimeLayers() override;
    CAnimeList* AnimeList() override;

    // IScreenManagerDocument. The request word is the application-event word
    // (the system requests, CScreenManager::kRequest*); null before Create.
    uint32_t* RequestWord() override { return requestWord_.get(); }
    bool HasSystemValues() override { return true; }
    uint32_t GetSystemFlags() override { return variables.SystemFlags(); }
    void SetSystemFlags(uint32_t flags) override;
    void SetSystemValue(uint32_t index, int32_t value) override;
    void LoadScript(const char* name) override;
    CArchiveManager* DataArchive() override { return dataArchive.get(); }
    // Before the game ends or goes back to the title: the read-text record
    // is written, the live byte flags are merged into the system flag file
    // (slot 0) and word flags 0 to 8 written back into it.
    void SavePersistentState() override;
    // The same at an end nobody sees (a SIGTERM, the display gone): a
    // read-text record the scripts never made is passed over untold.
    void SavePersistentStateUnseen();
    // The scripts have shown the main window (a start in full screen shows
    // it before them): a game's start script reads the kept flags and the
    // read-text record back before that.
    bool WindowShownByScript() const { return windowShownByScript_; }

    // ISystemFlagsSource
    uint32_t SystemFlags() override { return variables.SystemFlags(); }

    // IAnimeDocument
    bool IsScriptAnimating() override;
    CArchiveManager* GetDataArchive() override { return dataArchive.get(); }
    CLayerFile* GetLayerArchive() override { return layerArchive.get(); }
    bool IsFadeSpriteVisible() override { return fadeSprite && fadeSprite->IsVisible(); }
    CAppTask* GetTaskList() override { return taskList; }
    IWaitDocument* GetWaitDocument() override { return this; }
    IWaitInput* GetWaitInput() override { return ViewInput(); }
    IScriptMouse* Mouse() override;
    SCREEN_PLACEMENT ScreenPlacement() override;

    // The application's task list, which the animations run on; set before Create.
    CAppTask* taskList = nullptr;
    // The main window, which the scripts show; set before Create.
    CWindow* mainWindow = nullptr;
    // The window's side of the screen manager, set before Create; null runs
    // the manager without a window.
    IScreenManagerWindow* screenWindow = nullptr;

    int32_t language = 0;
    uint32_t updateArchiveFlag = 0;
    std::unique_ptr<CArchiveFile> updateArchive;
    // [0] the language's face, [1] and [2] "SimHei", [3] the vertical form
    // of the language's face, [4] the language's face.
    std::unique_ptr<CFontDIB> fonts[5];
    std::unique_ptr<CSpriteLayerFile> layerArchive;
    std::unique_ptr<CArchiveManager> dataArchive;
    std::unique_ptr<CDIB> workLayer;   // "Work Layer"
    std::unique_ptr<CDIB> stackLayer;  // "Stack Layer"
    std::unique_ptr<CSpriteAnime> spriteAnime;
    std::unique_ptr<CFadeSprite> fadeSprite;  // "Fade Layer"
    // The cel animations, ticked every 20 ms on the task list.
    std::unique_ptr<CAnimeManager> animeManager;
    // The two movie streams (hooks of the main window) and the movie layer.
    std::unique_ptr<MOVIE_PLAYER> moviePlayer;

private:
    CVelmorDoc();
    // The decoder check, the player with its streams as hooks of the main
    // window and their archives, and the movie layer of the screen's size.
    void CreateMoviePlayer(int32_t width, int32_t height);
    void ReleaseMoviePlayer();
    // The flags kept across starts: the live byte flags merged into the
    // system flag file, word flags 0 to 8 written back into it.
    void SaveKeptFlags();

    bool windowShownByScript_ = false;
    std::unique_ptr<uint32_t> eventManager_;  // holds the request word's place
    std::unique_ptr<uint32_t> requestWord_;
    // The numbered sprites and step animations of the scripts.
    CSpriteLayerMap spriteLayers_;
    std::unique_ptr<IScriptMouse> mouse_;
    std::unique_ptr<IScriptAnime> scriptAnime_;
    std::unique_ptr<IWinHook> movieHooks_[2];
    std::unique_ptr<IScriptMovie> scriptMovie_;
};
