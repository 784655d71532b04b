// Small libraries: the message window (2), printing a number into the
// message text (11), input and the main window (26), waits (28) and the
// configuration values (25).
#pragma once
#include <cstdint>

#include "script/lib/func.h"

class CFuncMesWnd : public IFunc {
public:
    explicit CFuncMesWnd(CScriptDocument& doc) : IFunc(doc) {}
    void Execute(CScript& script) override;
};

class CFuncValue : public IFunc {
public:
    explicit CFuncValue(CScriptDocument& doc) : IFunc(doc) {}
    void Execute(CScript& script) override;
    // The digits of the value as the system values ask for them: zero-padded
    // to the width of system value 41, full-width when system value 40 is 1.
    static CStringUTF8 FormatNumber(uint32_t value, int32_t width, bool fullWidth);

private:
    void PrintNumber(int32_t value);
};

class CFuncUI : public IFunc {
public:
    explicit CFuncUI(CScriptDocument& doc) : IFunc(doc) {}
    void Execute(CScript& script) override;

private:
    void WaitClickOrTime(int32_t ms);
    // Follows the decide press that ended a wait until it is let go.
    void WaitDecideRelease();
};

// Reads and writes "config.xml" by slash path; a missing path reads as the
// default, a write creates it (the file is written back at exit).
class CFuncXML : public IFunc {
public:
    explicit CFuncXML(CScriptDocument& doc) : IFunc(doc) {}
    void Execute(CScript& script) override;
};

class CFuncWait : public IFunc {
public:
    explicit CFuncWait(CScriptDocument& doc) : IFunc(doc) {}
    void Execute(CScript& script) override;
};
