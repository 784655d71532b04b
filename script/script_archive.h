// The script archive over the engine's archive manager: whole entries read
// by name, a loose file of the name in the working directory first.
#pragma once
#include <memory>

#include "core/archive.h"
#include "script/script.h"

class CScriptArchive : public IScriptArchive {
public:
    // list: ";"-separated archive names ("/GameFile/ScriptArchive/File");
    // compressed: "/GameFile/ScriptArchive/Encode" is 1.
    CScriptArchive(const CStringUTF8& list, bool compressed);
    std::vector<uint8_t> ReadEntry(const CStringUTF8& name) override;

private:
    std::unique_ptr<CArchiveManager> archives_;
};
