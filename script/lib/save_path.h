// Paths of a save slot's files in the save folder. While general value 80 of
// the live variable store holds the integer 1 the "SP_" set is used.
#pragma once
#include <cstdint>

#include "core/string.h"

class CScriptDocument;

CStringUTF8 BuildFlagFilePath(const CScriptDocument& doc, uint32_t slot);
CStringUTF8 BuildSaveDataPath(const CScriptDocument& doc, uint32_t slot);
CStringUTF8 BuildThumbnailPath(const CScriptDocument& doc, uint32_t slot);
// The read-text record, "onemes.dat" in the save folder.
CStringUTF8 BuildReadTextPath(const CScriptDocument& doc);
// The text of the platform's last file error, for "cannot be created" reports.
CStringUTF8 LastFileErrorText();
