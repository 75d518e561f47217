/*
 * Loads and stores terminal text files through the platform's whole-file calls. Each read status
 * becomes a LoadStatus, and an errno becomes a reason that a message can show.
 */
#include "shell/terminal_file.h"

#include <cerrno>
#include <cstring>

#include "platform/whole_file.h"
#include "shell/file_name.h"

namespace {

// Why a file could not be read or written, for a message.
QString Reason(int error) {
    switch (error) {
        // A read failure with no errno is taken as the file ending early.
        case 0:
            return QStringLiteral("the file ended early");
        case ENODEV:  // a FIFO, a device, a socket
            return QStringLiteral("not a regular file");
        default:
            return QString::fromLocal8Bit(std::strerror(error));
    }
}

}  // namespace

LoadResult LoadTerminalFile(const QString& path) {
    WholeFileRead read = LoadWholeFile(FileNameToBytes(path), kMaxTerminalFileSize);
    switch (read.status) {
        case WholeFileRead::Status::Read:
            if (read.bytes.empty()) {
                return {LoadStatus::Empty, {}, {}};
            }
            return {LoadStatus::Loaded, std::move(read.bytes), {}};
        case WholeFileRead::Status::TooLarge:
            return {LoadStatus::TooLarge, {}, {}};
        case WholeFileRead::Status::ReadFailed:
            return {LoadStatus::ReadFailed, {}, Reason(read.error)};
        case WholeFileRead::Status::CannotOpen:
            // CannotOpen falls through to the return after the switch, which also covers any
            // status the switch does not name.
            break;
    }
    return {LoadStatus::CannotOpen, {}, Reason(read.error)};
}

StoreResult StoreTerminalFile(const QString& path, const std::string& text) {
    if (!ReplaceWholeFile(FileNameToBytes(path), text)) {
        // errno is read right after the failed call, before anything else can overwrite it.
        return {false, Reason(errno)};
    }
    return {true, {}};
}
