#include "platform/file_object.h"
#include "support/temp_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A scratch directory whose path is far longer than 63 characters, so every test also shows that
// paths of any length work.
class FileObjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = scratch_.Path() / std::string(120, 'd') / std::string(120, 'e');
        fs::create_directories(dir_);
    }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    static std::string ReadAll(FileObject& file) {
        std::string bytes;
        char chunk[7];
        std::ptrdiff_t n;
        while ((n = file.Read(chunk, sizeof chunk)) > 0) {
            bytes.append(chunk, static_cast<std::size_t>(n));
        }
        EXPECT_EQ(n, 0);
        return bytes;
    }

    TempFolder scratch_;
    fs::path dir_;
};

// Runs `check` in a child process and reports whether it returned true there. Used where the
// check changes process-wide state (limits, signals, the user) that the test binary keeps.
bool InChildProcess(const std::function<bool()>& check) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(FileObjectTest, EachModeOpensCreatesOrEmptiesAsItSays) {
    struct Case {
        const char* what;
        std::uint32_t mode;
        std::optional<std::string> before;  // file contents before the open; none = no file
        bool opens;
        std::optional<std::string> readBack;  // what reading the opened file gives
        std::optional<std::string> after;     // file contents after the object is gone
    };
    const std::vector<Case> cases = {
        {"read-write, existing file: contents kept", kFileModeReadWrite, "abc\0def"s, true,
         "abc\0def"s, "abc\0def"s},
        {"read-write, no file: not created", kFileModeReadWrite, std::nullopt, false, std::nullopt,
         std::nullopt},
        {"create, no file: created empty", kFileModeCreateReadWrite, std::nullopt, true, "", ""},
        {"create, existing file: emptied", kFileModeCreateReadWrite, "old contents", true, "", ""},
        {"read, existing file: contents kept", kFileModeRead, "r\r\n\xff", true, "r\r\n\xff",
         "r\r\n\xff"},
        {"read, no file: not created", kFileModeRead, std::nullopt, false, std::nullopt,
         std::nullopt},
        {"unknown mode", 0x1234, "x", false, std::nullopt, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = PathOf("file");
        fs::remove(path);
        if (c.before) {
            WriteFile(path, *c.before);
        }
        {
            FileObject file;
            ASSERT_EQ(file.Open(path, c.mode), c.opens);
            EXPECT_EQ(file.IsOpen(), c.opens);
            if (c.readBack) {
                EXPECT_EQ(ReadAll(file), *c.readBack);
            }
        }
        EXPECT_EQ(ReadWholeFile(path), c.after);
    }
}

TEST_F(FileObjectTest, WritesAndReadsBackBinaryBytes) {
    const std::string path = PathOf("data");
    std::string bytes(1 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    }
    {
        FileObject file;
        ASSERT_TRUE(file.Open(path, kFileModeCreateReadWrite));
        EXPECT_TRUE(file.Write(bytes.data(), 0));
        EXPECT_TRUE(file.Write(bytes.data(), bytes.size()));
        EXPECT_TRUE(file.Close());
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(ReadWholeFile(path), bytes);

    FileObject file;
    ASSERT_TRUE(file.Open(path, kFileModeRead));
    EXPECT_FALSE(file.Write("x", 1)) << "a file opened for reading is never written";
    EXPECT_EQ(ReadAll(file), bytes);
}

TEST_F(FileObjectTest, ReadsFullChunksUntilTheEndOfTheFile) {
    const std::string path = PathOf("chunks");
    WriteFile(path, std::string(4093, 'c'));
    FileObject file;
    ASSERT_TRUE(file.Open(path, kFileModeRead));
    char chunk[4092];
    EXPECT_EQ(file.Read(chunk, sizeof chunk), 4092);
    EXPECT_EQ(file.Read(chunk, sizeof chunk), 1);
    EXPECT_EQ(file.Read(chunk, sizeof chunk), 0);
    EXPECT_EQ(file.Read(chunk, sizeof chunk), 0);
}

TEST_F(FileObjectTest, AReadErrorIsNotTheEndOfTheFile) {
    // Reading the process's own memory at address 0 fails with EIO: a real read error.
    FileObject file;
    ASSERT_TRUE(file.Open("/proc/self/mem", kFileModeRead));
    char chunk[16];
    errno = 0;
    EXPECT_EQ(file.Read(chunk, sizeof chunk), -1);
    EXPECT_EQ(errno, EIO);

    FileObject closed;
    EXPECT_EQ(closed.Read(chunk, sizeof chunk), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST_F(FileObjectTest, AWriteCutShortByAFullDiskFails) {
    // A file size limit makes the kernel accept only part of a write and refuse the rest, as a
    // disk that fills up mid-write does.
    const std::string path = PathOf("full");
    EXPECT_TRUE(InChildProcess([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        FileObject file;
        const std::string bytes(4000, 'w');
        return file.Open(path, kFileModeCreateReadWrite) &&
               !file.Write(bytes.data(), bytes.size()) && errno == EFBIG;
    }));
    EXPECT_EQ(fs::file_size(path), 1000u);
}

TEST_F(FileObjectTest, AFileLockedElsewhereCannotBeOpenedAndIsNotEmptied) {
    const std::string path = PathOf("locked");
    WriteFile(path, "keep me");
    // Another program's open of the file: its own open file description, holding the lock.
    const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    for (const std::uint32_t mode : {kFileModeReadWrite, kFileModeCreateReadWrite, kFileModeRead}) {
        SCOPED_TRACE(mode);
        FileObject file;
        errno = 0;
        EXPECT_FALSE(file.Open(path, mode));
        EXPECT_EQ(errno, EWOULDBLOCK);
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(ReadWholeFile(path), "keep me");

    ::close(other);
    FileObject file;
    EXPECT_TRUE(file.Open(path, kFileModeCreateReadWrite));
    EXPECT_EQ(ReadWholeFile(path), "");
}

TEST_F(FileObjectTest, ALockIsHeldUntilTheFileIsClosedWhereverTheObjectMoves) {
    const std::string path = PathOf("moved");
    FileObject second;
    {
        FileObject first;
        ASSERT_TRUE(first.Open(path, kFileModeCreateReadWrite));
        EXPECT_FALSE(second.Open(path, kFileModeReadWrite)) << "held by the first object";

        FileObject moved(std::move(first));
        EXPECT_FALSE(first.IsOpen());
        EXPECT_TRUE(moved.IsOpen());
        EXPECT_FALSE(second.Open(path, kFileModeReadWrite)) << "the lock moved with the file";

        FileObject assigned;
        assigned = std::move(moved);
        EXPECT_TRUE(assigned.Write("abc", 3));
        EXPECT_FALSE(second.Open(path, kFileModeReadWrite));
    }  // the destructor of `assigned` closes the file
    EXPECT_TRUE(second.Open(path, kFileModeReadWrite));
    EXPECT_EQ(ReadAll(second), "abc");

    errno = 0;
    EXPECT_FALSE(second.Open(path, kFileModeRead)) << "an open object keeps its file";
    EXPECT_EQ(errno, EBUSY);
    EXPECT_TRUE(second.IsOpen());
}

// Only regular files open: a FIFO would block the open (and the UI thread) until a writer came,
// and a device such as /dev/zero would never end a transfer. A path with a NUL in it would name
// another file to the system.
TEST_F(FileObjectTest, OnlyARegularFileOpens) {
    const std::string fifo = PathOf("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        int error;
    } refused[] = {{dir_.string(), EISDIR},
                   {fifo, ENODEV},
                   {"/dev/zero", ENODEV},
                   {PathOf("named") + std::string(1, '\0') + "cut", EINVAL}};
    for (const auto& [path, error] : refused) {
        for (const std::uint32_t mode :
             {kFileModeReadWrite, kFileModeCreateReadWrite, kFileModeRead}) {
            SCOPED_TRACE(path + " in mode " + std::to_string(mode));
            FileObject file;
            errno = 0;
            EXPECT_FALSE(file.Open(path, mode));
            EXPECT_EQ(errno, error);
            EXPECT_FALSE(file.IsOpen());
        }
    }
}

TEST_F(FileObjectTest, AReadOnlyFileOpensForReadingOnly) {
    const std::string path = PathOf("readonly");
    WriteFile(path, "protected");
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(scratch_.Path(), fs::perms::all);  // let an unprivileged user reach the file

    // The superuser may write any file, so the check runs as an ordinary user then.
    EXPECT_TRUE(InChildProcess([&] {
        if (::geteuid() == 0 && ::setuid(65534) != 0) {
            return false;
        }
        FileObject file;
        const bool readWriteRefused = !file.Open(path, kFileModeReadWrite) && errno == EACCES;
        const bool createRefused = !file.Open(path, kFileModeCreateReadWrite) && errno == EACCES;
        return readWriteRefused && createRefused && file.Open(path, kFileModeRead);
    }));
    EXPECT_EQ(ReadWholeFile(path), "protected");
}

}  // namespace
