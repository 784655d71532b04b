// Paths of a save slot's files in the save folder. While general value 80 of
// the live variable store holds the integer 1 the "SP_" set is used.
#pragma once
#include <cstdint>

#include "core/string.h"

class CScriptDocument;

CStringUTF8 BuildFlagFilePath(const CScriptDocument& doc, uint32_t slot);
CStringUTF8 BuildSaveDataPath(const CScriptDocument& doc, uint32_t slot);
CStringUTF8 BuildThumbnailPath(const CScriptDocument& doc, uint32_t slot);
// The same of a chosen set ("SP_" when `special`), whatever value 80 holds.
CStringUTF8 BuildFlagFilePath(const CScriptDocument& doc, uint32_t slot, bool special);
CStringUTF8 BuildSaveDataPath(const CScriptDocument& doc, uint32_t slot, bool special);
// A file of the save folder as the player finds it beside the game: the
// folder's own name and the file's ("Save/FLAG000").
CStringUTF8 ShownSavePath(const CScriptDocument& doc, const CStringUTF8& path);
// The read-text record, "onemes.dat" in the save folder.
CStringUTF8 BuildReadTextPath(const CScriptDocument& doc);
// The text of the platform's last file error in a language (0 to 3, as the
// document's), for "cannot be created" and "cannot be read" reports.
CStringUTF8 LastFileErrorText(int32_t language);
