/*
 * Looks up texts in the string table by binary search on id. PromptFor and ToolTipFor then split a
 * command's string at its first newline into the status-bar prompt and the tool tip.
 */
#include "resources/strings.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr bool IsSortedById() {
    return std::is_sorted(std::begin(kStringTable), std::end(kStringTable),
                          [](const StringEntry& a, const StringEntry& b) { return a.id < b.id; });
}
// The check runs at compile time, so an entry added out of id order fails the build instead of
// making lower_bound miss entries.
static_assert(IsSortedById(), "LoadString searches the string table by id");

}  // namespace

std::string_view LoadString(unsigned id) {
    const auto entry =
        std::lower_bound(std::begin(kStringTable), std::end(kStringTable), id,
                         [](const StringEntry& e, unsigned wanted) { return e.id < wanted; });
    // lower_bound stops at the first entry whose id is not below the wanted one; a different id
    // there means the table has no such string.
    if (entry == std::end(kStringTable) || entry->id != id) {
        return {};
    }
    return entry->text;
}

std::string_view PromptFor(unsigned id) {
    const std::string_view text = LoadString(id);
    return text.substr(0, text.find('\n'));
}

std::string_view ToolTipFor(unsigned id) {
    const std::string_view text = LoadString(id);
    const auto newline = text.find('\n');
    return newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
}
