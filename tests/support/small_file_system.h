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

#include "support/temp_folder.h"

class SmallFileSystem {
  public:
    explicit SmallFileSystem(const std::string& size = "256k") {
        const std::string options = "size=" + size + ",mode=0777";
        if (::mount("krdtl-test", folder_.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.c_str()) == 0) {
            mounted_ = true;
        } else {
            error_ =
                std::string("mounting a small tmpfs is not permitted: ") + std::strerror(errno);
        }
    }
    ~SmallFileSystem() {
        // Detached lazily: a file a failed test left open must not keep the mount.
        if (mounted_) {
            ::umount2(folder_.Path().c_str(), MNT_DETACH);
        }
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    // Why it could not be mounted.
    const std::string& Error() const { return error_; }
    std::string File(const std::string& name) const { return folder_.File(name); }

    // Fills every free page with a file of its own, so that writing fails with ENOSPC (a file
    // that ends within a page can still grow to the end of that page).
    void Fill() const {
        std::ofstream filler(folder_.Path() / "filler", std::ios::binary);
        const std::vector<char> page(4096, 'f');
        while (filler.write(page.data(), static_cast<std::streamsize>(page.size())) &&
               filler.flush()) {
        }
    }

  private:
    TempFolder folder_;
    bool mounted_ = false;
    std::string error_;
};
