#include "terminal/font_settings.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/private_profile.h"

namespace {

constexpr std::string_view kSettingsFileName = "KrdtlUsb.ini";
constexpr std::string_view kSection = "Font";
constexpr std::string_view kDefaultFaceName = "FixedSys";
constexpr int kDefaultPointSize = 90;        // tenths of a point
constexpr std::uint8_t kDefaultCharSet = 1;  // of the point font only

// The record of a point font of `pointSize` tenths of a point: every field 0 except the
// default character set, the face name and the height in screen dots (negative: the height
// of the characters). The height is computed wide and clamped, so no size in the file can
// overflow it.
LogFont PointFontRecord(std::string_view faceName, int pointSize, int dpi) {
    LogFont record;
    record.lfCharSet = kDefaultCharSet;
    SetFaceName(record, faceName);
    const std::int64_t dots = std::llabs(static_cast<std::int64_t>(dpi) * pointSize / 720);
    record.lfHeight = static_cast<std::int32_t>(
        -std::min<std::int64_t>(dots, std::numeric_limits<std::int32_t>::max()));
    return record;
}

int ReadInt(std::string_view key, int defaultValue, const std::string& path) {
    return GetPrivateProfileInt(kSection, key, defaultValue, path);
}

// The low 8 bits of the number in the file (257 gives 1, -1 gives 255).
std::uint8_t ReadByte(std::string_view key, int defaultValue, const std::string& path) {
    return static_cast<std::uint8_t>(ReadInt(key, defaultValue, path));
}

void ReadFields(LogFont& record, const std::string& path) {
    record.lfHeight = ReadInt("Height", 0, path);
    record.lfWidth = ReadInt("Width", 0, path);
    record.lfEscapement = ReadInt("Escapement", 0, path);
    record.lfOrientation = ReadInt("Orientation", 0, path);
    record.lfWeight = ReadInt("Weight", 400, path);
    record.lfItalic = ReadByte("Italic", 0, path);
    record.lfUnderline = ReadByte("Underline", 0, path);
    record.lfStrikeOut = ReadByte("StrikeOut", 0, path);
    record.lfCharSet = ReadByte("CharSet", 0, path);
    record.lfOutPrecision = ReadByte("OutPrecision", 1, path);
    record.lfClipPrecision = ReadByte("ClipPrecision", 2, path);
    record.lfQuality = ReadByte("Quality", 1, path);
    record.lfPitchAndFamily = ReadByte("PitchAndFamily", 49, path);
}

}  // namespace

std::string SettingsFilePath() {
    return UserConfigFilePath(kSettingsFileName);
}

std::unique_ptr<Font> LoadFontSettings(FontFactory& fonts, const std::string& settingsPath) {
    char faceName[64];
    GetPrivateProfileString(kSection, "FaceName", kDefaultFaceName, faceName, sizeof faceName,
                            settingsPath);
    const int pointSize = FontSizeSetting(settingsPath);

    // The point font contributes its face name; should it fail, its record serves the same.
    LogFont record = PointFontRecord(faceName, pointSize, fonts.ScreenDpiY());
    if (const std::unique_ptr<Font> pointFont = fonts.CreateFontIndirect(record)) {
        record = fonts.RecordOf(*pointFont);
    }
    ReadFields(record, settingsPath);
    return fonts.CreateFontIndirect(record);
}

int FontSizeSetting(const std::string& settingsPath) {
    return ReadInt("Size", kDefaultPointSize, settingsPath);
}

bool WriteFontSettings(const LogFont& record, int pointSize, const std::string& settingsPath) {
    const auto number = [](int value) { return std::to_string(value); };
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"Size", number(pointSize)},
        {"Height", number(record.lfHeight)},
        {"Width", number(record.lfWidth)},
        {"Escapement", number(record.lfEscapement)},
        {"Orientation", number(record.lfOrientation)},
        {"Weight", number(record.lfWeight)},
        {"Italic", number(record.lfItalic)},
        {"Underline", number(record.lfUnderline)},
        {"StrikeOut", number(record.lfStrikeOut)},
        {"CharSet", number(record.lfCharSet)},
        {"OutPrecision", number(record.lfOutPrecision)},
        {"ClipPrecision", number(record.lfClipPrecision)},
        {"Quality", number(record.lfQuality)},
        {"PitchAndFamily", number(record.lfPitchAndFamily)},
        {"FaceName", std::string(FaceName(record))},
    };
    return WritePrivateProfileValues(kSection, keys, settingsPath);
}
