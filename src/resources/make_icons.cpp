// Writes the program's icon as PNG files for the desktop: krdtlusb.png (32 by 32) and
// krdtlusb-16.png (16 by 16) in the directory given as the only argument.

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>

#include "resources/images.h"

namespace {

bool WriteIcon(const QDir& directory, const char* name, int size) {
    const QString path = directory.filePath(QString::fromLatin1(name));
    if (!AppIconImage(size).save(path, "PNG")) {
        std::fprintf(stderr, "krdtl_make_icons: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: krdtl_make_icons DIRECTORY\n");
        return 2;
    }
    const QDir directory(QString::fromLocal8Bit(argv[1]));
    const bool written =
        WriteIcon(directory, "krdtlusb.png", 32) && WriteIcon(directory, "krdtlusb-16.png", 16);
    return written ? 0 : 1;
}
