/*
 * Tests the INI-style profile code in three layers: text functions that find, parse and set values
 * in a string; file functions that read a key with a default or write keys into a file on disk;
 * and the function that picks the user's config file path from the environment. The text tests fix
 * the file rules the file tests then depend on. The file tests compare exact bytes after each
 * write and also check leftover files, symbolic links, hard links and permissions.
 */
#include "platform/private_profile.h"
#include "support/ordinary_user.h"
#include "support/temp_files.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class PrivateProfileTest : public ::testing::Test {
  protected:
    // Each test gets its own scratch folder with path_ inside it; tests that need content write it
    // themselves, so reading before any write sees a missing file.
    void SetUp() override { path_ = scratch_.File("settings.ini"); }

    // Lists only the top level of the scratch folder, in iterator order; a write is expected to
    // leave exactly one name there, so no temporary file may remain.
    std::vector<std::string> DirectoryEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    TempFolder scratch_;
    const fs::path& dir_ = scratch_.Path();
    std::string path_;
};

// The expected values fix the rules: outer blanks are trimmed but inner ones kept ("9 0"), the
// first matching key wins, only the first section of a name is searched, and a line starting with
// ';' or lacking '=' holds no key.
TEST(ProfileTextTest, FindsValuesByTheFileRules) {
    struct Case {
        const char* what;
        const char* text;
        const char* section;
        const char* key;
        std::optional<std::string> value;
    };
    const std::vector<Case> cases = {
        {"plain", "[Font]\nSize=90\n", "Font", "Size", "90"},
        {"names match whatever their case", "[FONT]\nsize=90\n", "font", "SIZE", "90"},
        {"blanks around key and value", "[Font]\n  Size \t=  9 0 \n", "Font", "Size", "9 0"},
        {"blanks around the section name", " [ Font ] trailing\nSize=1\n", "Font", "Size", "1"},
        {"CR LF line ends", "[Font]\r\nSize=90\r\nHeight=-16\r\n", "Font", "Height", "-16"},
        {"byte order mark", "\xEF\xBB\xBF[Font]\nSize=90\n", "Font", "Size", "90"},
        {"last line without line end", "[Font]\nSize=90", "Font", "Size", "90"},
        {"empty value", "[Font]\nFaceName=\n", "Font", "FaceName", ""},
        {"'=' in the value", "[Font]\nFaceName=a=b\n", "Font", "FaceName", "a=b"},
        {"first of two keys", "[Font]\nSize=1\nSize=2\n", "Font", "Size", "1"},
        {"only the first section counts", "[Font]\nA=1\n[Font]\nSize=2\n", "Font", "Size",
         std::nullopt},
        {"the key of another section", "[Other]\nSize=1\n[Font]\nA=1\n", "Font", "Size",
         std::nullopt},
        {"a key before any section", "Size=1\n[Font]\n", "Font", "Size", std::nullopt},
        {"a comment", "[Font]\n;Size=1\n", "Font", "Size", std::nullopt},
        {"a line without '='", "[Font]\nSize\n", "Font", "Size", std::nullopt},
        {"no section", "", "Font", "Size", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::string_view> found = FindProfileValue(c.text, c.section, c.key);
        // The view is copied into a string so that a found value and std::nullopt compare directly
        // with the expected optional.
        EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, c.value);
    }
}

// Only an optional sign and leading decimal digits count, and values past int are clamped, e.g.
// "99999999999" gives INT_MAX rather than wrapping.
TEST(ProfileTextTest, ReadsIntegersAsTheirLeadingDecimalPart) {
    struct Case {
        const char* value;
        int number;
    };
    const std::vector<Case> cases = {
        {"-16", -16},
        {"257", 257},
        {"+7", 7},
        {"12px", 12},  // leading digits only
        {"abc", 0},    // no digits at all
        {"", 0},
        {"-", 0},
        {"0x10", 0},               // decimal only
        {"99999999999", INT_MAX},  // beyond int: the nearest int
        {"-99999999999", INT_MIN},
        {"-2147483648", INT_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseProfileInt(c.value), c.number) << '"' << c.value << '"';
    }
}

