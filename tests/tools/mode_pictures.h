// The pictures of the extra modes, as the sample game has them: the parts
// sheet "mode_p.akb" (tabs, back button, thumbnail and scene frames with
// their locked placeholders, page arrows and numbers, the music room's
// player buttons, slider knob and digits, in the places the screens read),
// the black "kuro.akb", each screen's background, the thumbnail sheets, the
// music room's track list and the gallery's pictures.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "tests/tools/archive_writer.h"
#include "tests/tools/picture_source.h"

// The parts sheet alone, 2006 x 1176.
std::string BuildModeParts();
// Every picture of the extra modes, added to the layer archive; the scenes
// and characters come from the picture sources in `picturesFolder` (throws
// std::runtime_error when one cannot be read).
void AddModePictures(ArchiveWriter& layers, const std::string& picturesFolder);
// The same pictures as pixels, each with its archive name ("END_BG.AKB").
std::vector<std::pair<std::string, SourcePicture>> ModePictures(const std::string& picturesFolder);
