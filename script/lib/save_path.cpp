#include "script/lib/save_path.h"

#include "platform/file.h"
#include "script/lib/script_document.h"

namespace {

bool UsesSpecialSet(const CScriptDocument& doc) {
    const std::vector<SCRIPT_VALUE>& values = doc.variables.values;
    return values.size() > kValueSpecialSet && values[kValueSpecialSet].type == kValueInteger &&
           values[kValueSpecialSet].integer == 1;
}

CStringUTF8 SlotPath(const CScriptDocument& doc, const char* name, uint32_t slot,
                     const char* suffix) {
    return MakeFormattedString("%s%s%s%03u%s", doc.saveFolder.c_str(),
                               UsesSpecialSet(doc) ? "SP_" : "", name, slot, suffix);
}

}  // namespace

CStringUTF8 BuildFlagFilePath(const CScriptDocument& doc, uint32_t slot) {
    return SlotPath(doc, "FLAG", slot, "");
}

CStringUTF8 BuildSaveDataPath(const CScriptDocument& doc, uint32_t slot) {
    return SlotPath(doc, "SaveData", slot, ".dat");
}

CStringUTF8 BuildThumbnailPath(const CScriptDocument& doc, uint32_t slot) {
    return SlotPath(doc, "thm", slot, "");
}

CStringUTF8 BuildReadTextPath(const CScriptDocument& doc) {
    return doc.saveFolder + "onemes.dat";
}

CStringUTF8 LastFileErrorText() {
    const uint32_t e = plat::LastError();
    switch (e) {
        case plat::kErrorFileNotFound:
            return "The system cannot find the file specified.";
        case plat::kErrorPathNotFound:
            return "The system cannot find the path specified.";
        case plat::kErrorAccessDenied:
            return "Access is denied.";
        case plat::kErrorSharingViolation:
            return "The process cannot access the file because it is being used by another "
                   "process.";
        case plat::kErrorDiskFull:
            return "There is not enough space on the disk.";
        default:
            return MakeFormattedString("Error %u.", e);
    }
}
