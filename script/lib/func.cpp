#include "script/lib/func.h"

#include "core/effect_wait.h"
#include "script/lib/script_document.h"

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
    if (held_ != nullptr) {
        if (held_->IsEmpty()) *held_ = message;
        return;
    }
    doc_.ReportScriptError(message);
}

int32_t IFunc::SystemInt(uint32_t index) const {
    return ::SystemInt(store_, index);
}

bool IFunc::SkipInput() {
    IWaitInput* in = doc_.ViewInput();
    return in &&
           (in->IsKeyDown(0x01) || in->IsKeyDown(0xD3) || in->IsRightDown() || in->GetTouchHold());
}
