// Paths of a save slot's files in the save folder. While general value 80 of
// the live variable store holds the integer 1 the "SP_" set is used.
#pragma once
#include <cstdint>

#include "core/broken_file_text.h"  // LastFileErrorText, for the reports of slot files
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
