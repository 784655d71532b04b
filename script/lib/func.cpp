/*
 * Carries out the base library's stack access and its reporting of script errors and file
 * failures. While reports are held, file reports go through ReportError. Otherwise they go to a
 * plain box, shown once per path using the document's brokenFiles and unwrittenFiles sets. Written
 * clears a path from unwrittenFiles so that its next failed write is told again.
 */
#include "script/lib/func.h"

#include "core/broken_file_text.h"
#include "core/effect_wait.h"
#include "platform/file.h"
#include "script/lib/save_path.h"
#include "script/lib/script_document.h"

IFunc::IFunc(CScriptDocument& doc) : doc_(doc), manager_(doc.Manager()), store_(doc.variables) {}

SCRIPT_VALUE IFunc::Pop() {
    return manager_.PopValue();
}

void IFunc::PushInt(int32_t i) {
    manager_.PushInt(i);
}

void IFunc::PushText(const CStringUTF8& text) {
    manager_.Push(SCRIPT_VALUE::Text(text));
}

void IFunc::ReportError(const CStringUTF8& message) {
    // While reports are held, only the first one is kept and later ones are dropped.
    if (held_ != nullptr) {
        if (held_->IsEmpty()) *held_ = message;
        return;
    }
    doc_.ReportScriptError(message);
}

bool IFunc::IsMissing() {
    // Reads the platform's last error, so it must run right after the failed read and before any
    // other call that can set that error.
    const uint32_t error = plat::LastError();
    return error == plat::kErrorFileNotFound || error == plat::kErrorPathNotFound;
}

void IFunc::ReportNotRead(const CStringUTF8& path) {
    if (!IsMissing()) return ReportUnread(path);
    // A file this run could not write is missing for that reason, which the
    // player was told.
    if (!ReportsHeld() && doc_.unwrittenFiles.count(path.Str()) != 0) return;
    ReportError(TellFixedText(MakeFormattedString("%s が存在しません", path.c_str()), 3,
                              BrokenFile::kNotThere, PlayerLanguage(),
                              LastFileErrorText(PlayerLanguage())));
}

void IFunc::ReportUnread(const CStringUTF8& path) {
    // Named once, as a broken file is, as the player finds it and in a plain
    // box, as a failed write is.
    const CStringUTF8 reason = LastFileErrorText(PlayerLanguage());
    const CStringUTF8 text =
        MakeFormattedString(BrokenFileFormat(BrokenFile::kFileNotRead, PlayerLanguage()),
                            ShownSavePath(doc_, path).c_str(), reason.c_str());
    if (ReportsHeld()) return ReportError(text);
    // insert returns true only for a path not yet recorded, so the box shows once per path;
    // nothing here removes the path again.
    if (doc_.brokenFiles.insert(path.Str()).second) doc_.ShowPlainMessage(text);
}

void IFunc::ReportNotThere(const CStringUTF8& path) {
    if (!ReportsHeld() && doc_.unwrittenFiles.count(path.Str()) != 0) return;
    const CStringUTF8 text = TellFixedText(
        MakeFormattedString("%s が存在しません", ShownSavePath(doc_, path).c_str()), 3,
        BrokenFile::kNotThere, PlayerLanguage(), LastFileErrorText(PlayerLanguage()));
    if (ReportsHeld()) return ReportError(text);
    if (doc_.brokenFiles.insert(path.Str()).second) doc_.ShowPlainMessage(text);
}

void IFunc::ReportNotWritten(const CStringUTF8& path, const char* fixed) {
    const CStringUTF8 text = TellFixedText(
        MakeFormattedString(fixed, ShownSavePath(doc_, path).c_str()), 3, BrokenFile::kNotCreated,
        PlayerLanguage(), LastFileErrorText(PlayerLanguage()));
    TellNotWritten(path, text);
}

void IFunc::TellNotWritten(const CStringUTF8& path, const CStringUTF8& text) {
    if (ReportsHeld()) return ReportError(text);
    // The same once-per-path rule applies here, on the set that Written clears.
    if (doc_.unwrittenFiles.insert(path.Str()).second) doc_.ShowPlainMessage(text);
}

void IFunc::Written(const CStringUTF8& path) {
    doc_.unwrittenFiles.erase(path.Str());
}

int32_t IFunc::SystemInt(uint32_t index) const {
    return ::SystemInt(store_, index);
}

bool IFunc::SkipInput() {
    IWaitInput* in = doc_.ViewInput();
    // Returns false when the document has no input view.
    return in &&
           (in->IsKeyDown(0x01) || in->IsKeyDown(0xD3) || in->IsRightDown() || in->GetTouchHold());
}
