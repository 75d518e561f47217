#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <utility>

namespace {

namespace fs = std::filesystem;

// Closes `fd` without disturbing errno, which still says why something failed.
void CloseKeepingErrno(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

// Sets errno and returns false when `status` is not a regular file's.
bool IsRegular(const struct stat& status) {
    if (!S_ISREG(status.st_mode)) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : ENODEV;
        return false;
    }
    return true;
}

// Opens an existing regular file without waiting for anything (a FIFO's other end, say);
// -1 with errno set otherwise. `status` receives the file's status.
int OpenRegular(const char* path, int access, struct stat& status) {
    const int fd = ::open(path, access | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &status) != 0 || !IsRegular(status) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        CloseKeepingErrno(fd);
        return -1;
    }
    return fd;
}

bool ReadAll(int fd, char* data, std::size_t count, WholeFileRead& result) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, data + done, count - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            result.error = n < 0 ? errno : 0;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

// The file that writing to `path` replaces: the target of a symbolic link, else `path`.
fs::path FileToReplace(const std::string& path) {
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(path, error))) {
        const fs::path target = fs::weakly_canonical(path, error);
        if (!error) {
            return target;
        }
    }
    return path;
}

// Creates a new file next to `target` under a name of its own; returns its descriptor and
// name, or -1 with errno set. The file is made with mode 0666, less the umask.
std::pair<int, std::string> CreateTempFileBeside(const fs::path& target) {
    std::random_device random;
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name =
            (directory / ("." + target.filename().string() + "." + std::to_string(random())))
                .string();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return {fd, name};
        }
    }
    return {-1, {}};
}

void SyncDirectory(const fs::path& target) {
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Space for `size` bytes is taken before anything changes, so that a full disk fails here.
// A file system that cannot reserve space is written all the same.
bool ReserveSpace(int fd, std::size_t size) {
    if (size == 0) {
        return true;
    }
    const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
    if (error == 0 || error == EOPNOTSUPP || error == EINVAL) {
        return true;
    }
    errno = error;
    return false;
}

bool WriteInPlace(int fd, std::string_view bytes) {
    return ReserveSpace(fd, bytes.size()) && WriteAll(fd, bytes, 0) &&
           ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
}

// Writes `bytes` to a new file beside `target` and renames it over `target`; `old` is the
// status of the file replaced, if there is one. On failure errno says why, `target` is as it
// was, and `tempCreated` says whether a new file could be made at all.
bool WriteBesideAndRename(const fs::path& target, std::string_view bytes, const struct stat* old,
                          bool& tempCreated) {
    const auto [fd, tempName] = CreateTempFileBeside(target);
    tempCreated = fd >= 0;
    if (fd < 0) {
        return false;
    }
    if (old != nullptr) {
        // Best effort: only a privileged user may give a file away.
        [[maybe_unused]] const int owned = ::fchown(fd, old->st_uid, old->st_gid);
    }
    const bool written = WriteAll(fd, bytes, 0) &&
                         (old == nullptr || ::fchmod(fd, old->st_mode & 07777) == 0) &&
                         ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(tempName.c_str(), target.c_str()) != 0) {
        const int error = written ? errno : writeError;
        ::unlink(tempName.c_str());
        errno = error;
        return false;
    }
    SyncDirectory(target);
    return true;
}

}  // namespace

WholeFileRead LoadWholeFile(const std::string& path, std::size_t limit) {
    WholeFileRead result;
    struct stat status {};
    const int fd = OpenRegular(path.c_str(), O_RDONLY, status);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    if (size > limit) {
        result.status = WholeFileRead::Status::TooLarge;
    } else {
        result.bytes.resize(size);
        result.status = ReadAll(fd, result.bytes.data(), size, result)
                            ? WholeFileRead::Status::Read
                            : WholeFileRead::Status::ReadFailed;
        if (result.status != WholeFileRead::Status::Read) {
            result.bytes.clear();
        }
    }
    ::close(fd);
    return result;
}

bool ReplaceWholeFile(const std::string& path, std::string_view bytes) {
    const fs::path target = FileToReplace(path);
    struct stat old {};
    if (::lstat(target.c_str(), &old) != 0) {
        if (errno != ENOENT) {
            return false;
        }
        bool tempCreated = false;
        return WriteBesideAndRename(target, bytes, nullptr, tempCreated);
    }
    if (!IsRegular(old)) {
        return false;
    }
    // Opened for writing first, so that a file the user may not write is refused as an
    // ordinary open would refuse it; a rename would not ask.
    const int fd = OpenRegular(target.c_str(), O_WRONLY, old);
    if (fd < 0) {
        return false;
    }
    bool done = false;
    if (old.st_nlink > 1) {
        done = WriteInPlace(fd, bytes);
    } else {
        bool tempCreated = false;
        done = WriteBesideAndRename(target, bytes, &old, tempCreated);
        if (!done && !tempCreated && (errno == EACCES || errno == EPERM)) {
            done = WriteInPlace(fd, bytes);
        }
    }
    if (done) {
        ::close(fd);
    } else {
        CloseKeepingErrno(fd);
    }
    return done;
}
