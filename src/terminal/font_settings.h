#pragma once
// The terminal font's settings: section "Font" of the settings file "KrdtlUsb.ini", fifteen
// keys. The font is built from the file at every initial update of the view and the file is
// rewritten whenever the user confirms a font.

#include <memory>
#include <string>

#include "platform/font_record.h"

// The settings file of this user: "KrdtlUsb.ini" in the per-user configuration directory
// ($XDG_CONFIG_HOME, by default ~/.config). Empty when no home directory is known.
std::string SettingsFilePath();

// Makes the terminal font from the settings file at `settingsPath`. The face name comes from
// "FaceName" (default "FixedSys"; 63 characters read, the first 31 used, an empty name kept
// as empty) by way of a point font of "Size" tenths of a point (default 90); every other field
// comes from its own key ("Height" 0, "Width" 0, "Escapement" 0, "Orientation" 0, "Weight"
// 400, "Italic" 0, "Underline" 0, "StrikeOut" 0, "CharSet" 0, "OutPrecision" 1,
// "ClipPrecision" 2, "Quality" 1, "PitchAndFamily" 49), the 8-bit fields taking the low 8 bits
// of the number. So "Size" does not change the font, and a missing "Height" is height 0.
// Returns the font, or null when it cannot be made. The file is only read, never created.
std::unique_ptr<Font> LoadFontSettings(FontFactory& fonts, const std::string& settingsPath);

// The point size "Size" of the settings file at `settingsPath`, in tenths of a point (90 when
// the key or the file is missing).
int FontSizeSetting(const std::string& settingsPath);

// Writes the fifteen keys of a confirmed font to section "Font" of the settings file at
// `settingsPath`: "Size" (`pointSize`, tenths of a point), then the record's fields in the
// record's order as signed decimal numbers (the 8-bit fields as 0 to 255), and "FaceName"
// last. Other keys, sections and lines of the file stay as they are. The keys are written
// together in one replacement of the file, so it never holds some of them only. Returns true
// when the file was written; false leaves it unchanged.
bool WriteFontSettings(const LogFont& record, int pointSize, const std::string& settingsPath);
