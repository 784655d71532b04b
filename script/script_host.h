// What the interpreter asks of the document it runs in: the data it works on
// besides its own (the variable store, the argument frames of script
// functions, the measuring state of the text output) and what reaches beyond
// the machine (error reports, the backlog, checkpoints, calls into scripts,
// nested runs, drawing text). The script document implements it; the
// interpreter knows nothing else of the document.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/string.h"
#include "script/flag.h"
#include "script/value.h"

class CScript;

using LOCAL_FRAME = std::vector<SCRIPT_VALUE>;

// Filled by the text output while the system flags ask for measuring.
struct TEXT_MEASURE {
    int32_t total = 0;
    std::vector<int32_t> lines;
};

class IScriptHost {
public:
    virtual ~IScriptHost() = default;

    // The variable store; it lives as long as the host.
    virtual FLAG_OBJECT& Variables() = 0;
    // The argument frames of script-function calls, the innermost last.
    virtual std::vector<LOCAL_FRAME>& LocalFrames() = 0;
    virtual TEXT_MEASURE& Measure() = 0;

    // Shows the message in the script-error form; the script goes on.
    virtual void ReportScriptError(const CStringUTF8& message) = 0;
    // The script cannot go on (its code ran out, or a jump left it): the
    // program is to end as after a fatal error.
    virtual void SetFatalError() = 0;
    // Before each text step: the backlog opens the message's entry.
    virtual void RecordMessageEntry() = 0;
    // A checkpoint: the script state is copied into the checkpoint table; a
    // choice checkpoint also makes a record in the choice history.
    virtual void TakeCheckpoint(bool choice) = 0;
    // Calls into a script: the current one and its cursor go on the return stack.
    virtual void EnterScript(std::shared_ptr<CScript> script) = 0;
    // Runs the script on, inside the current instruction, up to its end code.
    virtual void RunScriptToEnd(CScript& script) = 0;
    // "/Config/SceneSkip": text is recorded but not drawn.
    virtual bool IsSceneSkip() const = 0;
    // Draws text at the pen of the system values and writes the pen back;
    // ruby text takes the ruby cell.
    virtual void DrawTextAtPen(const CStringUTF8& text, bool ruby) = 0;
};
