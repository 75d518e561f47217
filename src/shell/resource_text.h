#pragma once
// The tables' UTF-8 texts as Qt strings.

#include <QString>

#include <string_view>

#include "resources/strings.h"

inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// String `id` of the string table; empty when the table has none.
inline QString StringResource(unsigned id) {
    return ToQString(LoadString(id));
}
