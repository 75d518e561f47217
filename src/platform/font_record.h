#pragma once
// The font record, and the platform's font services that make fonts from records.
//
// A record describes a font by the values the settings file stores; the platform matches it
// to the nearest font it has. Making a font needs the window system, so it sits behind
// FontFactory; tests use a fake.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// Size of the face name field, its NUL included: at most 31 characters.
inline constexpr std::size_t kFaceNameSize = 32;

struct LogFont {
    std::int32_t lfHeight = 0;       // < 0: character height without leading; 0: the default
    std::int32_t lfWidth = 0;        // average character width; 0: suits the height
    std::int32_t lfEscapement = 0;   // angle of the text line, tenths of a degree
    std::int32_t lfOrientation = 0;  // angle of each character, tenths of a degree
    std::int32_t lfWeight = 0;       // 0 to 1000; 400 normal
    std::uint8_t lfItalic = 0;       // nonzero: italic
    std::uint8_t lfUnderline = 0;    // nonzero: underlined
    std::uint8_t lfStrikeOut = 0;    // nonzero: struck out
    std::uint8_t lfCharSet = 0;      // 0 ANSI, 1 default
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;  // pitch in bits 0-1, family in bits 4-7
    char lfFaceName[kFaceNameSize] = {};

    // Equal when every field is, all 32 bytes of the face name field included.
    bool operator==(const LogFont&) const = default;
};

// Stores the first 31 characters of `name` (up to a NUL in it) in the record's face name,
// and fills the rest of the field with NULs.
void SetFaceName(LogFont& record, std::string_view name);

// The record's face name: the characters before its NUL, at most 31 even when the field
// holds no NUL.
std::string_view FaceName(const LogFont& record);

// A font confirmed in a font dialog.
struct FontChoice {
    LogFont record;
    int pointSize = 0;  // tenths of a point
};

// A font made by the platform; the platform's font is released when this is destroyed.
class Font {
  public:
    virtual ~Font() = default;
};

// The platform's font services.
class FontFactory {
  public:
    virtual ~FontFactory() = default;

    // Makes the font nearest to `record`. Returns null when no font can be made.
    virtual std::unique_ptr<Font> CreateFontIndirect(const LogFont& record) = 0;

    // The record of `font`, made by this factory: the record it was made from.
    virtual LogFont RecordOf(const Font& font) const = 0;

    // Vertical dots per inch of the screen.
    virtual int ScreenDpiY() const = 0;
};
