// Terminal text files: written and read byte for byte, the size limit, failures.

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "shell/file_name.h"
#include "shell/terminal_file.h"

namespace {

// Each test gets a fresh temporary directory; Contents and Write read and write raw bytes with
// QFile directly, so the disk side is checked apart from the code under test.
class TerminalFileTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const QString& name) const { return dir.filePath(name); }
    // EXPECT_TRUE rather than ASSERT_TRUE, because gtest's ASSERT macros only work in functions
    // returning void; if the open fails, readAll gives an empty string and the comparison fails
    // instead.
    static std::string Contents(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    }
    static void Write(const QString& path, const std::string& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Comparing the written count with the size makes a short write fail the test at once.
        ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
    }
    QTemporaryDir dir;
};

TEST_F(TerminalFileTest, StoresAndLoadsEveryByteExactly) {
    // The CRLF pairs must come back as CRLF, with no newline conversion either way.
    std::string text = "line\r\nnext\r\n";
    for (int byte = 0; byte < 256; ++byte) {
        text += static_cast<char>(byte);  // NULs, lone CRs and bytes that are not UTF-8 too
    }
    ASSERT_TRUE(StoreTerminalFile(Path("t.txt"), text).stored);
    // The disk is checked before loading, so a store and a load that alter the bytes in matching
    // ways cannot hide each other.
    EXPECT_EQ(Contents(Path("t.txt")), text);

    const LoadResult loaded = LoadTerminalFile(Path("t.txt"));
    EXPECT_EQ(loaded.status, LoadStatus::Loaded);
    EXPECT_EQ(loaded.text, text);
}

TEST_F(TerminalFileTest, EmptyTextMakesAnEmptyFileAndAnEmptyFileLoadsNothing) {
    // Longer old contents make sure an empty store truncates the file rather than leaving old
    // bytes behind.
    Write(Path("old.txt"), "older and longer contents");
    ASSERT_TRUE(StoreTerminalFile(Path("old.txt"), "").stored);
    EXPECT_EQ(QFileInfo(Path("old.txt")).size(), 0);
    EXPECT_EQ(LoadTerminalFile(Path("old.txt")).status, LoadStatus::Empty);
}

TEST_F(TerminalFileTest, TheLargestFileLoadsAndOneByteMoreIsRefused) {
    // A file of exactly kMaxTerminalFileSize bytes must load, so the limit is inclusive; the test
    // expects that to be 1048575 bytes.
    const std::string largest(kMaxTerminalFileSize, 'x');
    Write(Path("largest.txt"), largest);
    Write(Path("too-large.txt"), largest + "y");

    const LoadResult loaded = LoadTerminalFile(Path("largest.txt"));
    EXPECT_EQ(loaded.status, LoadStatus::Loaded);
    EXPECT_EQ(loaded.text.size(), 1048575U);
    EXPECT_EQ(LoadTerminalFile(Path("too-large.txt")).status, LoadStatus::TooLarge);
}

TEST_F(TerminalFileTest, MissingFileOrDirectoryCannotBeOpened) {
    // A missing file and the directory itself must both give CannotOpen with a non-empty error
    // text.
    for (const QString& path : {Path("missing.txt"), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        const LoadResult loaded = LoadTerminalFile(path);
        EXPECT_EQ(loaded.status, LoadStatus::CannotOpen);
        EXPECT_FALSE(loaded.error.isEmpty());
    }
}

TEST_F(TerminalFileTest, AFileShorterThanItsSizeSaysIsAReadFailure) {
    // Kernel attribute files report a size of a page and hold a few bytes.
    const QString attribute = "/sys/devices/system/cpu/online";
    // QFileInfo reports size 0 for a missing file, so the test is skipped both where the file is
    // absent and where its reported size is small.
    if (QFileInfo(attribute).size() < 64) {
        GTEST_SKIP() << "no kernel attribute file with a size larger than its contents";
    }
    const LoadResult loaded = LoadTerminalFile(attribute);
    EXPECT_EQ(loaded.status, LoadStatus::ReadFailed);
    // A read failure must give no partial text.
    EXPECT_TRUE(loaded.text.empty());
}

TEST_F(TerminalFileTest, FailedStoreLeavesNothingBehind) {
    const StoreResult stored = StoreTerminalFile(Path("no-such-dir/t.txt"), "text");
    EXPECT_FALSE(stored.stored);
    EXPECT_FALSE(stored.error.isEmpty());
    // A store into a missing directory must not create that directory.
    EXPECT_FALSE(QFileInfo::exists(Path("no-such-dir")));
}

TEST_F(TerminalFileTest, StoreKeepsPermissionsAndWritesThroughALink) {
    Write(Path("target.txt"), "old");
    ASSERT_EQ(chmod(QFile::encodeName(Path("target.txt")).constData(), 0600), 0);
    // The target's mode is set to 0600 first, so the check below shows that the store through the
    // link kept it.
    ASSERT_TRUE(QFile::link(Path("target.txt"), Path("link.txt")));

    ASSERT_TRUE(StoreTerminalFile(Path("link.txt"), "new text").stored);
    EXPECT_TRUE(QFileInfo(Path("link.txt")).isSymLink());
    EXPECT_EQ(Contents(Path("target.txt")), "new text");
    struct stat status {};
    ASSERT_EQ(stat(QFile::encodeName(Path("target.txt")).constData(), &status), 0);
    // The 07777 mask drops the file type bits and keeps only the permission and special bits.
    EXPECT_EQ(status.st_mode & 07777, 0600U);
}

// Names are bytes: every byte string comes back from its QString unchanged, and valid UTF-8
// reads as Qt reads it.
TEST(FileNameTest, EveryByteStringRoundTripsAndUtf8ReadsAsQtReadsIt) {
    struct Case {
        const char* what;
        std::string bytes;
        // Only for valid UTF-8 does the name equal Qt's own decoding of the bytes.
        bool utf8;
    };
    const std::vector<Case> cases = {
        {"ASCII", "/tmp/log.txt", true},
        {"Japanese", "/tmp/\xE7\x84\xA1\xE9\xA1\x8C.txt", true},
        {"outside the BMP, low half DC80", "\xF0\x9F\x82\x80", true},
        {"Latin-1 bytes", "/tmp/n\xFF\xFE.txt", false},
        {"a cut sequence at the end", "a\xE7\x84", false},
        {"an overlong slash", "\xC0\xAF", false},
        {"an encoded surrogate", "\xED\xB2\x80", false},
        {"a stray byte after a pair", "\xF0\x9F\x82\x80\x80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = FileNameFromBytes(c.bytes);
        EXPECT_EQ(FileNameToBytes(name), c.bytes);
        if (c.utf8) {
            EXPECT_EQ(name, QString::fromStdString(c.bytes));
        } else {
            // For invalid bytes, Qt's decoding replaces them and would lose them, so the name must
            // differ from it.
            EXPECT_NE(name, QString::fromStdString(c.bytes));
        }
    }
    // The displayed form shows an invalid byte as the replacement character U+FFFD.
    EXPECT_EQ(DisplayedFileName(FileNameFromBytes("n\xFF.txt")), QStringLiteral("n\uFFFD.txt"));
}

}  // namespace
