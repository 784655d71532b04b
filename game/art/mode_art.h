// The pictures of the extra modes, drawn into the layer archive.
#pragma once
#include "tests/tools/archive_writer.h"

void AddModePictures(ArchiveWriter& layers);
