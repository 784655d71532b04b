// The program's compiled-in string table.
#pragma once
#include <cstdint>

namespace resources {
// The text of a string-table entry, or null when the id has none.
const char* FindString(uint32_t id);
}  // namespace resources
