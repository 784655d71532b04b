// The script-facing part of the game document: the variable store, the two
// script-state tables, the argument frames of script functions, the running
// scripts with their return stack, and the interpreter, whose host it is. The
// libraries work on it; the application's document derives from it and fills
// the hooks at the end of the class. Whoever makes a document registers the
// libraries on its interpreter (see library_registry.h).
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/string.h"
#include "script/flag.h"
#include "script/lib/draw_text.h"
#include "script/lib/library_services.h"
#include "script/lib/sound_channels.h"
#include "script/script.h"
#include "script/script_host.h"
#include "script/script_manager.h"
#include "script/select_buffer.h"
#include "script/value_table.h"

class CAnimeList;
class CFontDIB;
class ILayer;
class IScriptScreen;
struct USER_ANIME_LAYERS;
class IWaitDocument;
class IWaitInput;

// Where a script call returns to: the caller and its cursor after the call.
struct RETURN_POINT {
    uint32_t cursor = 0;
    std::shared_ptr<CScript> script;
};

class CScriptDocument : public IScriptHost {
public:
    CScriptDocument();
    ~CScriptDocument() override;
    CScriptDocument(const CScriptDocument&) = delete;
    CScriptDocument& operator=(const CScriptDocument&) = delete;

    // Declared first: the interpreter refers to them.
    FLAG_OBJECT variables;
    VALUE_TABLE scriptState;      // what save slots store
    VALUE_TABLE checkpointTable;  // the copy taken at the last checkpoint
    std::vector<LOCAL_FRAME> localFrames;
    TEXT_MEASURE measure;
    // The files whose damage or read failure has been reported this run, or
    // told at the start (by path), until they read whole again.
    std::set<std::string> brokenFiles;
    // The files whose failed write has been told this run (by path).
    std::set<std::string> unwrittenFiles;

    std::shared_ptr<CScript> currentScript;
    std::vector<std::shared_ptr<CScript>> runningScripts;  // outermost first
    std::vector<std::shared_ptr<CScript>> residentScripts;
    std::vector<RETURN_POINT> returnStack;

    CScriptManager& Manager() { return *manager_; }

    // IScriptHost: the data the interpreter works on.
    FLAG_OBJECT& Variables() final { return variables; }
    std::vector<LOCAL_FRAME>& LocalFrames() final { return localFrames; }
    TEXT_MEASURE& Measure() final { return measure; }
    void SetFatalError() final { fatalError_ = true; }
    // Whether the run ended on a fatal script error.
    bool FatalError() const { return fatalError_; }

    // Loads a script from the shared script archive (made on first use with
    // CreateScriptArchive). Failures throw a CString in the script-error form.
    std::shared_ptr<CScript> OpenScriptArchive(const CStringUTF8& name);
    // Drops the return stack and every running script that is not resident,
    // then makes the script current.
    void StartScript(std::shared_ptr<CScript> script);
    // Calls into a script: the current one and its cursor go on the return stack.
    void EnterScript(std::shared_ptr<CScript> script) override;
    // Leaves the current script; false when no caller is left.
    bool PopScriptState();
    // Runs code bytes to their end code inside the current instruction.
    void AttachScript(const uint8_t* code, size_t size);
    void AttachScript(const std::vector<uint8_t>& code) { AttachScript(code.data(), code.size()); }
    void RunScriptToEnd(CScript& script) override;
    // Running script i goes under key 0xFFFF0000 + i: {name, cursor or, for
    // the current script, the checkpoint number, 1 for the current script}.
    void SaveScriptState(VALUE_TABLE& table);
    void RestoreScriptState(const VALUE_TABLE& table);
    void JumpToCheckpoint();
    // "%s(%u)\n%s" with the current script's name and line, or the message alone.
    CStringUTF8 ShowScriptError(const CStringUTF8& message) const;
    // Shows ShowScriptError's text in a message box; the script goes on.
    void ReportScriptError(const CStringUTF8& message) override;
    // A plain message box (type 0) with the text as it is.
    virtual void ShowPlainMessage(const CStringUTF8& text);

    // The script part of the frame step: serves the system requests, runs one
    // instruction and handles a thrown document code. 1 go on, 0 stop.
    int ScriptFrame();
    int HandleDocumentCode(uint32_t code);

