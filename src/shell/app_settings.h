#pragma once
// The application's own settings, read at start and written at the end, in one place: the
// recent-file list and the print preview's page count. They live in an INI file of QSettings
// for this user, under the organisation "Local AppWizard-Generated Applications" and the
// application "KrdtlUsb" ($XDG_CONFIG_HOME/Local AppWizard-Generated Applications/KrdtlUsb.ini):
//
//   [Recent File List]  File1 ... File4, newest first
//   [Settings]          PreviewPages, written only when it is not 0
//
// (QSettings writes the blanks of a section's name as "%20".)

#include <string>
#include <vector>

inline constexpr const char* kSettingsOrganization = "Local AppWizard-Generated Applications";
inline constexpr const char* kSettingsApplication = "KrdtlUsb";

struct AppSettings {
    std::vector<std::string> recentFiles;  // newest first
    int previewPages = 0;                  // 0 when never set
};

// Reads the settings; what is missing reads as empty or 0. Entries beyond `recentFileCount`
// are ignored.
AppSettings LoadAppSettings(int recentFileCount);

// Writes the settings: the recent-file section is replaced by the list's entries, and the
// page count is written when it is not 0. Returns false when the file could not be written.
bool SaveAppSettings(const AppSettings& settings);