// A replaced line is rewritten as Key=value with the caller's spelling, so "  size = 90 " becomes
// "Size=120"; a new key goes after the section's last non-blank line, so it lands after ";note"
// but before the blank line; new lines follow the file's own line ends.
TEST(ProfileTextTest, SettingAValueChangesOnlyWhatItMust) {
    struct Case {
        const char* what;
        const char* before;
        const char* after;  // after setting Size=120 in section Font
    };
    const std::vector<Case> cases = {
        {"replaces the line of the key", "[Font]\r\n  size = 90 \r\nHeight=0\r\n",
         "[Font]\r\nSize=120\r\nHeight=0\r\n"},
        {"adds a missing key after the section's last line",
         "[Font]\nA=1\n;note\n\n[Other]\nSize=2\n",
         "[Font]\nA=1\n;note\nSize=120\n\n[Other]\nSize=2\n"},
        {"ends an unfinished last line first", "[Font]\nA=1", "[Font]\nA=1\nSize=120\n"},
        {"adds a missing section at the end", "[Other]\nB=2\n", "[Other]\nB=2\n[Font]\nSize=120\n"},
        {"in the file's own line ends", "[Other]\r\nB=2",
         "[Other]\r\nB=2\r\n[Font]\r\nSize=120\r\n"},
        {"writes the first of two sections", "[Font]\nA=1\n[Font]\nSize=2\n",
         "[Font]\nA=1\nSize=120\n[Font]\nSize=2\n"},
        {"keeps the byte order mark", "\xEF\xBB\xBF[Font]\nSize=1\n",
         "\xEF\xBB\xBF[Font]\nSize=120\n"},
        {"starts an empty file", "", "[Font]\nSize=120\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SetProfileValue(c.before, "Font", "Size", "120"), c.after);
    }
}

// The return value is the copied length without the terminator: 8 for "FixedSys".
TEST_F(PrivateProfileTest, ReadingAMissingFileGivesTheDefaultsAndCreatesNothing) {
    char buffer[64] = "untouched";
    EXPECT_EQ(GetPrivateProfileString("Font", "FaceName", "FixedSys", buffer, sizeof buffer, path_),
              8u);
    EXPECT_STREQ(buffer, "FixedSys");
    EXPECT_EQ(GetPrivateProfileInt("Font", "Size", 90, path_), 90);
    EXPECT_FALSE(fs::exists(path_));

    WriteFile(path_, "[Font]\nHeight=-16\n");
    EXPECT_EQ(GetPrivateProfileInt("Font", "Height", 0, path_), -16);
    EXPECT_EQ(GetPrivateProfileInt("Font", "Weight", 400, path_), 400) << "missing key";
    EXPECT_EQ(GetPrivateProfileInt("Other", "Height", 7, path_), 7) << "missing section";
}

// A 70-byte value in a 64-byte buffer copies 63 bytes plus the terminator and returns 63; a 4-byte
// buffer keeps "def", a 1-byte buffer only the terminator, and a null buffer of size 0 is accepted
// and returns 0.
TEST_F(PrivateProfileTest, AStringIsCutToTheBufferAndAlwaysEnded) {
    const std::string face(70, 'f');
    WriteFile(path_, "[Font]\nFaceName=" + face + "\n");
    char buffer[64];
    EXPECT_EQ(GetPrivateProfileString("Font", "FaceName", "", buffer, sizeof buffer, path_), 63u);
    EXPECT_EQ(std::string(buffer), face.substr(0, 63));

    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(GetPrivateProfileString("Font", "Missing", "default", small, sizeof small, path_),
              3u);
    EXPECT_STREQ(small, "def") << "the default is cut the same way";
    EXPECT_EQ(GetPrivateProfileString("Font", "FaceName", "", small, 1, path_), 0u);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(GetPrivateProfileString("Font", "FaceName", "", nullptr, 0, path_), 0u);
}

// The section is written "[font]" and the key "  SIZE =  90   ", yet they match; only that one
// line is rewritten, while the comment, the stray line, the blank lines, the CR LF ends and the
// unended last line "x = y" stay byte for byte.
TEST_F(PrivateProfileTest, WritingOneKeyKeepsEveryOtherByteOfTheFile) {
    const std::string before =
        "; settings written by hand\r\n"
        "[Other]\r\n"
        "Size=7\r\n"
        "\r\n"
        "[font]\r\n"
        "  SIZE =  90   \r\n"
        "Height=-16\r\n"
        "\tstray line\r\n"
        "\r\n"
        "[Last]\r\n"
        "x = y";
    const std::string after =
        "; settings written by hand\r\n"
        "[Other]\r\n"
        "Size=7\r\n"
        "\r\n"
        "[font]\r\n"
        "Size=120\r\n"
        "Height=-16\r\n"
        "\tstray line\r\n"
        "\r\n"
        "[Last]\r\n"
        "x = y";
    WriteFile(path_, before);
    ASSERT_TRUE(WritePrivateProfileString("Font", "Size", "120", path_));
    EXPECT_EQ(ReadWholeFile(path_), after);
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"settings.ini"}) << "no file left over";
}

// Missing parent directories are created, and a new file uses "\n" line ends and keeps the keys in
// the order given.
TEST_F(PrivateProfileTest, WritingCreatesTheFileItsDirectoriesAndItsSection) {
    const std::string path = (dir_ / "config" / "sub" / "KrdtlUsb.ini").string();
    ASSERT_TRUE(WritePrivateProfileValues("Font", {{"Size", "90"}, {"FaceName", "Mono"}}, path));
    EXPECT_EQ(ReadWholeFile(path), "[Font]\nSize=90\nFaceName=Mono\n");

    ASSERT_TRUE(WritePrivateProfileString("Font", "Size", "100", path));
    EXPECT_EQ(ReadWholeFile(path), "[Font]\nSize=100\nFaceName=Mono\n");
    char buffer[64];
    GetPrivateProfileString("Font", "FaceName", "", buffer, sizeof buffer, path);
    EXPECT_STREQ(buffer, "Mono");
}

