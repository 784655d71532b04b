#include "script/script_archive.h"

CScriptArchive::CScriptArchive(const CStringUTF8& list, bool compressed)
    : archives_(std::make_unique<CArchiveManager>(list, compressed, false)) {}

std::vector<uint8_t> CScriptArchive::ReadEntry(const CStringUTF8& name) {
    archives_->OpenEntry(name);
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
