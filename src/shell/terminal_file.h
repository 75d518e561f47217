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

// Reads the file at `path` whole.
LoadResult LoadTerminalFile(const QString& path);

struct StoreResult {
    bool stored = false;
    QString error;  // why it failed
};

// Writes `text` to the file at `path`, created or replaced. The file is replaced whole: the
// text goes to a new file beside it that then takes its name, so a failed write leaves an
// existing file as it was and no partial file behind. The new file keeps an existing file's
// permissions, and a symbolic link is written through. Where the directory cannot take a new
// file, the file is written in place.
StoreResult StoreTerminalFile(const QString& path, const std::string& text);