// Each case would either fail to match the written key on reading back or change the file's
// structure; for example, "1\n[Evil]" would start a new section. The file must be unchanged after
// every refusal.
TEST_F(PrivateProfileTest, WhatCouldNotBeReadBackIsNotWritten) {
    WriteFile(path_, "[Font]\nSize=90\n");
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
    };
    const std::vector<Case> cases = {
        {"empty key", "Font", "", "1"},
        {"'=' in the key", "Font", "a=b", "1"},
        {"line break in the value", "Font", "Size", "1\n[Evil]"},
        {"CR in the key", "Font", "Si\rze", "1"},
        {"']' in the section", "Fo]nt", "Size", "1"},
        {"blanks around the key", "Font", " Size", "1"},
        {"a key taken for a comment", "Font", ";Size", "1"},
        {"a key taken for a section", "Font", "[Size", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, path_));
        EXPECT_EQ(ReadWholeFile(path_), "[Font]\nSize=90\n");
    }
    // The second pair is invalid, so even the valid Size=100 must not reach the file.
    EXPECT_FALSE(WritePrivateProfileValues("Font", {{"Size", "100"}, {"Bad=Key", "1"}}, path_))
        << "a batch is written whole or not at all";
    EXPECT_EQ(ReadWholeFile(path_), "[Font]\nSize=90\n");
}

// With a directory in place of the file, the write fails and leaves the directory, and a read
// falls back to the default 90.
TEST_F(PrivateProfileTest, AFileThatCannotBeReadIsNeverReplaced) {
    fs::create_directory(path_);  // a directory where the file should be
    EXPECT_FALSE(WritePrivateProfileString("Font", "Size", "120", path_));
    EXPECT_TRUE(fs::is_directory(path_));
    EXPECT_EQ(GetPrivateProfileInt("Font", "Size", 90, path_), 90);
}

// Writing through a symbolic link must keep the link, put the new bytes in its target and keep the
// target's owner-only read and write mode.
TEST_F(PrivateProfileTest, AReplacedFileKeepsItsPermissionsAndItsSymbolicLink) {
    const std::string target = (dir_ / "real.ini").string();
    WriteFile(target, "[Font]\nSize=90\n");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(target, path_);

    ASSERT_TRUE(WritePrivateProfileString("Font", "Size", "120", path_));
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(ReadWholeFile(target), "[Font]\nSize=120\n");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// The directory is left open to all, so only the file's own read-only mode stands in the way of
// the write; the contents and the mode must both stay as they were.
TEST_F(PrivateProfileTest, AReadOnlyFileIsNotWritten) {
    WriteFile(path_, "[Font]\nSize=90\n");
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir_, fs::perms::all);

    const OrdinaryUser user;
    ASSERT_TRUE(user.Ok());
    EXPECT_FALSE(WritePrivateProfileString("Font", "Size", "120", path_));
    EXPECT_EQ(ReadWholeFile(path_), "[Font]\nSize=90\n");
    EXPECT_EQ(fs::status(path_).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// The second name sees the new value and the link count stays 2, so the bytes change in the
// existing file rather than a new file taking the name.
TEST_F(PrivateProfileTest, AHardLinkedFileKeepsItsTie) {
    const std::string second = (dir_ / "second.ini").string();
    WriteFile(path_, "[Font]\nSize=90\n");
    fs::create_hard_link(path_, second);

    ASSERT_TRUE(WritePrivateProfileString("Font", "Size", "120", path_));
    EXPECT_EQ(ReadWholeFile(second), "[Font]\nSize=120\n");
    EXPECT_EQ(fs::hard_link_count(path_), 2U);
}

// Sets or removes an environment variable for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied because a later setenv or unsetenv may overwrite the string that
        // getenv returned.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        // A null value removes the variable instead of setting it.
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // Puts the saved value back, or removes the variable if it had none before.
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

  private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* name_;
    std::optional<std::string> old_;
};

// Together the cases require XDG_CONFIG_HOME to be used only when it is absolute; an empty,
// relative or unset value falls back to $HOME/.config, and with HOME also unset the home directory
// comes from the password database.
TEST(UserConfigFilePathTest, FollowsXdgConfigHomeThenTheHomeDirectory) {
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const std::string userHome = user->pw_dir;
    struct Case {
        const char* configHome;
        const char* home;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"/xdg/config", "/home/someone", "/xdg/config/KrdtlUsb.ini"},
        {"relative/config", "/home/someone", "/home/someone/.config/KrdtlUsb.ini"},
        {"", "/home/someone", "/home/someone/.config/KrdtlUsb.ini"},
        {nullptr, "/home/someone", "/home/someone/.config/KrdtlUsb.ini"},
        {nullptr, nullptr, userHome + "/.config/KrdtlUsb.ini"},
    };
    for (const Case& c : cases) {
        // Both objects are destroyed at the end of each pass, in reverse order, so the environment
        // is restored before the next case sets it.
        const ScopedEnv configHome("XDG_CONFIG_HOME", c.configHome);
        const ScopedEnv home("HOME", c.home);
        EXPECT_EQ(UserConfigFilePath("KrdtlUsb.ini"), c.path)
            << (c.configHome ? c.configHome : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
}

}  // namespace
