#pragma once
// Private-profile (INI) files: sections headed by "[name]" lines, each followed by "key=value"
// lines.
//
// How a file is read:
//   - Lines end with LF; a CR before the LF belongs to the line ending. A UTF-8 byte order
//     mark at the start of the file is ignored.
//   - A line whose first non-blank character is '[' heads a section; the name is what stands
//     between the '[' and the next ']', without surrounding blanks.
//   - In a section, a line with '=' holds a key and its value: the key is the text before the
//     first '=' and the value the text after it, both without surrounding blanks. Lines whose
//     first non-blank character is ';' are comments; other lines are ignored.
//   - Section and key names match without regard to ASCII case. Where a section or a key
//     appears more than once, the first one counts, for reading and for writing alike.
//   - Bytes are 8-bit characters; nothing is converted.
// A file is only ever read whole, and only ever replaced whole (see WritePrivateProfileValues).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Copies the value of `key` in `section` of the file at `path` into `buffer`, cut to
// `size` - 1 characters and ended with a NUL; `defaultValue`, cut the same way, when the file,
// the section or the key is missing or the file cannot be read. Returns the number of
// characters copied, without the NUL. With `size` 0 nothing is copied and 0 is returned.
// The file is never created or changed.
std::size_t GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, char* buffer, std::size_t size,
                                    const std::string& path);

// Reads the value of `key` in `section` of the file at `path` as a signed decimal integer;
// `defaultValue` when the file, the section or the key is missing or the file cannot be read.
// A value is read by ParseProfileInt. The file is never created or changed.
int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::string& path);

// Sets `key` in `section` of the file at `path` to `value`, as WritePrivateProfileValues does
// for one key. Returns true when the file was written.
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path);

// Sets each key of `values` in `section` of the file at `path`, in the order given, and
// writes the file once. An existing key's line is replaced by "key=value"; a missing key is
// added after the last non-blank line of the section; a missing section is added at the end
// of the file, and a missing file is created (with its missing directories). Every other byte
// of the file stays as it was; added lines end like the file's first line (LF in a new file).
// The file is replaced whole by ReplaceWholeFile: a crash or a full disk leaves either the old
// or the new file, the new one keeps the old one's permissions, a symbolic link is written
// through and a hard link keeps its tie. Returns false, the file unchanged, when a name or value
// could not be read back as written (an empty key; a line break anywhere; '=' in a key; ']' in
// a section; a name or a value with blanks around it; a name starting with ';' or '['), or when
// the file cannot be read, or written by this user (a read-only file is never written).
bool WritePrivateProfileValues(std::string_view section,
                               const std::vector<std::pair<std::string, std::string>>& values,
                               const std::string& path);

// The value of `key` in `section` of the file contents `text`, by the rules above; none when
// the section or the key is missing.
std::optional<std::string_view> FindProfileValue(std::string_view text, std::string_view section,
                                                 std::string_view key);

// `text` with `key` of `section` set to `value`, by the rules of WritePrivateProfileValues.
// The names and value must be writable (see IsWritableProfileEntry).
std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value);

// Whether `section`, `key` and `value` would be read back from a file exactly as written.
bool IsWritableProfileEntry(std::string_view section, std::string_view key, std::string_view value);

// A value read as an integer: optional blanks, an optional sign, then the leading decimal
// digits; 0 when there are none ("12px" is 12, "abc" and "" are 0, "-0x10" is 0). A number
// beyond the range of int is taken as the nearest int.
int ParseProfileInt(std::string_view value);

// The path of the per-user settings file `fileName`: in $XDG_CONFIG_HOME when that is an
// absolute path, otherwise in .config under the home directory ($HOME, else the user's entry
// in the password database). Empty when no home directory can be found.
std::string UserConfigFilePath(std::string_view fileName);
