#include "app/document.h"

#include <cstdio>
#include <new>

#include "core/broken_file_text.h"
#include "core/config.h"
#include "app/view_object.h"
#include "media/direct_sound.h"
#include "render/create_part.h"
#include "render/direct3d.h"
#include "script/lib/func_flag.h"
#include "script/lib/func_onemes.h"
#include "script/lib/library_registry.h"
#include "core/string.h"

namespace {

// The script library's view of the animation manager.
class ScriptAnimeAdapter : public IScriptAnime {
public:
    explicit ScriptAnimeAdapter(CAnimeManager& manager) : m_(manager) {}
    void LoadData(const CStringUTF8& name) override { m_.LoadData(name); }
    void LoadEntry(int32_t g, int32_t i) override { m_.LoadEntry(g, i); }
    void RunEntry(int32_t g, int32_t i) override { m_.RunEntry(g, i); }
    void RunEntryToHold(int32_t g, int32_t i) override { m_.RunEntryToHold(g, i); }
    void DisableEntry(int32_t g, int32_t i) override { m_.DisableEntry(g, i); }
    void DisableGroup(int32_t g) override { m_.DisableGroup(g); }
    void PlayAll() override { m_.PlayAll(); }
    void DisableAll() override { m_.DisableAll(); }
    int PollAllFinished() override { return m_.PollAllFinished(); }
    bool HasProgram(int32_t g, int32_t i) override { return m_.HasProgram(g, i); }
    uint32_t GetState(int32_t g, int32_t i) override { return m_.GetState(g, i); }
    void SetState(int32_t g, int32_t i, uint32_t state) override { m_.SetState(g, i, state); }

private:
    CAnimeManager& m_;
};

// The movie library's view of the movie player.
class ScriptMovieAdapter : public IScriptMovie {
public:
    explicit ScriptMovieAdapter(MOVIE_PLAYER& player) : p_(player) {}
    CStringUTF8 Play(const CStringUTF8& name, bool loop) override {
        if (MOVIE_VOLUME* volume = CScreenManager::GetInstance()->GetMovieVolume()) {
            volume->active = 1;
            volume->value = 0;
        }
        p_.ApplyLibraryVolume();
        p_.PlayMovie(name, loop, 32);
        return p_.LastError();
    }
    void StopAll() override { p_.StopMovies(); }
    bool IsPlaying() override { return p_.Current() != nullptr && p_.Current()->IsPlaying(); }
    void Pause(bool pause) override {
        if (CMediaStream* stream = p_.Current()) pause ? stream->Pause() : stream->Resume();
    }
    // The wait leaves the main thread idle: the title's pictures are loaded
    // meanwhile.
    void WaitBegins() override {
        if (ISystemScreens* screens = CScreenManager::GetInstance()->GetScreens())
            screens->PrepareTitle();
    }

private:
    MOVIE_PLAYER& p_;
};

// A movie stream as a hook of the main window.
class MovieStreamHook : public IWinHook {
public:
    explicit MovieStreamHook(CMediaStream& stream) : stream_(stream) {}
    uint32_t Hook(plat::WindowId window, uint32_t message, plat::WParam wParam,
                  plat::LParam lParam) override {
        return stream_.OnWindowMessage(window, message, wParam, lParam);
    }

private:
    CMediaStream& stream_;
};

}  // namespace

