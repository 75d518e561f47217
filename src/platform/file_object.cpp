#include "platform/file_object.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {

// Open flags for a mode, or -1 for a mode this object does not know. The create mode leaves
// out O_TRUNC on purpose: the file is emptied only after the lock is held.
int OpenFlagsFor(std::uint32_t mode) {
    // O_NONBLOCK only for the open itself: a FIFO would otherwise block it until a writer
    // comes, and such a file is refused right after anyway.
    constexpr int kCommon = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (mode) {
        case kFileModeReadWrite:
            return kCommon | O_RDWR;
        case kFileModeCreateReadWrite:
            return kCommon | O_RDWR | O_CREAT;
        case kFileModeRead:
            return kCommon | O_RDONLY;
        default:
            return -1;
    }
}

// Closes `fd` without disturbing errno, which still says why the open failed.
void CloseKeepingErrno(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

// Only regular files are sent or received into: a directory cannot be, and a FIFO or a device
// could block the UI thread or never end. Sets errno for what is refused.
bool IsRegularFile(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : ENODEV;
        return false;
    }
    return true;
}

bool ClearNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Takes the exclusive lock without waiting, retrying only when a signal interrupted the call.
bool LockExclusive(int fd) {
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

}  // namespace

FileObject::~FileObject() {
    Close();
}

FileObject::FileObject(FileObject&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileObject& FileObject::operator=(FileObject&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool FileObject::Open(const std::string& path, std::uint32_t mode) {
    if (IsOpen()) {
        errno = EBUSY;
        return false;
    }
    const int flags = OpenFlagsFor(mode);
    // A NUL would end the path early for the system, opening another file than the one named.
    if (flags < 0 || path.find('\0') != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        return false;
    }
    if (!IsRegularFile(fd) || !ClearNonBlocking(fd)) {
        CloseKeepingErrno(fd);
        return false;
    }
    if (!LockExclusive(fd)) {
        CloseKeepingErrno(fd);
        return false;
    }
    if (mode == kFileModeCreateReadWrite && ::ftruncate(fd, 0) != 0) {
        CloseKeepingErrno(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

std::ptrdiff_t FileObject::Read(void* buffer, std::size_t count) {
    if (!IsOpen()) {
        errno = EBADF;
        return -1;
    }
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, bytes + done, count - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::ptrdiff_t>(done);
}

bool FileObject::Write(const void* data, std::size_t count) {
    if (!IsOpen()) {
        errno = EBADF;
        return false;
    }
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, bytes + done, count - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool FileObject::Close() {
    if (!IsOpen()) {
        return true;
    }
    // The descriptor is gone after close() whatever it returns, EINTR included, so it is never
    // closed a second time.
    return ::close(std::exchange(fd_, -1)) == 0;
}

bool FileObject::HasName() const {
    struct stat status {};
    return IsOpen() && ::fstat(fd_, &status) == 0 && status.st_nlink > 0;
}
