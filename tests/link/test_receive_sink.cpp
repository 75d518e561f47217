// The receive sink, driven directly as the receiver drives it: frames written and files closed.

#include <filesystem>
#include <functional>

#include "link/document_on_link_double.h"
#include "link/file_faults.h"
#include "link/frames.h"
#include "link/terminal_messages.h"
#include "support/temp_files.h"

namespace {

using msg::kFileWriteFailed;
// A std::string copy, so rows can join it with +, as in kOpenFailed + kOpenFailed.
const std::string kOpenFailed = msg::kFileOpenFailed;

// One step of what reaches the sink.
struct SinkStep {
    // Full: a data frame whose write fails, as on a full disk.
    enum Kind { Data, Full, Last, ChoosePath } kind;
    std::string bytesOrPath;  // the payload, or for ChoosePath the file's name ("" = no path)
};

// initialPath is chosen before the steps run; files lists each file's expected contents once all
// the steps are done.
struct SinkRow {
    const char* name;
    std::string initialPath;  // "" for none chosen
    std::vector<SinkStep> steps;
    std::string text;
    std::vector<std::pair<std::string, std::string>> files;  // name and contents afterwards
};

// The rows fix the sink's rules. The first write after a file ends empties the target.
// CloseReceivedFile ends a file. A failed write is reported once, and the rest of that file is
// dropped until the file ends or a path is chosen.
std::vector<SinkRow> SinkRows() {
    using S = SinkStep;
    return {
        {"the first frame creates the file",
         "a",
         {{S::Data, "12"}, {S::Last, "3"}},
         "",
         {{"a", "123"}}},
        {"the first frame empties an existing file",
         "old",
         {{S::Last, "new"}},
         "",
         {{"old", "new"}}},
        {"two files in a row: the second replaces the first",
         "a",
         {{S::Data, "first"}, {S::Last, ""}, {S::Data, "2nd"}, {S::Last, ""}},
         "",
         {{"a", "2nd"}}},
        {"no path: reported once, then silence until a path is chosen",
         "",
         {{S::Data, "x"}, {S::Last, "y"}, {S::Data, "z"}, {S::ChoosePath, ""}, {S::Data, "w"}},
         kOpenFailed + kOpenFailed,
         {}},
        {"a path chosen mid-file: the rest to the old file, the next file to the new one",
         "a",
         {{S::Data, "rest "}, {S::ChoosePath, "b"}, {S::Last, "of a"}, {S::Last, "for b"}},
         "",
         {{"a", "rest of a"}, {"b", "for b"}}},
        {"a failed write: said once, that file's rest dropped, the next file written",
         "a",
         {{S::Data, "ab"}, {S::Full, "cd"}, {S::Data, "ef"}, {S::Last, "gh"}, {S::Last, "next"}},
         kFileWriteFailed,
         {{"a", "next"}}},
        {"a path chosen after a failed write: the rest of the data goes to it",
         "a",
         {{S::Data, "ab"}, {S::Full, "cd"}, {S::ChoosePath, "b"}, {S::Data, "rest"}, {S::Last, ""}},
         kFileWriteFailed,
         {{"a", "ab"}, {"b", "rest"}}},
        {"the same path chosen again after a failed write ends the dropping too",
         "a",
         {{S::Full, "ab"}, {S::ChoosePath, "a"}, {S::Last, "again"}},
         kFileWriteFailed,
         {{"a", "again"}}},
        {"each file whose write fails is reported",
         "a",
         {{S::Full, "x"}, {S::Last, "y"}, {S::Full, "z"}},
         kFileWriteFailed + kFileWriteFailed,
         {{"a", ""}}},
        {"a missing folder cannot be opened", "missing/file", {{S::Data, "x"}}, kOpenFailed, {}},
        {"a folder cannot be opened", ".", {{S::Data, "x"}}, kOpenFailed, {}},
    };
}

class ReceiveSinkTest : public DocumentOnLinkDoubleTest {
  protected:
    // An empty name clears the receive path instead of naming the folder itself.
    void Choose(const std::string& name) {
        document->SetReceivePath(name.empty() ? std::string() : folder.File(name));
    }
    void Apply(const SinkStep& step) {
        switch (step.kind) {
            case SinkStep::Data:
                Write(step.bytesOrPath);
                break;
            case SinkStep::Full: {
                // The limit is held only for this block, so only this step's write runs with no
                // room at all and fails as on a full disk.
                const FileSizeLimit full(0);
                Write(step.bytesOrPath);
            } break;
            case SinkStep::Last:
                Write(step.bytesOrPath);
                // Closing after the write makes this the file's last frame, so the next write
                // starts a new file and empties the target.
                document->CloseReceivedFile();
                break;
            case SinkStep::ChoosePath:
                Choose(step.bytesOrPath);
                break;
        }
    }
    // Returns the sink's result: 0 when the bytes were taken, -1 when they were refused, as the
    // tests below expect.
    int Write(const std::string& bytes) {
        return document->WriteReceivedData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    // The folder is a fixture member, so it stays the same across the TearDown and SetUp done for
    // each row; files from one row must be removed by hand.
    TempFolder folder;
};

TEST_F(ReceiveSinkTest, FilesAsWritten) {
    for (const auto& row : SinkRows()) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        // "old" is rewritten before every row with text longer than "new", so the
        // empties-an-existing-file row shows the file was emptied and not overwritten in place.
        WriteFile(folder.File("old"), "old contents, longer than the new");
        Choose(row.initialPath);
        for (const auto& step : row.steps) Apply(step);
        EXPECT_EQ(terminal.Text(), row.text);
        for (const auto& [name, contents] : row.files) {
            EXPECT_EQ(Contents(folder.File(name)), contents) << name;
        }
        // The close ends any file still open, and "a" and "b" are removed, because the shared
        // folder would otherwise carry them into the next row.
        document->CloseReceivedFile();
        std::filesystem::remove(folder.File("a"));
        std::filesystem::remove(folder.File("b"));
    }
}

TEST_F(ReceiveSinkTest, AFileHeldByAnotherOpenIsNotOpenedNorEmptied) {
    const std::string path = folder.File("held");
    WriteFile(path, "kept");
    FileObject other;
    // The file is opened read-write before the sink tries it, so the sink's open must fail before
    // it empties the file.
    ASSERT_TRUE(other.Open(path, kFileModeReadWrite));
    document->SetReceivePath(path);
    EXPECT_EQ(document->WriteReceivedData("x", 1), -1);
    EXPECT_EQ(terminal.Text(), kOpenFailed);
    EXPECT_EQ(Contents(path), "kept");
}

TEST_F(ReceiveSinkTest, AFailedWriteIsReportedOnceAndTheRestOfThatFileIsDropped) {
    const std::string path = folder.File("full");
    document->SetReceivePath(path);
    const std::string chunk(100, 'c');
    {
        // With 150 bytes allowed, the first 100-byte write fits and the second does not; the third
        // is dropped silently, since the failure was already reported for this file.
        FileSizeLimit limit(150);
        EXPECT_EQ(document->WriteReceivedData(chunk.data(), 100), 0);
        EXPECT_EQ(document->WriteReceivedData(chunk.data(), 100), -1);
        EXPECT_EQ(document->WriteReceivedData(chunk.data(), 100), -1);
        document->CloseReceivedFile();  // the file's last frame
    }
    EXPECT_EQ(terminal.Text(), kFileWriteFailed);
    EXPECT_FALSE(IsHeldOpen(path));
    // Only the first 100 bytes are checked, because the failed write may have stored part of its
    // chunk, up to the 150-byte limit.
    EXPECT_EQ(Contents(path).substr(0, 100), chunk);  // what was written stays

    // Closing ended the failed file, so this write starts a new one and the file holds exactly
    // "next".
    EXPECT_EQ(document->WriteReceivedData("next", 4), 0);  // the next file is received again
    document->CloseReceivedFile();
    EXPECT_EQ(Contents(path), "next");
}

// What befalls the receive file, or the folder it lies in, while a device file is written.
struct MishapRow {
    const char* name;
    std::function<void(const std::filesystem::path& file)> mishap;
    std::string text;  // what the terminal shows once the file has ended
};

// Each mishap happens between the file's first and second write.
std::vector<MishapRow> MishapRows() {
    namespace fs = std::filesystem;
    return {
        {"nothing befalls it", [](const fs::path&) {}, ""},
        {"its folder deleted", [](const fs::path& file) { fs::remove_all(file.parent_path()); },
         kFileWriteFailed},
        {"the file itself deleted", [](const fs::path& file) { fs::remove(file); },
         kFileWriteFailed},
        {"the file renamed: it keeps a name",
         [](const fs::path& file) { fs::rename(file, file.parent_path() / "kept"); }, ""},
    };
}

// Writes still succeed after the file or its folder is gone; the loss is reported only when the
// file is closed. A renamed file still has a name, so nothing is said.
TEST_F(ReceiveSinkTest, AFileWithoutANameLeftIsReportedOnceWhenItEnds) {
    for (const auto& row : MishapRows()) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        const std::filesystem::path inbox = folder.File("inbox");
        std::filesystem::create_directories(inbox);
        document->SetReceivePath((inbox / "received").string());
        EXPECT_EQ(Write("first "), 0);
        row.mishap(inbox / "received");
        EXPECT_EQ(Write("rest"), 0);  // the writes themselves still succeed
        document->CloseReceivedFile();
        // A second close with no file open must not report again.
        document->CloseReceivedFile();
        EXPECT_EQ(terminal.Text(), row.text);
        // The inbox is removed so that the next row can create it afresh in the shared folder.
        std::filesystem::remove_all(inbox);
    }
}

