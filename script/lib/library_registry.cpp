/*
 * Binds each library id to a callable on the document's interpreter. Most ids build a fresh
 * library object per call, so nothing a library holds survives from one call to the next. Id 29
 * shares one object, and the screen libraries also receive the screen reference.
 */
#include "script/lib/library_registry.h"

#include <memory>

#include "script/lib/func_anime.h"
#include "script/lib/func_backlog.h"
#include "script/lib/func_exec.h"
#include "script/lib/func_flag.h"
#include "script/lib/func_onemes.h"
#include "script/lib/func_save.h"
#include "script/lib/func_screen.h"
#include "script/lib/func_select.h"
#include "script/lib/func_sound.h"
#include "script/lib/func_sprite.h"
#include "script/lib/func_system.h"
#include "script/lib/script_document.h"

namespace {

// Each call builds the library on the stack and drops it when it returns.
template <class Library>
void Register(CScriptDocument& doc, uint32_t id) {
    // The document is captured by reference, so it must outlive every call made through this
    // registration.
    doc.Manager().RegisterLibrary(id, [&doc](CScript& script) {
        Library library(doc);
        library.Execute(script);
    });
}

template <class Library>
void Register(CScriptDocument& doc, IScriptScreen& screen, uint32_t id) {
    doc.Manager().RegisterLibrary(id, [&doc, &screen](CScript& script) {
        Library library(doc, screen);
        library.Execute(script);
    });
}

}  // namespace

void RegisterScriptLibraries(CScriptDocument& doc) {
    Register<CFuncSelect>(doc, 1);
    Register<CFuncMesWnd>(doc, 2);
    Register<CFuncValue>(doc, 11);
    Register<CFuncAnime>(doc, 13);
    Register<CFuncFlag>(doc, 14);
    Register<CFuncMusic>(doc, 15);
    Register<CFuncEffect>(doc, 16);
    Register<CFuncHEffect>(doc, 17);
    Register<CFuncVoice>(doc, 18);
    Register<CFuncScript>(doc, 21);
    Register<CFuncBackLog>(doc, 22);
    Register<CFuncOneMes>(doc, 24);
    Register<CFuncXML>(doc, 25);
    Register<CFuncUI>(doc, 26);
    Register<CFuncSave>(doc, 27);
    Register<CFuncWait>(doc, 28);
    // The extended library lives as long as the interpreter.
    auto exec = std::make_shared<CFuncExec>(doc);
    // The lambda holds a copy of the shared pointer, so the one object lives as long as the
    // registration does.
    doc.Manager().RegisterLibrary(29, [exec](CScript& script) { exec->Execute(script); });
}

void RegisterScreenLibraries(CScriptDocument& doc, IScriptScreen& screen) {
    Register<CFuncShake>(doc, screen, 3);
    Register<CFuncFont>(doc, screen, 10);
    Register<CFuncMouse>(doc, screen, 12);
    Register<CFuncSprite>(doc, screen, 19);
    Register<CFuncScreen>(doc, screen, 20);
    // Movies need only the document, but they are registered here, so id 23 exists only once the
    // screen libraries have been registered.
    Register<CFuncMovie>(doc, 23);
}
