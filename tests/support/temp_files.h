#pragma once
// Files in a fresh temporary folder, and what a test needs to know of them.

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/file_object.h"
#include "support/temp_folder.h"

inline bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// The whole file; none when it cannot be read.
inline std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The whole file; empty when it cannot be read.
inline std::string Contents(const std::string& path) {
    return ReadWholeFile(path).value_or("");
}

inline void WriteFile(const std::string& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
}

// True while some open of the file holds its exclusive lock (the receiver keeps it open).
inline bool IsHeldOpen(const std::string& path) {
    FileObject probe;
    return !probe.Open(path, kFileModeRead) && errno == EWOULDBLOCK;
}
