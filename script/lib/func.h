// The base of the script function libraries that opcode 0x18 calls. A
// library object is built on the caller's stack for one call, pops its
// sub-command and arguments from the value stack, pushes at most one result
// and is destroyed when the call returns.
#pragma once
#include <cstdint>

#include "core/string.h"
#include "script/flag.h"
#include "script/value.h"

class CScript;
class CScriptDocument;
class CScriptManager;

class IFunc {
public:
    explicit IFunc(CScriptDocument& doc);
    virtual ~IFunc() = default;
    IFunc(const IFunc&) = delete;
    IFunc& operator=(const IFunc&) = delete;

    virtual void Execute(CScript& script) = 0;

    // While held, the library's reports are kept (the first one, in
    // `held`) instead of shown: for a caller that tells the player once,
    // in its own words. Null shows them again.
    void HoldReports(CStringUTF8* held) { held_ = held; }

protected:
    SCRIPT_VALUE Pop();
    int32_t PopInt() { return Pop().integer; }
    CStringUTF8 PopText() { return Pop().text; }
    void PushInt(int32_t i);
    void PushText(const CStringUTF8& text);
    // Shows the message in the script-error form (or holds it, above); the
    // script goes on.
    void ReportError(const CStringUTF8& message);
    bool ReportsHeld() const { return held_ != nullptr; }
    // Whether the last failed read found no file (rather than one it could
    // not read).
    static bool IsMissing();
    // A file the library could not read (plat::LastError says why): one that
    // is not there in the fixed words "%s が存在しません"; one that is there but
    // could not be read (a folder in its place, not allowed, a disk error)
    // with the system's words, named as the player finds it in a plain box,
    // once until it reads whole again. A missing file whose write failed this
    // run says nothing more.
    void ReportNotRead(const CStringUTF8& path);
    void ReportUnread(const CStringUTF8& path);
    // A file that is not there, told in a plain box as the player finds it
    // ("Save/onemes.dat") in the fixed words "%s が存在しません" and why, once
    // until it reads whole again; nothing more when its write failed this run.
    void ReportNotThere(const CStringUTF8& path);
    // A file the library could not write (plat::LastError says why): the
    // fixed words (`fixed`, a format that takes the file) with the file as the
    // player finds it in the save folder ("Save/FLAG000") and, in the
    // player's language, what failed and why. Told in a plain box, once
    // until the file is written again: a full disk refuses every later write
    // of it as well, and the player did nothing in the script that a script
    // position would explain.
    void ReportNotWritten(const CStringUTF8& path, const char* fixed);
    // Tells a failed write of the file in a plain box (or holds it), once
    // until the file is written again (Written).
    void TellNotWritten(const CStringUTF8& path, const CStringUTF8& text);
    // The file was written: a later failure (a disk freed and filled again)
    // is told again.
    void Written(const CStringUTF8& path);
    // The integer of a system value, 0 when the store has none at the index.
    int32_t SystemInt(uint32_t index) const;
    // The skip input of the waits: Escape, Delete, the right button or a
    // touch hold.
    bool SkipInput();

    CScriptDocument& doc_;
    CScriptManager& manager_;
    FLAG_OBJECT& store_;

private:
    CStringUTF8* held_ = nullptr;
};
