#pragma once
// The version block: the numbers and texts the program reports about itself.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct VersionString {
    std::string_view key;
    std::string_view value;
};

inline constexpr std::array<std::uint16_t, 4> kFileVersion = {1, 0, 1, 0};
inline constexpr std::array<std::uint16_t, 4> kProductVersion = {1, 0, 1, 0};

// The texts of the block, keys as the block names them. The descriptions are spelt exactly so,
// misspellings included: they are the program's texts, not slips to mend.
inline constexpr VersionString kVersionStrings[] = {
    {"Comments", ""},
    {"CompanyName", ""},
    {"FileDescription", "KrdtlUsb MFC Apprication"},
    {"FileVersion", "1, 0, 1, 0"},
    {"InternalName", "KrdtlUsb"},
    {"LegalTrademarks", ""},
    {"OriginalFilename", "KrdtlUsb.EXE"},
    {"PrivateBuild", ""},
    {"ProductName", "KrdtlUsb Apprication"},
    {"ProductVersion", "1, 0, 1, 0"},
    {"SpecialBuild", ""},
};

// The block's translation: Japanese, Unicode code page.
inline constexpr std::uint16_t kVersionLanguage = 0x0411;
inline constexpr std::uint16_t kVersionCodePage = 1200;

// The value of text `key` of the block; empty when the block has no such text.
constexpr std::string_view VersionText(std::string_view key) {
    for (const VersionString& entry : kVersionStrings) {
        if (entry.key == key) {
            return entry.value;
        }
    }
    return {};
}

// `version` with dots between its four numbers, as "1.0.1.0".
std::string DottedVersion(const std::array<std::uint16_t, 4>& version);
