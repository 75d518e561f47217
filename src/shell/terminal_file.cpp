#include "shell/terminal_file.h"

#include <QFile>
#include <QSaveFile>

LoadResult LoadTerminalFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {LoadStatus::CannotOpen, {}, file.errorString()};
    }
    const qint64 size = file.size();
    if (size > kMaxTerminalFileSize) {
        return {LoadStatus::TooLarge, {}, {}};
    }
    if (size == 0) {
        return {LoadStatus::Empty, {}, {}};
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    qint64 total = 0;
    while (total < size) {
        const qint64 count = file.read(text.data() + total, size - total);
        if (count <= 0) {
            const QString reason =
                count < 0 ? file.errorString() : QStringLiteral("the file ended early");
            return {LoadStatus::ReadFailed, {}, reason};
        }
        total += count;
    }
    return {LoadStatus::Loaded, std::move(text), {}};
}

StoreResult StoreTerminalFile(const QString& path, const std::string& text) {
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        return {false, file.errorString()};
    }
    if (file.write(text.data(), static_cast<qint64>(text.size())) !=
        static_cast<qint64>(text.size())) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return {false, reason};
    }
    if (!file.commit()) {
        return {false, file.errorString()};
    }
    return {true, {}};
}
