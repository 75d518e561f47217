#pragma once
// Files for the budget's measurements: a path of this process alone, and a file of a given size.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// A path of this process alone: a receive file that another run holds locked cannot be opened,
// and its frames would be dropped.
inline std::string TempPath(const std::string& name) {
    const std::string prefix = "krdtl-bench-" + std::to_string(::getpid()) + "-";
    return (std::filesystem::temp_directory_path() / (prefix + name)).string();
}

// Writes `size` bytes of a repeating, not all-equal pattern to `path`.
inline void WriteTestFile(const std::string& path, std::size_t size) {
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + 7);
    FILE* file = std::fopen(path.c_str(), "wb");
    for (std::size_t written = 0; written < size; written += block.size()) {
        std::fwrite(block.data(), 1, std::min(block.size(), size - written), file);
    }
    std::fclose(file);
}
