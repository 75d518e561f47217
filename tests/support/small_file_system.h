#pragma once
// A small tmpfs of a test's own, to fill up: the disk-full cases run on a real file system.
// Mounting needs the privilege to mount (CI runs as root); without it, Mounted() is false and
// the test skips with GTEST_SKIP, visibly.

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class SmallFileSystem {
  public:
    explicit SmallFileSystem(const std::string& size = "256k") {
        std::string pattern = (std::filesystem::temp_directory_path() / "krdtl-fs-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            error_ = std::strerror(errno);
            return;
        }
        path_ = pattern;
        const std::string options = "size=" + size + ",mode=0777";
        if (::mount("krdtl-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) ==
            0) {
            mounted_ = true;
        } else {
            error_ = std::strerror(errno);
        }
    }
    ~SmallFileSystem() {
        if (mounted_) {
            ::umount2(path_.c_str(), MNT_DETACH);
        }
        if (!path_.empty()) {
            ::rmdir(path_.c_str());
        }
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    // Why it could not be mounted.
    const std::string& Error() const { return error_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

    // Fills every free page with a file of its own, so that writing fails with ENOSPC (a file
    // that ends within a page can still grow to the end of that page).
    void Fill() const {
        std::ofstream filler(path_ / "filler", std::ios::binary);
        const std::vector<char> page(4096, 'f');
        while (filler.write(page.data(), static_cast<std::streamsize>(page.size())) &&
               filler.flush()) {
        }
    }

  private:
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string error_;
};
