// Files read and replaced whole: only regular files are read, and never with a wait; a
// replacement that cannot be completed leaves the file exactly as it was, on a real full disk
// too; hard links and folders that take no new file are written in place.

#include "platform/whole_file.h"
#include "support/ordinary_user.h"
#include "support/small_file_system.h"
#include "support/temp_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// A failed stat is reported with its path but still returns the zeroed struct, so the checks that
// follow fail instead of reading uninitialised fields.
struct stat StatusOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status;
}

// The names are sorted because directory_iterator gives no fixed order. Comparing whole lists is
// how the tests check that a replacement leaves no extra file beside the target.
std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(LoadWholeFileTest, OnlyARegularFileIsReadAndOpeningNeverWaits) {
    TempFolder folder;
    WriteFile(folder.File("text"), std::string("a\0b\r\n", 5));
    // No writer ever opens this FIFO, so an open that waited for one would hang the test. It is
    // expected to come back at once as CannotOpen.
    ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0600), 0);
    fs::create_directory(folder.File("folder"));

    struct Case {
        const char* name;
        WholeFileRead::Status status;
        int error;
    };
    // Both the FIFO and /dev/null are expected to be refused with ENODEV, while a folder gives
    // EISDIR and a missing name gives ENOENT.
    const std::vector<Case> cases = {
        {"text", WholeFileRead::Status::Read, 0},
        {"missing", WholeFileRead::Status::CannotOpen, ENOENT},
        {"folder", WholeFileRead::Status::CannotOpen, EISDIR},
        // No writer ever comes: a blocking open would wait for good.
        {"fifo", WholeFileRead::Status::CannotOpen, ENODEV},
        {"/dev/null", WholeFileRead::Status::CannotOpen, ENODEV},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A name starting with '/' is used as an absolute path, so /dev/null is checked in place.
        // Every other name is made inside the temporary folder.
        const std::string path = c.name[0] == '/' ? c.name : folder.File(c.name);
        const WholeFileRead read = LoadWholeFile(path, 100);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.error, c.error);
    }
    EXPECT_EQ(LoadWholeFile(folder.File("text"), 100).bytes, std::string("a\0b\r\n", 5));
}

// The limit is inclusive: a 5-byte file reads with a limit of 5, but with a limit of 4 it is
// TooLarge and no bytes at all are returned.
TEST(LoadWholeFileTest, AFileLongerThanTheLimitIsNotRead) {
    TempFolder folder;
    WriteFile(folder.File("five"), "12345");
    EXPECT_EQ(LoadWholeFile(folder.File("five"), 5).status, WholeFileRead::Status::Read);
    const WholeFileRead tooLong = LoadWholeFile(folder.File("five"), 4);
    EXPECT_EQ(tooLong.status, WholeFileRead::Status::TooLarge);
    EXPECT_TRUE(tooLong.bytes.empty());
}

TEST(ReplaceWholeFileTest, ANewFileIsMadeAndAnOldOneReplacedKeepingItsMode) {
    TempFolder folder;
    ASSERT_TRUE(ReplaceWholeFile(folder.File("new"), "fresh"));
    EXPECT_EQ(Contents(folder.File("new")), "fresh");

    WriteFile(folder.File("old"), "older and longer");
    ASSERT_EQ(::chmod(folder.File("old").c_str(), 0640), 0);
    // "short" replaces a longer text, so anything left of the old contents past byte 5 would show
    // up in Contents.
    ASSERT_TRUE(ReplaceWholeFile(folder.File("old"), "short"));
    EXPECT_EQ(Contents(folder.File("old")), "short");
    // Masking with 07777 keeps the permission and special bits and drops the file-type bits of
    // st_mode.
    EXPECT_EQ(StatusOf(folder.File("old")).st_mode & 07777, 0640U);
    EXPECT_EQ(NamesIn(fs::path(folder.File("old")).parent_path()),
              (std::vector<std::string>{"new", "old"}))
        << "no file left behind";
}

