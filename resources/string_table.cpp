/*
 * Looks strings up by id in a small compiled-in table.
 */
#include "resources/string_table.h"

#include <algorithm>
#include <iterator>

namespace resources {
namespace {
struct Entry {
    uint32_t id;
    const char* text;
};
// Sorted by id.
constexpr Entry kStrings[] = {
    {101, "tavrosel_re"},
    {109, "screen1.html"},
    {115, "config.xml"},
};
}  // namespace

// Uses a binary search through lower_bound, which needs kStrings kept sorted by id; an absent id
// gives null.
const char* FindString(uint32_t id) {
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const Entry& e, uint32_t v) { return e.id < v; });
    return it != std::end(kStrings) && it->id == id ? it->text : nullptr;
}
}  // namespace resources
