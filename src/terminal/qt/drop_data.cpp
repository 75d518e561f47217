#include "terminal/qt/drop_data.h"

#include <QFile>
#include <QSysInfo>
#include <QUrl>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// No host, "localhost" and this machine's own name all mean this machine.
bool NamesThisMachine(const QUrl& url) {
    const QString host = url.host();
    return host.isEmpty() || host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 ||
           host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

// The absolute path of this machine's file that `url` names; none for anything else.
std::optional<std::string> LocalPathOf(const QUrl& url) {
    if (!url.isLocalFile() || !NamesThisMachine(url)) {
        return std::nullopt;
    }
    QUrl local = url;
    local.setHost(QString());  // else the host would come back as the path's first part
    std::string path = QFile::encodeName(local.toLocalFile()).toStdString();
    if (!path.starts_with('/') || path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return path;
}

}  // namespace

DropData DropDataOf(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return {};
    }
    std::vector<std::string> paths;
    for (const QUrl& url : data->urls()) {
        std::optional<std::string> path = LocalPathOf(url);
        if (!path) {
            return {};
        }
        paths.push_back(std::move(*path));
    }
    if (paths.empty()) {
        return {};
    }
    return DropData{std::move(paths)};
}
