// Library 1 prepares and runs choices and returns to the last choice;
// library 21 changes the running script file.
#pragma once
#include "script/lib/func.h"

class CFuncSelect : public IFunc {
public:
    explicit CFuncSelect(CScriptDocument& doc) : IFunc(doc) {}
    void Execute(CScript& script) override;
    static int32_t CanSelect() { return 1; }
};

class CFuncScript : public IFunc {
public:
    explicit CFuncScript(CScriptDocument& doc) : IFunc(doc) {}
    void Execute(CScript& script) override;
};