// The size in bytes of the small file system: 65536.
constexpr std::size_t kSmallFileSystem = 64 * 1024;

TEST_F(ReceiveSinkTest, OnARealFileSystemAFolderDeletedMidFileIsReported) {
    // The test is skipped, with the mount's error as the reason, when no such file system can be
    // mounted here.
    const SmallFileSystem disk(std::to_string(kSmallFileSystem));
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Error();
    }
    const std::string inbox = disk.File("inbox");
    std::filesystem::create_directory(inbox);
    document->SetReceivePath(inbox + "/received");
    const std::string chunk(1000, 'c');
    EXPECT_EQ(Write(chunk), 0);
    std::filesystem::remove_all(inbox);
    EXPECT_EQ(Write(chunk), 0);
    document->CloseReceivedFile();
    EXPECT_EQ(terminal.Text(), kFileWriteFailed);
    EXPECT_FALSE(Exists(inbox));
}

// The device sends more than the file system holds: what fitted stays, the rest of that file is
// dropped, and once the user chooses a receive file elsewhere the device's next file goes there.
TEST_F(ReceiveSinkTest, OnAFullFileSystemTheRestIsDroppedAndANewPathTakesTheNextFile) {
    const SmallFileSystem disk(std::to_string(kSmallFileSystem));
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Error();
    }
    const std::string full = disk.File("received");
    document->SetReceivePath(full);
    const std::string chunk(FRAME_MAX_PAYLOAD, 'f');
    int written = 0;
    // Whole frames are written until one fails; the cap of twice the file system's size ends the
    // loop if it never fills, and the assert below then fails.
    while (written * chunk.size() < 2 * kSmallFileSystem && Write(chunk) == 0) {
        ++written;
    }
    ASSERT_LT(written * chunk.size(), 2 * kSmallFileSystem) << "the file system never filled up";
    // The failed file's rest is dropped, so another chunk is refused as well, and the message is
    // still shown only once.
    EXPECT_EQ(Write(chunk), -1);
    EXPECT_EQ(terminal.Text(), kFileWriteFailed);
    // At least every accepted chunk is kept, and the failing write may have added part of its
    // chunk, hence the comparison is at least and not equal.
    EXPECT_GE(Contents(full).size(), written * chunk.size());

    // A new path chosen mid-file takes the rest of that file; its close ends it, and the next file
    // then empties "elsewhere", leaving only "next file".
    document->SetReceivePath(folder.File("elsewhere"));
    EXPECT_EQ(Write("the rest"), 0);
    document->CloseReceivedFile();
    EXPECT_EQ(Write("next file"), 0);
    document->CloseReceivedFile();
    EXPECT_EQ(Contents(folder.File("elsewhere")), "next file");
    EXPECT_EQ(terminal.Text(), kFileWriteFailed);
}

}  // namespace
