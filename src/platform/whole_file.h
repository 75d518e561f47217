#pragma once
// Files read and replaced whole: the terminal's text files and the settings file. Paths are
// the bytes the system takes, whatever their encoding.

#include <cstddef>
#include <string>
#include <string_view>

struct WholeFileRead {
    enum class Status {
        Read,        // `bytes` holds the whole file
        CannotOpen,  // nothing was read; `error` says why
        TooLarge,    // the file is longer than the limit; nothing was read
        ReadFailed,  // the file could not be read whole; `error` says why, 0 when it ended early
    };
    Status status = Status::CannotOpen;
    std::string bytes;
    int error = 0;  // an errno value
};

// Reads the file at `path` whole, as long as it is no longer than `limit` bytes. Only a regular
// file is read: a directory cannot be opened (EISDIR), anything else, such as a FIFO or a
// device, neither (ENODEV). Opening never waits, not even for a FIFO's writer.
WholeFileRead LoadWholeFile(const std::string& path, std::size_t limit);

// Replaces the contents of the file at `path` with `bytes`, or creates the file (mode 0666 less
// the umask); a symbolic link is written through to its target. Returns false, with errno
// saying why, when the file cannot be written: the file is then exactly as it was.
//
// An existing file is written only when it may be opened for writing (a read-only file is
// refused with EACCES, as an ordinary open would be), and only if it is a regular file. It is
// replaced safely: the bytes go to a new file beside it, flushed to the disk, which then takes
// its name, so a crash or a full disk leaves the old file whole. The new file keeps the old
// one's permissions, and its owner where the system allows.
//
// Two cases are written in place instead, since a new file under the name would not be the
// same file: a file with more than one hard link (the links stay tied to the new contents) and
// a file in a directory where no new file can be made. Space for the new contents is reserved
// before the first byte changes, so a full disk still leaves the old contents; only a crash
// half-way through can leave a mixture.
bool ReplaceWholeFile(const std::string& path, std::string_view bytes);
