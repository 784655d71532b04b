// Script files: loaded as the start script of a document without a window
// and run with every library it registers (the variable store, save files,
// backlog, read-text record, choices, waits ...), the save folder a fresh
// temporary one. The run ends with the script or after a budget of steps
// shared by the frame steps, the runs nested inside them and the passes of
// the message pump (a wait of the script passes the time without sleeping:
// a script may wait for hours, as a player may leave a game open).
#include "core/effect_wait.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/script/library_fixture.h"

namespace {

class FuzzDocument : public LibraryDocument, public IMessagePump {
public:
    FuzzDocument() { SetMessagePump(this); }
    ~FuzzDocument() override { SetMessagePump(nullptr); }
    int budget = 4096;
    bool PumpMessages() override { return budget-- > 0; }
    bool PumpOnce() override { return budget-- > 0; }
    void WaitForMessages(uint32_t) override {}
    void ReportScriptError(const CStringUTF8&) override { ++reports; }
    void ShowPlainMessage(const CStringUTF8&) override { ++reports; }
    size_t reports = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietMessageBoxes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzDocument doc;
    doc.variables.name = "start.mes";
    (*doc.files)["start.mes"] = std::vector<uint8_t>(data, data + size);
    // An engine message that leaves a step ends the run, as it ends the
    // program (a script that is not one, a script file that is missing).
    try {
        doc.Start("start.mes");
        while (doc.budget-- > 0 && doc.ScriptFrame() != 0) {
        }
    } catch (const CStringBase&) {
    }
    return 0;
}
