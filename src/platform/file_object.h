#pragma once
// A file opened in binary and without sharing: the file to send and the receive file.
//
// "Without sharing" is an exclusive advisory lock (flock) taken without waiting when the file
// is opened, so a file that another open of it holds locked (another copy of the program, or
// another file object) cannot be opened. The lock goes with the file when it is closed.

#include <cstddef>
#include <cstdint>
#include <string>

// Open modes. The numbers are the ones the document records as the mode of its latest open.
// An existing file, opened for reading and writing; never created.
inline constexpr std::uint32_t kFileModeReadWrite = 0x8002;
// A file created, or emptied when it exists, opened for reading and writing.
inline constexpr std::uint32_t kFileModeCreateReadWrite = 0x9002;
// An existing file, opened for reading only; never created.
inline constexpr std::uint32_t kFileModeRead = 0x8000;

class FileObject {
  public:
    FileObject() = default;
    ~FileObject();  // closes an open file

    FileObject(FileObject&& other) noexcept;
    FileObject& operator=(FileObject&& other) noexcept;  // closes the file this one held
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    // Opens `path` in `mode`, one of the kFileMode constants, and locks it exclusively.
    // Returns true when the file is open and locked. Returns false, with errno saying why,
    // when the mode is unknown or the path holds a NUL (EINVAL), this object already has a file
    // open (EBUSY, that file stays open), the path names a directory (EISDIR) or anything else but
    // a regular file, such as a FIFO or a device (ENODEV; the open never waits for a FIFO's
    // writer), another open holds the file locked (EWOULDBLOCK), or the file cannot be opened in
    // that mode (missing, not permitted). A failed open leaves nothing open, and a locked file is
    // never emptied: the create mode empties the file only once it holds the lock.
    bool Open(const std::string& path, std::uint32_t mode);

    // Reads up to `count` bytes at the current position into `buffer`. Fewer than `count`
    // bytes come back only at the end of the file. Returns the number of bytes read, 0 at the
    // end of the file, or -1 (errno set) when reading fails or no file is open; after a
    // failure the position is unspecified.
    std::ptrdiff_t Read(void* buffer, std::size_t count);

    // Writes all `count` bytes of `data` at the current position. Returns true when every
    // byte was written (a count of 0 writes nothing and returns true), false (errno set) when
    // writing fails or no file is open; some of the bytes may have been written then.
    bool Write(const void* data, std::size_t count);

    // Closes the file and releases its lock; nothing happens when no file is open. Returns
    // false (errno set) when the system reported an error on closing, which may mean earlier
    // writes were lost; the file is closed all the same.
    bool Close();

    bool IsOpen() const { return fd_ >= 0; }

    // True while the open file still has a name in some folder. False when no file is open, or
    // when the file, or a folder above it, has been deleted: it still takes writes, but nobody
    // will ever read them.
    bool HasName() const;

  private:
    int fd_ = -1;
};
