#include "platform/private_profile.h"

#include "platform/whole_file.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

// One line of a file: [begin, contentEnd) is its text, [contentEnd, end) its line ending
// (LF, CR LF, a CR that ends the file, or nothing for a last line without one).
struct Line {
    std::size_t begin;
    std::size_t contentEnd;
    std::size_t end;
};

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t begin = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    while (begin < text.size()) {
        const auto newline = text.find('\n', begin);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
        std::size_t contentEnd = newline == std::string_view::npos ? text.size() : newline;
        if (contentEnd > begin && text[contentEnd - 1] == '\r') {
            --contentEnd;  // CR LF, or a CR that ends the file
        }
        lines.push_back({begin, contentEnd, end});
        begin = end;
    }
    return lines;
}

enum class LineKind { kBlank, kSection, kComment, kEntry, kOther };

struct ParsedLine {
    LineKind kind;
    std::string_view name;   // the section's name, or the entry's key
    std::string_view value;  // the entry's value
};

ParsedLine ParseLine(std::string_view content) {
    const std::string_view text = Trim(content);
    if (text.empty()) {
        return {LineKind::kBlank, {}, {}};
    }
    if (text.front() == '[') {
        const std::string_view inside = text.substr(1);
        return {LineKind::kSection, Trim(inside.substr(0, inside.find(']'))), {}};
    }
    if (text.front() == ';') {
        return {LineKind::kComment, {}, {}};
    }
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) {
        return {LineKind::kOther, {}, {}};
    }
    return {LineKind::kEntry, Trim(text.substr(0, equals)), Trim(text.substr(equals + 1))};
}

// Where the first section named `section` is in `text`, and where its key `key` is.
struct Location {
    bool sectionFound = false;
    std::optional<Line> keyLine;
    Line lastNonBlankLine{};  // of the section, its header included
    std::optional<std::string_view> value;
};

Location Locate(std::string_view text, std::string_view section, std::string_view key) {
    Location location;
    bool inSection = false;
    for (const Line& line : SplitLines(text)) {
        const ParsedLine parsed = ParseLine(text.substr(line.begin, line.contentEnd - line.begin));
        if (parsed.kind == LineKind::kSection) {
            if (location.sectionFound) {
                break;  // only the first section of that name counts
            }
            inSection = EqualsIgnoringCase(parsed.name, section);
            location.sectionFound = inSection;
        }
        if (!inSection) {
            continue;
        }
        if (parsed.kind != LineKind::kBlank) {
            location.lastNonBlankLine = line;
        }
        if (parsed.kind == LineKind::kEntry && EqualsIgnoringCase(parsed.name, key)) {
            location.keyLine = line;
            location.value = parsed.value;
            break;
        }
    }
    return location;
}

// The line ending of the first line of `text`; LF when it has none.
std::string_view LineEndingOf(std::string_view text) {
    const auto newline = text.find('\n');
    return (newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r') ? "\r\n"
                                                                                           : "\n";
}

// What `text` needs at its end so that a line can follow: nothing after LF or when empty, LF
// to complete a CR that ends it, else a whole line break `eol`.
std::string_view LineBreakToEnd(std::string_view text, std::string_view eol) {
    if (text.empty() || text.ends_with('\n')) {
        return {};
    }
    return text.ends_with('\r') ? "\n" : eol;
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// A name that a file gives back unchanged when read: no blanks around it, no line break,
// not taken for a comment or a section header.
bool IsReadableName(std::string_view name) {
    return Trim(name) == name && !HasLineBreak(name) && !name.starts_with(';') &&
           !name.starts_with('[');
}

std::optional<std::string> ReadFileText(const std::string& path) {
    WholeFileRead read = LoadWholeFile(path, SIZE_MAX);
    if (read.status != WholeFileRead::Status::Read) {
        errno = read.error;
        return std::nullopt;
    }
    return std::move(read.bytes);
}

// The text of the file at `path` to be changed: empty when there is no file yet; none when
// the file exists but cannot be read, which must not be taken for an empty file.
std::optional<std::string> ReadFileToChange(const std::string& path) {
    std::optional<std::string> text = ReadFileText(path);
    if (!text && (errno == ENOENT)) {
        return std::string();
    }
    return text;
}

// Writes `text` as the file at `path`, making its missing directories first.
bool ReplaceFile(const std::string& path, std::string_view text) {
    const fs::path directory = fs::path(path).parent_path();
    std::error_code error;
    if (!directory.empty()) {
        fs::create_directories(directory, error);
    }
    return ReplaceWholeFile(path, text);
}

// $HOME, else the home directory of the user's entry in the password database; empty when
// neither is known.
std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return home;
    }
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> storage(16384);
    if (::getpwuid_r(::getuid(), &entry, storage.data(), storage.size(), &found) != 0 ||
        found == nullptr || entry.pw_dir == nullptr) {
        return {};
    }
    return entry.pw_dir;
}

}  // namespace

