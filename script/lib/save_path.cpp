/*
 * Builds the paths of save-slot files inside the document's save folder, and turns the platform's
 * last file error into a message in a chosen language. The builders without `special` pick the
 * "SP_" set from the live variables; the overloads with it take the set from the caller.
 */
#include "script/lib/save_path.h"

#include "core/broken_file_text.h"
#include "core/file.h"
#include "platform/file.h"
#include "script/lib/script_document.h"

namespace {

// True only when the value exists, holds an integer rather than text, and equals 1; a shorter
// store or any other value gives the plain set.
bool UsesSpecialSet(const CScriptDocument& doc) {
    const std::vector<SCRIPT_VALUE>& values = doc.variables.values;
    return values.size() > kValueSpecialSet && values[kValueSpecialSet].type == kValueInteger &&
           values[kValueSpecialSet].integer == 1;
}

// The path is the folder, an optional "SP_", the name, the slot padded to at least three digits,
// and the suffix. Slot 7 of the special save data gives the folder followed by
// "SP_SaveData007.dat"; slot 1234 keeps all four digits.
CStringUTF8 SlotPath(const CScriptDocument& doc, const char* name, uint32_t slot,
                     const char* suffix, bool special) {
    return MakeFormattedString("%s%s%s%03u%s", doc.saveFolder.c_str(), special ? "SP_" : "", name,
                               slot, suffix);
}

CStringUTF8 SlotPath(const CScriptDocument& doc, const char* name, uint32_t slot,
                     const char* suffix) {
    return SlotPath(doc, name, slot, suffix, UsesSpecialSet(doc));
}

}  // namespace

CStringUTF8 BuildFlagFilePath(const CScriptDocument& doc, uint32_t slot) {
    return SlotPath(doc, "FLAG", slot, "");
}

CStringUTF8 BuildSaveDataPath(const CScriptDocument& doc, uint32_t slot) {
    return SlotPath(doc, "SaveData", slot, ".dat");
}

// Thumbnails have no chosen-set overload, so their path always follows the live value.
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
    return ShownPath(doc.saveFolder, path);
}

// The read-text record is one file shared by both sets.
CStringUTF8 BuildReadTextPath(const CScriptDocument& doc) {
    return doc.saveFolder + "onemes.dat";
}

// Reads the platform's last error at the moment of the call. Codes outside the list get the
// general text, formatted with the numeric code.
CStringUTF8 LastFileErrorText(int32_t language) {
    const uint32_t e = plat::LastError();
    switch (e) {
        case plat::kErrorFileNotFound:
            return FileErrorFormat(FileError::kFileNotFound, language);
        case plat::kErrorPathNotFound:
            return FileErrorFormat(FileError::kPathNotFound, language);
        case plat::kErrorTooManyOpenFiles:
            return FileErrorFormat(FileError::kTooManyOpenFiles, language);
        case plat::kErrorAccessDenied:
            return FileErrorFormat(FileError::kAccessDenied, language);
        case plat::kErrorSharingViolation:
            return FileErrorFormat(FileError::kSharingViolation, language);
        case plat::kErrorHandleEof:
            return FileErrorFormat(FileError::kEndOfFile, language);
        case plat::kErrorDiskFull:
            return FileErrorFormat(FileError::kDiskFull, language);
        case plat::kErrorIoDevice:
            return FileErrorFormat(FileError::kIoDevice, language);
        case plat::kErrorDirectoryNotSupported:
            return FileErrorFormat(FileError::kDirectory, language);
        default:
            return MakeFormattedString(FileErrorFormat(FileError::kOther, language), e);
    }
}
