// The recent-file list: its order and size, its menu texts, and the settings that keep it.

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/app_settings.h"
#include "shell/recent_file_list.h"

namespace {

using Paths = std::vector<std::string>;

// The capacity is 4, so adding five paths drops the oldest one, "/a", and leaves the newest first.
TEST(RecentFileListTest, NewestFirstWithoutDuplicatesAtMostFour) {
    RecentFileList list(4);
    for (const char* path : {"/a", "/b", "/c", "/d", "/e"}) {
        list.Add(path);
    }
    EXPECT_EQ(list.Entries(), (Paths{"/e", "/d", "/c", "/b"}));

    list.Add("/c");  // moves up; nothing is lost
    EXPECT_EQ(list.Entries(), (Paths{"/c", "/e", "/d", "/b"}));

    // An empty path is ignored. Remove(1) takes out "/e", which is index 1 of {/c,/e,/d,/b}.
    // Remove(7) is out of range and changes nothing.
    list.Add("");
    list.Remove(1);
    list.Remove(7);
    EXPECT_EQ(list.Entries(), (Paths{"/c", "/d", "/b"}));

    // Assign drops empty entries and later duplicates, then keeps the first four. That leaves "/v"
    // out.
    list.Assign({"/x", "", "/y", "/x", "/z", "/w", "/v"});
    EXPECT_EQ(list.Entries(), (Paths{"/x", "/y", "/z", "/w"}));
}

// Menu texts are numbered from &1. An ampersand in the path is doubled so it is not taken as a
// mnemonic, and an index past the last entry gives an empty text.
TEST(RecentFileListTest, MenuTextsNumberTheEntriesAndShortenLongPaths) {
    RecentFileList list(4);
    list.Add("/home/user/projects/krdtl/logs/session-2024.txt");
    list.Add("/tmp/R&D.txt");
    EXPECT_EQ(list.MenuText(0), "&1 /tmp/R&&D.txt");
    EXPECT_EQ(list.MenuText(1), "&2 /home/.../session-2024.txt");
    EXPECT_EQ(list.MenuText(2), "");

    struct Case {
        std::string path;
        std::string shown;
    };
    const Case cases[] = {
        {"/short/name.txt", "/short/name.txt"},
        {"/home/user/a/b/c/d/e/f/g/h/i.txt", "/home/.../b/c/d/e/f/g/h/i.txt"},
        {"/home/user/a/b/a-file-name-longer-than-thirty.txt",
         ".../a-file-name-longer-than-thirty.txt"},  // the name is never cut
        {"/a-single-name-much-longer-than-thirty-characters",
         "/a-single-name-much-longer-than-"
         "thirty-characters"},
    };
    // Each case shows how shortening works. It keeps the first directory and as many trailing
    // components as fit around "...". A name too long for that is shown as ".../name", and a path
    // with a single component is shown whole.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(MenuDisplayName(c.path, RecentFileList::kMaxDisplayLength), c.shown);
    }
}

class AppSettingsTest : public ::testing::Test {
  protected:
    // User-scope INI settings are redirected into the temporary directory. SettingsFile names the
    // file that results there.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    }
    QString SettingsFile() const {
        return dir.path() + "/Local AppWizard-Generated Applications/KrdtlUsb.ini";
    }
    QTemporaryDir dir;
};

TEST_F(AppSettingsTest, NothingStoredReadsEmpty) {
    const AppSettings settings = LoadAppSettings(4);
    EXPECT_TRUE(settings.recentFiles.empty());
    EXPECT_EQ(settings.previewPages, 0);
}

TEST_F(AppSettingsTest, WrittenInTheirSectionsAndReadBack) {
    // The argument is {recent files, preview pages}. Entries become File1, File2 and so on under
    // "Recent File List", and a non-ASCII path must come back unchanged.
    ASSERT_TRUE(SaveAppSettings({{"/tmp/a b.txt", "/tmp/ファイル.txt"}, 0}));
    QSettings file(SettingsFile(), QSettings::IniFormat);
    EXPECT_EQ(file.value("Recent File List/File1").toString(), "/tmp/a b.txt");
    EXPECT_EQ(file.value("Recent File List/File2").toString(), "/tmp/ファイル.txt");
    EXPECT_FALSE(file.contains("Settings/PreviewPages"));  // 0 is not written

    // A shorter list replaces the longer one whole; a page count is kept.
    ASSERT_TRUE(SaveAppSettings({{"/tmp/c.txt"}, 2}));
    const AppSettings settings = LoadAppSettings(4);
    EXPECT_EQ(settings.recentFiles, Paths{"/tmp/c.txt"});
    EXPECT_EQ(settings.previewPages, 2);
}

// The block closes the QSettings object so its writes reach the file before LoadAppSettings reads
// it.
TEST_F(AppSettingsTest, EntriesBeyondTheCountAreIgnored) {
    {
        QSettings file(SettingsFile(), QSettings::IniFormat);
        for (int i = 1; i <= 6; ++i) {
            file.setValue(QString("Recent File List/File%1").arg(i), QString("/f%1").arg(i));
        }
        file.remove("Recent File List/File2");
    }
    // With a count of 4, only File1 to File4 are read. The missing File2 is skipped rather than
    // ending the list, and /f5 and /f6 are never looked at.
    EXPECT_EQ(LoadAppSettings(4).recentFiles, (Paths{"/f1", "/f3", "/f4"}));
}

}  // namespace