TEST(ReplaceWholeFileTest, WhatAUserMayNotWriteIsRefusedAndLeftAsItWas) {
    TempFolder folder;
    const fs::path root = fs::path(folder.File("x")).parent_path();
    // The folder is opened to every user, so a refusal below can only come from the file's own
    // 0444 mode or from the target being a folder.
    fs::permissions(root, fs::perms::all);
    WriteFile(folder.File("read-only"), "kept");
    ASSERT_EQ(::chmod(folder.File("read-only").c_str(), 0444), 0);
    fs::create_directory(folder.File("folder"));

    const OrdinaryUser user;
    ASSERT_TRUE(user.Ok());
    // errno is cleared first so that the check reads the value ReplaceWholeFile left, not one from
    // an earlier call.
    errno = 0;
    EXPECT_FALSE(ReplaceWholeFile(folder.File("read-only"), "overwritten"));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(Contents(folder.File("read-only")), "kept");
    EXPECT_EQ(StatusOf(folder.File("read-only")).st_mode & 07777, 0444U);

    errno = 0;
    EXPECT_FALSE(ReplaceWholeFile(folder.File("folder"), "overwritten"));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(fs::is_directory(folder.File("folder")));
}

TEST(ReplaceWholeFileTest, AHardLinkKeepsItsTie) {
    TempFolder folder;
    WriteFile(folder.File("linked"), "old");
    fs::create_hard_link(folder.File("linked"), folder.File("second-name"));
    const ino_t inode = StatusOf(folder.File("linked")).st_ino;

    ASSERT_TRUE(ReplaceWholeFile(folder.File("linked"), "new and longer"));
    EXPECT_EQ(Contents(folder.File("second-name")), "new and longer");
    ASSERT_TRUE(ReplaceWholeFile(folder.File("second-name"), "short"));
    EXPECT_EQ(Contents(folder.File("linked")), "short");
    EXPECT_EQ(StatusOf(folder.File("linked")).st_ino, inode);
    EXPECT_EQ(StatusOf(folder.File("linked")).st_nlink, 2U);
}

TEST(ReplaceWholeFileTest, AFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
    TempFolder folder;
    const fs::path root = fs::path(folder.File("x")).parent_path();
    fs::permissions(root, fs::perms::all);
    fs::create_directory(folder.File("locked"));
    WriteFile(folder.File("locked/file"), "old and longer than the new");
    ASSERT_EQ(::chmod(folder.File("locked/file").c_str(), 0666), 0);
    // With its folder at 0555 no new entry can be made next to the file, but the file itself stays
    // writable at 0666. The new contents must therefore go into the existing file, which also has
    // to be shortened.
    ASSERT_EQ(::chmod(folder.File("locked").c_str(), 0555), 0);

    {
        // The inner block ends `user`'s lifetime before the checks and the chmod that follow it.
        const OrdinaryUser user;
        ASSERT_TRUE(user.Ok());
        EXPECT_TRUE(ReplaceWholeFile(folder.File("locked/file"), "new"));
    }
    EXPECT_EQ(Contents(folder.File("locked/file")), "new");
    EXPECT_EQ(NamesIn(folder.File("locked")), std::vector<std::string>{"file"});
    ASSERT_EQ(::chmod(folder.File("locked").c_str(), 0755), 0);  // so that it can be removed
}

// The whole disk is full: neither a new file beside it nor the file itself can take the new
// contents, and the old ones stay, byte for byte, under a single name or two.
TEST(ReplaceWholeFileTest, OnAFullDiskTheOldFileStaysExactlyAsItWas) {
    // The case runs twice: once with a single name, and once with a second hard link to the same
    // file.
    for (const bool hardLinked : {false, true}) {
        SCOPED_TRACE(hardLinked ? "hard-linked" : "single name");
        // Each pass gets its own SmallFileSystem, which lasts only for that iteration.
        const SmallFileSystem disk;
        if (!disk.Mounted()) {
            GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.Error();
        }
        WriteFile(disk.File("doc"), "old contents");
        if (hardLinked) {
            fs::create_hard_link(disk.File("doc"), disk.File("second-name"));
        }
        disk.Fill();
        // The names are recorded after Fill, so whatever filling the disk created counts as
        // already there.
        const std::vector<std::string> before = NamesIn(fs::path(disk.File("doc")).parent_path());

        errno = 0;
        // 20000 bytes cannot fit on the full disk. The call must fail with ENOSPC, keep "old
        // contents" and add no name.
        EXPECT_FALSE(ReplaceWholeFile(disk.File("doc"), std::string(20000, 'n')));
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_EQ(Contents(disk.File("doc")), "old contents");
        EXPECT_EQ(NamesIn(fs::path(disk.File("doc")).parent_path()), before)
            << "nothing left behind";
    }
}

}  // namespace
