// Library 13: drives the document's animation manager (10 groups of 32 cel
// programs); some sub-commands wait on the main thread for entries to finish.
#pragma once
#include <functional>

#include "script/lib/func.h"
#include "script/lib/library_services.h"

class CFuncAnime : public IFunc {
public:
    explicit CFuncAnime(CScriptDocument& doc) : IFunc(doc) {}
    void Execute(CScript& script) override;

private:
    // Pumps, serves the system requests and tests done until it holds; a
    // quit ends it (false). With skippable set the skip input ends it too.
    bool WaitUntil(const std::function<bool()>& done, bool skippable);
    bool Inside(int32_t group, int32_t entry);
};
