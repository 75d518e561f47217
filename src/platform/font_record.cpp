/*
 * Copies a face name into and out of the record's fixed 32-byte field, keeping at most 31
 * characters so a NUL always follows.
 */
#include "platform/font_record.h"

#include <algorithm>
#include <iterator>

void SetFaceName(LogFont& record, std::string_view name) {
    // Without a NUL, find gives npos and min keeps 31 characters; a 40-character name keeps its
    // first 31.
    name = name.substr(0, std::min(name.find('\0'), kFaceNameSize - 1));
    std::fill(std::begin(record.lfFaceName), std::end(record.lfFaceName), '\0');
    std::copy(name.begin(), name.end(), record.lfFaceName);
}

std::string_view FaceName(const LogFont& record) {
    const std::string_view field(record.lfFaceName, kFaceNameSize - 1);
    return field.substr(0, field.find('\0'));
}
