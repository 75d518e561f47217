#pragma once
// File names are bytes on this system, not always valid UTF-8. The shell holds them in
// QStrings without losing a byte: valid UTF-8 reads as Qt reads it, and each byte that is not
// part of a valid UTF-8 sequence stands as a lone surrogate, U+DC80 to U+DCFF, which no valid
// UTF-8 name can give. Paths go to the system through FileNameToBytes, never through Qt's own
// conversion, which would turn such bytes into U+FFFD and name another file.

#include <QString>

#include <string>
#include <string_view>

// The name made of `bytes`.
QString FileNameFromBytes(std::string_view bytes);

// The bytes of `name`, as FileNameFromBytes took them.
std::string FileNameToBytes(const QString& name);

// `name` for people to read: a byte that is not UTF-8 shows as U+FFFD.
QString DisplayedFileName(const QString& name);
