#include "terminal/qt/drop_data.h"

#include <QFile>
#include <QUrl>

#include <string>
#include <utility>
#include <vector>

DropData DropDataOf(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return {};
    }
    std::vector<std::string> paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            return {};
        }
        paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    if (paths.empty()) {
        return {};
    }
    return DropData{std::move(paths)};
}