namespace {
CVelmorDoc* g_document = nullptr;

// The system flag file that keeps flags across games, and the word flags the
// save step writes back into it.
constexpr uint32_t kSystemFlagSlot = 0;
constexpr int32_t kKeptWordFlags = 9;

// Makes one object of the creation step, turning an allocation failure into
// the step's message.
template <class T, class... Args>
std::unique_ptr<T> MakeOrThrow(const char* message, Args&&... args) {
    try {
        return std::make_unique<T>(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        throw CExecException(message);
    }
}
}  // namespace

CVelmorDoc::CVelmorDoc() {
    RegisterScriptLibraries(*this);
}

CVelmorDoc* CVelmorDoc::GetInstance() {
    if (g_document == nullptr) {
        g_document = new (std::nothrow) CVelmorDoc();
        if (g_document == nullptr) throw CExecException("Failed to create the Document Object");
    }
    return g_document;
}

CVelmorDoc* CVelmorDoc::Peek() {
    return g_document;
}

void CVelmorDoc::DeleteInstance() {
    delete g_document;
    g_document = nullptr;
}

CVelmorDoc::~CVelmorDoc() {
    // The movies first: their threads draw into sprite layer 0.
    ReleaseMoviePlayer();
    // The long-lived screens hold sprites and animations on the task list;
    // they go while both are still there.
    CScreenManager::GetInstance()->ReleaseScreens();
    // The interpreter's state first, then the layers, the archives and the
    // update archive that every archive lookup may still consult.
    currentScript.reset();
    runningScripts.clear();
    residentScripts.clear();
    returnStack.clear();
    localFrames.clear();
    SetSharedScriptArchive(nullptr);
    scriptAnime_.reset();
    animeManager.reset();  // leaves the task list first
    if (GetAnimeDocument() == this) SetAnimeDocument(nullptr);
    spriteLayers_.Clear();
    fadeSprite.reset();
    spriteAnime.reset();
    stackLayer.reset();
    workLayer.reset();
    for (auto& font : fonts) font.reset();
    CSpriteLayer::SetFrameArchive(nullptr);
    dataArchive.reset();
    CLayerFile::SetErrorFormatter(nullptr);
    layerArchive.reset();
    if (CArchiveManager::UpdateArchive() == updateArchive.get())
        CArchiveManager::SetUpdateArchive(nullptr);
    updateArchive.reset();
    CScreenManager::DeleteInstance();
    requestWord_.reset();
    eventManager_.reset();
    // Every channel goes before the sound device.
    sound.Release();
    ReleaseDirectSound();
}

void CVelmorDoc::Create() {
    // The language of the texts and fonts.
    language = GetConfigLanguage();
    SetPlayerLanguage(language);

    // The sound device (the machine's, else a null output) and the sound
    // work memory, before any channel is made.
    if (!CreateDirectSound(true)) throw CExecException("Failed to initialize the DirectSound");
    if (!SOUND_WORK_MEMORY::Reserve()) {
        ReleaseDirectSound();
        throw CExecException("Failed to create the Work Memory");
    }

    // The variable store and the two script-state tables are members of the
    // script side; the request word is the event manager's.
    eventManager_ = MakeOrThrow<uint32_t>("Failed to create the Event Manager", 0u);
    requestWord_ = MakeOrThrow<uint32_t>("Failed to create the App Event Object", 0u);

    // The update archive is optional: searched before every other archive
    // when it opens, silently left out when it does not.
    CStringUTF8 updateName = GetGameFileString("/GameFile/UpdateArchive/File", "update.arc");
    auto update = MakeOrThrow<CArchiveFile>("Failed to create the Data Archive");
    try {
        update->OpenArchive(updateName, false, true);
        updateArchive = std::move(update);
        updateArchiveFlag = 1;
        CArchiveManager::SetUpdateArchive(updateArchive.get());
    } catch (const CStringUTF8&) {
        updateArchiveFlag = 0;
    }

    // The five fonts: each object made in turn, then the faces set.
    fonts[0] = MakeOrThrow<CFontDIB>("Failed to create the Font Object");
    fonts[2] = MakeOrThrow<CFontDIB>("Failed to create the Font Object");
    fonts[1] = MakeOrThrow<CFontDIB>("Failed to create the Font Object");
    CStringUTF8 face = GetFontFaceName(language);
    fonts[0]->Create(face);
    fonts[1]->Create("SimHei");
    fonts[2]->Create("SimHei");
    fonts[3] = MakeOrThrow<CFontDIB>("Failed to create the Font Object");
    fonts[3]->Create(CStringUTF8("@") + face);
    fonts[4] = MakeOrThrow<CFontDIB>("Failed to create the Font Object");
    fonts[4]->Create(face);

    layerArchive = MakeOrThrow<CSpriteLayerFile>(
        "Failed to create the Sprite Archive",
        GetGameFileString("/GameFile/LayerArchive/File", "layer.arc"), false, true);
    // A picture that cannot be read is reported with the running script's
    // file and line in front.
    CLayerFile::SetErrorFormatter(
        [this](const CStringUTF8& message) { return ShowScriptError(message); });

    // The fade sprite is a texture of the virtual screen, so it needs the
    // drawing device; a document made without one (headless) has none.
    if (FindDirect3DClass() != nullptr) {
        fadeSprite = MakeOrThrow<CFadeSprite>("Failed to create the Fade Sprite");
        fadeSprite->Init();
        if (fadeSprite->GetFadeLayer() == nullptr)
            throw CExecException("Failed to create the Fade Sprite");
    }

    auto [width, height] =
        GetScreenOriginalSize(GetSettingsHost() != nullptr && GetSettingsHost()->IsRotated());
    try {
        workLayer = std::make_unique<CDIB>();
        workLayer->Create(width, height);
    } catch (...) {
        throw CExecException("Failed to create the Work Layer");
    }
    try {
        stackLayer = std::make_unique<CDIB>();
        stackLayer->Create(2048, 2048);
    } catch (...) {
        throw CExecException("Failed to create the Stack Layer");
    }

    CreateMoviePlayer(width, height);

    // The system values the scripts expect at start.
    variables.systemValues[kSysFlags] = SCRIPT_VALUE(static_cast<int32_t>(kSysFlagsAtStart));
    variables.systemValues[kSysGlyphHeight] = SCRIPT_VALUE(0xFFFFFF);
    variables.systemValues[kSysEdgeColor] = SCRIPT_VALUE(0);
    variables.systemValues[kSysFullWidthDigits] = SCRIPT_VALUE(1);

    bool dataCompressed = GetGameFileInt("/GameFile/DataArchive/Encode", 1) == 1;
    dataArchive = MakeOrThrow<CArchiveManager>(
        "Failed to create the Data Archive",
        GetGameFileString("/GameFile/DataArchive/File", "data.arc"), dataCompressed, true);
    // The rule pictures of mask transitions come from the data archive.
    CSpriteLayer::SetFrameArchive(dataArchive.get());

    // The interpreter reads scripts from the script archive list.
    scriptArchiveList = GetGameFileString("/GameFile/ScriptArchive/File", "script.arc");
    scriptArchiveCompressed = GetGameFileInt("/GameFile/ScriptArchive/Encode", 1) == 1;

    // The sprite animator of the script libraries.
    spriteAnime = MakeOrThrow<CSpriteAnime>("Failed to create the Sprite Anime", taskList,
                                            static_cast<IWaitDocument*>(this), GetViewObject());

    // The screen manager serves the request word from the frame step and the
    // modal loops.
    CScreenManager* manager = CScreenManager::GetInstance();
    manager->SetDocument(this);
    manager->SetWindow(screenWindow);
    manager->CreateScreens();

    ISettingsHost* host = GetSettingsHost();
    saveFolder = host != nullptr ? host->GetSaveFolder() : CStringUTF8();

    // The libraries that draw: sprites, the screen, shakes, fonts, the mouse.
    RegisterScreenLibraries(*this, *this);

    // The cel animations, ticked on the task list every 20 ms.
    animeManager = MakeOrThrow<CAnimeManager>("Failed to create the Anime Manager",
                                              static_cast<IAnimeDocument*>(this));
    SetAnimeDocument(this);
    scriptAnime_ = std::make_unique<ScriptAnimeAdapter>(*animeManager);
    if (taskList != nullptr) animeManager->AddToTaskList(taskList);

    // The saves stay within reach of a damaged system flag file: it is made
    // anew before the start script reads it.
    if (ISystemScreens* screens = manager->GetScreens())
        screens->RepairSystemFlagFiles(host != nullptr ? host->CopiesKeptAtStart()
                                                       : std::vector<KEPT_COPY>());

    // The start script.
    CStringUTF8 start = GetSettingString("/GameFile/Script/StartUp", "start.mes");
    StartScript(OpenScriptArchive(start));
}

void CVelmorDoc::CreateMoviePlayer(int32_t width, int32_t height) {
    if (CheckMovieDecoders() != 0) throw CExecException("Failed to create the MediaManager Object");
    // A texture part when there is a drawing device; a plain layer serves a
    // document without one.
    const bool device = FindDirect3DClass() != nullptr;
    CSprite* layer = CreatePart(0, 0, width, height, device ? 0 : -1, device ? 2 : 0, 0);
    try {
        moviePlayer = std::make_unique<MOVIE_PLAYER>(*static_cast<IMovieHost*>(this), layer);
        for (int i = 0; i < 2; ++i) {
            movieHooks_[i] = std::make_unique<MovieStreamHook>(*moviePlayer->Stream(i));
            if (mainWindow != nullptr) mainWindow->HookList().Add(movieHooks_[i].get());
        }
    } catch (const std::bad_alloc&) {
        throw CExecException("Failed to create the Movie Object");
    }
    CStringUTF8 error;
    if (moviePlayer->OpenMovieArchive(&error) != 0) {
        std::fprintf(stderr, "Failed to create the Movie Archive: %s\n", error.c_str());
        // The player is told which file and why, below the failure's own words.
        throw CExecException(CStringUTF8("Failed to create the MediaManager Object\n") + error);
    }
    scriptMovie_ = std::make_unique<ScriptMovieAdapter>(*moviePlayer);
}

void CVelmorDoc::ReleaseMoviePlayer() {
    scriptMovie_.reset();
    if (moviePlayer) moviePlayer->StopMovies();
    for (auto& hook : movieHooks_) {
        if (hook && mainWindow != nullptr) mainWindow->HookList().Remove(hook.get());
        hook.reset();
    }
    moviePlayer.reset();
}

CSprite* CVelmorDoc::BaseLayer() {
    return spriteLayers_.Find(0);
}

plat::WindowId CVelmorDoc::MainWindow() {
    return mainWindow != nullptr ? mainWindow->GetHandle() : 0;
}

bool CVelmorDoc::IsSkipHeld() {
    CViewObject* view = GetViewObject();
    return view->IsKeyDown(0x2A) || view->IsKeyDown(0x36) || view->IsKeyDown(0x1D) ||
           view->IsKeyDown(0x9D) || view->extraInput[0] != 0 || view->extraInput[1] != 0;
}

void CVelmorDoc::SetSystemFlags(uint32_t flags) {
    variables.systemValues[kSysFlags] = SCRIPT_VALUE(static_cast<int32_t>(flags));
}

void CVelmorDoc::SetSystemValue(uint32_t index, int32_t value) {
    if (index < variables.systemValues.size()) variables.systemValues[index] = SCRIPT_VALUE(value);
}

void CVelmorDoc::LoadScript(const char* name) {
    StartScript(OpenScriptArchive(name));
}

bool CVelmorDoc::IsScriptAnimating() {
    // The running script lets the cel animations run while its system flags
    // allow it.
    return currentScript != nullptr && (variables.SystemFlags() & kSysFlagAnimating) != 0;
}

int CVelmorDoc::Frame() {
    return ScriptFrame();
}

void CVelmorDoc::SavePersistentState() {
    CFuncOneMes(*this).SaveReadText();
    SaveKeptFlags();
}

void CVelmorDoc::SavePersistentStateUnseen() {
    if (!Manager().readText.empty()) CFuncOneMes(*this).SaveReadText();
    SaveKeptFlags();
}

void CVelmorDoc::SaveKeptFlags() {
    CFuncFlag flags(*this);
    flags.ApplyLoaded(kSystemFlagSlot, nullptr);
    flags.SaveRange(IFuncFlag::kWordFlags, kSystemFlagSlot, 0, kKeptWordFlags);
}

void CVelmorDoc::DispatchSystemRequests() {
    // Also without a pending request: the dispatcher opens and closes the
    // full-screen menu window from the window-status word.
    if (requestWord_) CScreenManager::GetInstance()->DispatchSystemRequests();
}

void CVelmorDoc::ServeFullScreenMenu() {
    if (requestWord_) CScreenManager::GetInstance()->ServeFullScreenMenu();
}

bool CVelmorDoc::PumpMessages() {
    return PumpApplicationMessages();
}

bool CVelmorDoc::IsSceneSkip() const {
    return GetConfigSceneSkip();
}

IWaitInput* CVelmorDoc::ViewInput() {
    return GetViewObject();
}

int32_t CVelmorDoc::TestInputCode(uint32_t code) {
    return static_cast<int32_t>(GetViewObject()->IsInputCode(code, 0));
}

void CVelmorDoc::ForgetPresses() {
    GetViewObject()->ForgetPresses();
}

void CVelmorDoc::SetExtraInputs(uint32_t value) {
    CViewObject* view = GetViewObject();
    view->extraInput[0] = view->extraInput[1] = value != 0 ? 1 : 0;
}

void CVelmorDoc::ShowMainWindow() {
    windowShownByScript_ = true;
    if (mainWindow != nullptr) mainWindow->Show(plat::SW_SHOW);
}

bool CVelmorDoc::IsSkipForbidden() {
    return (variables.SystemFlags() & kSysFlagSkipKeysIgnored) != 0;
}

void CVelmorDoc::RegisterSpriteLayer(int32_t number, std::unique_ptr<CSpriteLayer> layer) {
    if (spriteLayers_.Register(number, std::shared_ptr<CSpriteLayer>(std::move(layer)))) return;
    ShowMessageBox(
        0, ShowScriptError(MakeFormattedString("既に%u番のスプライトレイヤーは登録されています。",
                                               static_cast<uint32_t>(number))));
}

CSpriteLayer* CVelmorDoc::FindSpriteLayer(int32_t number) {
    return spriteLayers_.Find(number);
}

CSpriteAnime* CVelmorDoc::FindSpriteAnime(int32_t number) {
    return spriteLayers_.FindAnime(number);
}

ILayer* CVelmorDoc::TextLayer(int32_t number) {
    CSpriteLayer* sprite = spriteLayers_.Find(number);
    return sprite != nullptr ? sprite->GetLayer() : nullptr;
}

IScriptLanguageText* CVelmorDoc::LanguageText() {
    return CScreenManager::GetInstance()->GetLanguage();
}

IScriptMessageWindow* CVelmorDoc::MessageWindow() {
    return CScreenManager::GetInstance()->GetMessageWindow();
}

bool CVelmorDoc::RunConfirmation(int32_t number, int32_t depth) {
    ISystemScreens* screens = CScreenManager::GetInstance()->GetScreens();
    int32_t answer = 0;
    return screens != nullptr &&
           screens->RunConfirmation(static_cast<uint32_t>(number), depth, &answer) >= 0;
}

bool CVelmorDoc::RunChoiceScreen(SCRIPT_VALUE& result) {
    ISystemScreens* screens = CScreenManager::GetInstance()->GetScreens();
    return screens != nullptr && screens->RunChoice(result);
}

void CVelmorDoc::MarkPictureViewed(const CStringUTF8& name) {
    if (CCGFlagTable* table = CScreenManager::GetInstance()->GetCGFlags())
        table->MarkCGViewed(name, variables);
}

IScriptExtraModes* CVelmorDoc::ExtraModes() {
    ISystemScreens* screens = CScreenManager::GetInstance()->GetScreens();
    return screens != nullptr ? screens->ExtraModes() : nullptr;
}

bool CVelmorDoc::RunTitleScreen(int32_t startMode, SCRIPT_VALUE& result) {
    ISystemScreens* screens = CScreenManager::GetInstance()->GetScreens();
    return screens != nullptr && screens->RunTitle(startMode, result);
}

bool CVelmorDoc::AutoSave() {
    CScreenManager* manager = CScreenManager::GetInstance();
    uint32_t* status = manager->GetStatus();
    if (status != nullptr) {
        *status |= CScreenManager::kStatusCaptureWanted;
        *status &= ~CScreenManager::kStatusCaptured;
    }
    manager->CaptureScreenOnce();
    ISystemScreens* screens = manager->GetScreens();
    const bool saved = screens != nullptr && screens->AutoSave();
    if (status != nullptr) *status &= ~CScreenManager::kStatusCaptureWanted;
    return saved;
}

USER_ANIME_LAYERS* CVelmorDoc::UserAnimeLayers() {
    return CScreenManager::GetInstance()->GetCharacter();
}

CAnimeList* CVelmorDoc::AnimeList() {
    return CScreenManager::GetInstance()->GetAnimeList();
}

CFontDIB* CVelmorDoc::Font(int32_t index) {
    return index >= 0 && index < 5 ? fonts[index].get() : nullptr;
}

namespace {
// The view object's mouse as the mouse library drives it; nothing happens
// while the view object has none.
class ViewMouse : public IScriptMouse {
public:
    void ShowCursor() override {
        if (IMouse* m = Get()) m->ShowCursor(true);
    }
    void HideCursor() override {
        if (IMouse* m = Get()) m->ShowCursor(false);
    }
    void GetCursorPos(int32_t& x, int32_t& y) override {
        plat::Point pt{};
        if (IMouse* m = Get()) m->GetCursorPos(pt);
        x = pt.x;
        y = pt.y;
    }
    void SetCursorPos(int32_t x, int32_t y) override {
        if (IMouse* m = Get()) m->SetCursorPos(x, y);
    }
    int32_t GetWheel() override {
        IMouse* m = Get();
        return m != nullptr ? m->GetWheel() : 0;
    }
    void SetWheel(int32_t value) override {
        if (IMouse* m = Get()) m->SetWheel(value);
    }

private:
    static IMouse* Get() {
        CViewObject* view = GetViewObject();
        return view != nullptr ? view->mouse : nullptr;
    }
};
}  // namespace

IScriptMouse* CVelmorDoc::Mouse() {
    if (!mouse_) mouse_ = std::make_unique<ViewMouse>();
    return mouse_.get();
}

SCREEN_PLACEMENT CVelmorDoc::ScreenPlacement() {
    SCREEN_PLACEMENT placement;
    if (CDirect3DClass* device = GetDirect3DClass()) {
        const plat::Point offset = device->GetOutputOffset();
        placement.left = offset.x;
        placement.top = offset.y;
        placement.scaleX = device->GetScaleX();
        placement.scaleY = device->GetScaleY();
    }
    return placement;
}
