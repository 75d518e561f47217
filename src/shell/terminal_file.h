#pragma once
// Terminal text files: the terminal's 8-bit text exactly as it stands, with its CR LF line
// ends, and nothing else (no header, no length, no terminating NUL).

#include <QString>

#include <cstdint>
#include <string>

// The largest file that can be loaded into the terminal, in bytes.
inline constexpr std::int64_t kMaxTerminalFileSize = 1048575;

enum class LoadStatus {
    Loaded,      // `text` holds the whole file
    Empty,       // the file is empty: there is nothing to load
    CannotOpen,  // nothing was read; the reason is in `error`
    TooLarge,    // the file is longer than kMaxTerminalFileSize; nothing was read
    ReadFailed,  // the file could not be read whole; the reason is in `error`
};

struct LoadResult {
    LoadStatus status = LoadStatus::CannotOpen;
    std::string text;
    QString error;
};

// Reads the file at `path` (see file_name.h) whole. Only a regular file is loaded; opening
// never waits, not even for a FIFO's writer.
LoadResult LoadTerminalFile(const QString& path);

struct StoreResult {
    bool stored = false;
    QString error;  // why it failed
};

// Writes `text` to the file at `path` (see file_name.h), created or replaced whole by
// ReplaceWholeFile: a failed write, flush or commit (a full disk, say) leaves an existing file
// exactly as it was and no partial file behind; a file the user may not write is not written.
// The file keeps its permissions, a symbolic link is written through and a hard link keeps its
// tie.
StoreResult StoreTerminalFile(const QString& path, const std::string& text);
