#include "script/script_archive.h"

CScriptArchive::CScriptArchive(const CStringUTF8& list, bool compressed)
    : archives_(std::make_unique<CArchiveManager>(list, compressed, false)) {}

std::vector<uint8_t> CScriptArchive::ReadEntry(const CStringUTF8& name) {
    try {
        archives_->OpenEntry(name);
    } catch (const CStringUTF8&) {
        // A script that is nowhere while an archive of the list is missing
        // or broken: that archive is what the game maker has to mend.
        CStringUTF8 unopened = archives_->UnopenedArchiveMessage();
        if (!unopened.IsEmpty()) throw CString(unopened);
        throw;
    }
    std::vector<uint8_t> bytes(archives_->GetSize());
    try {
        if (!bytes.empty()) archives_->Read(bytes.data());
    } catch (...) {
        archives_->CloseEntry();
        throw;
    }
    archives_->CloseEntry();
    return bytes;
}
