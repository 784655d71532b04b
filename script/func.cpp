/*
 * Gives each script function library its access to the document, the value stack and the variable
 * store. It also registers one library class per library number with the document's script
 * manager.
 */
#include "script/func.h"

#include "core/effect_wait.h"
#include "script/draw_text.h"
#include "script/func_anime.h"
#include "script/func_backlog.h"
#include "script/func_flag.h"
#include "script/func_onemes.h"
#include "script/func_save.h"
#include "script/func_select.h"
#include "script/func_system.h"
#include "script/script_document.h"

// The base keeps references, so the document must outlive every library object.
IFunc::IFunc(CScriptDocument& doc) : doc_(doc), manager_(doc.Manager()), store_(doc.variables) {}

SCRIPT_VALUE IFunc::Pop() {
    return manager_.PopValue();
}

void IFunc::PushInt(int32_t i) {
    manager_.PushInt(i);
}

void IFunc::PushText(const CStringUTF8& text) {
    manager_.Push(SCRIPT_VALUE::Text(text));
}

void IFunc::ReportError(const CStringUTF8& message) {
    doc_.ReportScriptError(message);
}

int32_t IFunc::SystemInt(uint32_t index) const {
    return ::SystemInt(store_, index);
}

bool IFunc::SkipInput() {
    IWaitInput* in = doc_.ViewInput();
    // With no input view, nothing counts as a skip.
    return in &&
           (in->IsKeyDown(0x01) || in->IsKeyDown(0xD3) || in->IsRightDown() || in->GetTouchHold());
}

namespace {

template <class Library>
void Register(CScriptDocument& doc, uint32_t id) {
    // The handler captures the document by reference and builds a new library object for each
    // call, so no library state survives between calls.
    doc.Manager().RegisterLibrary(id, [&doc](CScript& script) {
        Library library(doc);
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
    Register<CFuncScript>(doc, 21);
    Register<CFuncBackLog>(doc, 22);
    Register<CFuncOneMes>(doc, 24);
    Register<CFuncXML>(doc, 25);
    Register<CFuncUI>(doc, 26);
    Register<CFuncSave>(doc, 27);
    Register<CFuncWait>(doc, 28);
}
