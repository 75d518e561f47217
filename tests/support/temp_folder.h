#pragma once
// A fresh folder, removed with everything in it when the object goes. A folder that cannot be
// made throws, naming where it was tried.

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

// Where files may live in memory: /dev/shm where the system offers it (for files rewritten so
// often that a disk would dominate the time), else the system's temporary directory.
inline std::filesystem::path MemoryTempDirectory() {
    const std::filesystem::path memory = "/dev/shm";
    std::error_code error;
    return std::filesystem::is_directory(memory, error) ? memory
                                                        : std::filesystem::temp_directory_path();
}

class TempFolder {
  public:
    // A folder in `base`, by default the system's temporary directory.
    explicit TempFolder(
        const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        std::string pattern = (base / "krdtl-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            const int error = errno;
            throw std::system_error(error, std::generic_category(),
                                    "cannot create a temporary folder in " + base.string());
        }
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};