    // Hooks of the application's document. The defaults serve a document
    // without window, settings or screens.
    // One pass of the message pump; false once the program is closing.
    virtual bool PumpMessages() { return true; }
    virtual void DispatchSystemRequests() {}
    // "/Config/SceneSkip".
    bool IsSceneSkip() const override { return false; }
    // The shared script archive: by default the archive list below, which
    // the application sets from "/GameFile/ScriptArchive/File" and
    // "/GameFile/ScriptArchive/Encode". Null when it cannot be made.
    virtual std::unique_ptr<IScriptArchive> CreateScriptArchive();
    CStringUTF8 scriptArchiveList = "script.arc";
    bool scriptArchiveCompressed = false;
    // The backlog opens the message's entry when a text starts.
    void RecordMessageEntry() override { OpenMessageEntry(); }
    // Opens the backlog entry of the message that begins (see
    // CLogBuffer::OpenEntry); a missing log buffer is reported.
    void OpenMessageEntry();
    // Copies the script state into the checkpoint table; a choice checkpoint
    // also makes a record in the choice history.
    void TakeCheckpoint(bool choice) override;
    // Places the text at the pen (horizontal text centred in its cell and set
    // on the baseline, ruby text in the ruby cell), draws it with
    // DrawScriptText and writes the pen back.
    void DrawTextAtPen(const CStringUTF8& text, bool ruby) override;
    // Draws the record's text with CFuncString into TextLayer(record.layer)
    // and advances its pen: with the fifth font when asked, else with the
    // current one of the first three. Without a layer the pen stays.
    virtual void DrawScriptText(tagDRAW_TEXT_PARAM& record, bool rubyFont);
    // Font 0 to 4 (first to fifth); null when the document has none.
    virtual CFontDIB* TextFont(int32_t index) {
        (void)index;
        return nullptr;
    }
    // Which of the first three fonts is current (the document's language).
    virtual int32_t FontSelector() const { return 0; }
    // The font DrawScriptText draws ordinary text with: the current one of
    // the first three; null when the document has none.
    CFontDIB* CurrentTextFont();
    // The layer of the sprite registered under the number; null when none is.
    virtual ILayer* TextLayer(int32_t number) {
        (void)number;
        return nullptr;
    }

    // Services the libraries call. The defaults serve a headless document:
    // no input, no window, no screens.
    CStringUTF8 saveFolder;  // the save folder, ending in a separator
    CSelectBuffer selectBuffer;
    // The sound libraries' channels; released by whoever closes the sound
    // device, before it does.
    SOUND_CHANNELS sound;
    virtual IWaitDocument* WaitDocument() { return nullptr; }
    virtual IWaitInput* ViewInput() { return nullptr; }
    // The view object's test of an input code (0 without a view).
    virtual int32_t TestInputCode(uint32_t code) {
        (void)code;
        return 0;
    }
    // Buttons and keys pressed in this pump pass read as down only while
    // they are held (the press has been acted on; CViewObject::ForgetPresses).
    virtual void ForgetPresses() {}
    // Sets both extra input words of the view object.
    virtual void SetExtraInputs(uint32_t value) { (void)value; }
    virtual void DrawMenuBar() {}
    virtual void ShowMainWindow() {}
    virtual IScriptAnime* AnimeManager() { return nullptr; }
    virtual IScriptMessageWindow* MessageWindow() { return nullptr; }
    virtual IScriptMovie* MoviePlayer() { return nullptr; }
    // The screen manager's system language table; null without one.
    virtual IScriptLanguageText* LanguageText() { return nullptr; }
    // Shows confirmation dialog `number` at the depth and waits for the
    // answer; false when it could not be made.
    virtual bool RunConfirmation(int32_t number, int32_t depth) {
        (void)number;
        (void)depth;
        return false;
    }
    // The extra modes; null without the system screens.
    virtual IScriptExtraModes* ExtraModes() { return nullptr; }
    // Runs the title screen modally in a start mode (0 main menu, 1 extra
    // menu); false when there is none.
    virtual bool RunTitleScreen(int32_t startMode, SCRIPT_VALUE& result) {
        (void)startMode;
        (void)result;
        return false;
    }
    // Saves the game into the auto-save series with a capture of the screen
    // as its thumbnail; false when there is no save screen or it failed.
    virtual bool AutoSave() { return false; }
    // The document's screen objects (sprites, fade sprite, fonts); null
    // without them.
    virtual IScriptScreen* ScriptScreen() { return nullptr; }
    // The screen manager's character object: the user-animation layers the
    // scene fades and band wipes work on; null without one.
    virtual USER_ANIME_LAYERS* UserAnimeLayers() { return nullptr; }
    // The screen manager's data-driven animation list; null without one.
    virtual CAnimeList* AnimeList() { return nullptr; }
    // Marks a scene picture as seen in the gallery flags (by its file name);
    // nothing without them.
    virtual void MarkPictureViewed(const CStringUTF8& name) { (void)name; }
    // Runs the choice window modally; false when there is none.
    virtual bool RunChoiceScreen(SCRIPT_VALUE& result) {
        (void)result;
        return false;
    }

    static constexpr int kMaxNestedRuns = 64;

private:
    std::unique_ptr<CScriptManager> manager_;
    int nestedRuns_ = 0;
    bool fatalError_ = false;
};
