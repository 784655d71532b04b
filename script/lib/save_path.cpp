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
                     const char* suffix, bool special) {
    return MakeFormattedString("%s%s%s%03u%s", doc.saveFolder.c_str(), special ? "SP_" : "", name,
                               slot, suffix);
}

CStringUTF8 SlotPath(const CScriptDocument& doc, const char* name, uint32_t slot,
                     const char* suffix) {
    return SlotPath(doc, name, slot, suffix, UsesSpecialSet(doc));
}

// The last name of a path, without the separator it may end in.
std::string LastName(std::string path) {
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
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

CStringUTF8 BuildFlagFilePath(const CScriptDocument& doc, uint32_t slot, bool special) {
    return SlotPath(doc, "FLAG", slot, "", special);
}

CStringUTF8 BuildSaveDataPath(const CScriptDocument& doc, uint32_t slot, bool special) {
    return SlotPath(doc, "SaveData", slot, ".dat", special);
}

CStringUTF8 ShownSavePath(const CScriptDocument& doc, const CStringUTF8& path) {
    const std::string folder = LastName(doc.saveFolder.Str());
    const std::string name = LastName(path.Str());
    return CStringUTF8(folder.empty() ? name : folder + "/" + name);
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
        case plat::kErrorTooManyOpenFiles:
            return "The system cannot open the file.";
        case plat::kErrorAccessDenied:
            return "Access is denied.";
        case plat::kErrorSharingViolation:
            return "The process cannot access the file because it is being used by another "
                   "process.";
        case plat::kErrorHandleEof:
            return "Reached the end of the file.";
        case plat::kErrorDiskFull:
            return "There is not enough space on the disk.";
        case plat::kErrorIoDevice:
            return "The request could not be performed because of an I/O device error.";
        default:
            return MakeFormattedString("Error %u.", e);
    }
}
