// The file list the terminal takes from dragged data: only files of this machine, each named by
// its absolute path; anything else makes the whole drag no file list.
#include <QMimeData>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "terminal/qt/drop_data.h"

namespace {

using Paths = std::optional<std::vector<std::string>>;

Paths FilesOf(const QByteArray& uriList) {
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uriList);
    return DropDataOf(&data).files;
}

TEST(DropData, TakesFilesOfThisMachineOnly) {
    const QByteArray thisHost = QSysInfo::machineHostName().toUtf8();
    struct Case {
        QByteArray uriList;
        Paths files;
    };
    const Case cases[] = {
        {"file:///home/u/a.txt\r\n", {{"/home/u/a.txt"}}},
        {"file:///a\r\nfile:///b%20c\r\n", {{"/a", "/b c"}}},
        {"file://localhost/a\r\n", {{"/a"}}},
        {"file://" + thisHost + "/a\r\n", {{"/a"}}},
        {"file://elsewhere.invalid/a\r\n", std::nullopt},  // another machine's file
        {"file:a\r\n", std::nullopt},                      // relative to no known folder
        {"file:\r\n", std::nullopt},                       // no path at all
        {"file:///a%00b\r\n", std::nullopt},               // "/a" would be read instead
        {"file:///a\r\nhttps://example.com/b\r\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& dropCase : cases) {
        EXPECT_EQ(FilesOf(dropCase.uriList), dropCase.files) << dropCase.uriList.toStdString();
    }
}

TEST(DropData, NoDataNoFiles) {
    EXPECT_FALSE(DropDataOf(nullptr).files);
    QMimeData text;
    text.setText(QStringLiteral("/home/u/a.txt"));
    EXPECT_FALSE(DropDataOf(&text).files);
}

}  // namespace