std::optional<std::string_view> FindProfileValue(std::string_view text, std::string_view section,
                                                 std::string_view key) {
    return Locate(text, section, key).value;
}

std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value) {
    const std::string_view eol = LineEndingOf(text);
    const std::string entry = std::string(key) + "=" + std::string(value);
    const Location location = Locate(text, section, key);
    std::string result;
    if (location.keyLine) {
        const Line& line = *location.keyLine;
        result.append(text.substr(0, line.begin)).append(entry);
        result.append(text.substr(line.contentEnd));
    } else if (location.sectionFound) {
        const Line& last = location.lastNonBlankLine;
        result.append(text.substr(0, last.end));
        result.append(LineBreakToEnd(text.substr(0, last.end), eol));
        result.append(entry).append(eol).append(text.substr(last.end));
    } else {
        result.append(text);
        result.append(LineBreakToEnd(text, eol));
        result.append("[").append(section).append("]").append(eol);
        result.append(entry).append(eol);
    }
    return result;
}

bool IsWritableProfileEntry(std::string_view section, std::string_view key,
                            std::string_view value) {
    return IsReadableName(section) && section.find(']') == std::string_view::npos &&
           IsReadableName(key) && !key.empty() && key.find('=') == std::string_view::npos &&
           !HasLineBreak(value) && Trim(value) == value;
}

int ParseProfileInt(std::string_view value) {
    value = Trim(value);
    bool negative = false;
    if (!value.empty() && (value.front() == '-' || value.front() == '+')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    long long magnitude = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') {
            break;
        }
        magnitude = std::min(magnitude * 10 + (c - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    const long long number = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
}

std::size_t GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, char* buffer, std::size_t size,
                                    const std::string& path) {
    if (size == 0) {
        return 0;
    }
    const std::optional<std::string> text = ReadFileText(path);
    const std::optional<std::string_view> found =
        text ? FindProfileValue(*text, section, key) : std::nullopt;
    const std::string_view value = found.value_or(defaultValue);
    const std::size_t count = std::min(value.size(), size - 1);
    std::copy_n(value.data(), count, buffer);
    buffer[count] = '\0';
    return count;
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::string& path) {
    const std::optional<std::string> text = ReadFileText(path);
    const std::optional<std::string_view> found =
        text ? FindProfileValue(*text, section, key) : std::nullopt;
    return found ? ParseProfileInt(*found) : defaultValue;
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path) {
    return WritePrivateProfileValues(section, {{std::string(key), std::string(value)}}, path);
}

bool WritePrivateProfileValues(std::string_view section,
                               const std::vector<std::pair<std::string, std::string>>& values,
                               const std::string& path) {
    for (const auto& [key, value] : values) {
        if (!IsWritableProfileEntry(section, key, value)) {
            return false;
        }
    }
    std::optional<std::string> text = ReadFileToChange(path);
    if (!text) {
        return false;
    }
    for (const auto& [key, value] : values) {
        *text = SetProfileValue(*text, section, key, value);
    }
    return ReplaceFile(path, *text);
}

std::string UserConfigFilePath(std::string_view fileName) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') {
        return (fs::path(configHome) / fileName).string();
    }
    const std::string home = HomeDirectory();
    if (home.empty()) {
        return {};
    }
    return (fs::path(home) / ".config" / fileName).string();
}
