/*
 * Reads and writes the application's settings in a per-user INI file through QSettings.
 * LoadAppSettings gathers up to the given number of recent-file entries and the preview page
 * count. SaveAppSettings replaces the recent-file section whole, then writes the list back.
 */
#include "shell/app_settings.h"

#include <QSettings>

namespace {

const QString kRecentFileSection = QStringLiteral("Recent File List");
const QString kRecentFileKey = QStringLiteral("File%1");
const QString kPreviewPagesKey = QStringLiteral("Settings/PreviewPages");

}  // namespace

AppSettings LoadAppSettings(int recentFileCount) {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kSettingsOrganization,
                       kSettingsApplication);
    AppSettings loaded;
    settings.beginGroup(kRecentFileSection);
    // Keys start at File1, so list entry i is stored under File(i+1); an empty or missing key is
    // skipped, so a gap at File2 moves File3 up to second place.
    for (int i = 1; i <= recentFileCount; ++i) {
        const QString path = settings.value(kRecentFileKey.arg(i)).toString();
        if (!path.isEmpty()) {
            loaded.recentFiles.push_back(path.toStdString());
        }
    }
    settings.endGroup();
    loaded.previewPages = settings.value(kPreviewPagesKey, 0).toInt();
    return loaded;
}

bool SaveAppSettings(const AppSettings& values) {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kSettingsOrganization,
                       kSettingsApplication);
    // Removing the section first drops keys past the new list's end: a list shrinking from 4
    // entries to 2 would otherwise keep File3 and File4.
    settings.remove(kRecentFileSection);
    settings.beginGroup(kRecentFileSection);
    for (std::size_t i = 0; i < values.recentFiles.size(); ++i) {
        settings.setValue(kRecentFileKey.arg(i + 1), QString::fromStdString(values.recentFiles[i]));
    }
    settings.endGroup();
    if (values.previewPages != 0) {
        settings.setValue(kPreviewPagesKey, values.previewPages);
    }
    settings.sync();
    // sync() writes the file, and status() then reports any access or format error from that
    // write.
    return settings.status() == QSettings::NoError;
}
