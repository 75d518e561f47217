// The receive sink, driven directly as the receiver drives it: frames written and files closed.

#include <signal.h>
#include <sys/resource.h>

#include "link/document_fixture.h"
#include "support/temp_files.h"

namespace {

const std::string kOpenFailed = COmbrixtp2Doc::kMsgFileOpenFailed;

// One step of what reaches the sink.
struct SinkStep {
    enum Kind { Data, Last, ChoosePath } kind;
    std::string bytesOrPath;  // the payload, or for ChoosePath the file's name ("" = no path)
};

struct SinkRow {
    const char* name;
    std::string initialPath;  // "" for none chosen
    std::vector<SinkStep> steps;
    std::string text;
    std::vector<std::pair<std::string, std::string>> files;  // name and contents afterwards
};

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
        {"a missing folder cannot be opened", "missing/file", {{S::Data, "x"}}, kOpenFailed, {}},
        {"a folder cannot be opened", ".", {{S::Data, "x"}}, kOpenFailed, {}},
    };
}

class ReceiveSinkTest : public DocumentTest {
  protected:
    void Choose(const std::string& name) {
        document->SetReceivePath(name.empty() ? std::string() : folder.File(name));
    }
    void Apply(const SinkStep& step) {
        switch (step.kind) {
            case SinkStep::Data:
                document->WriteReceivedData(step.bytesOrPath.data(),
                                            static_cast<std::uint32_t>(step.bytesOrPath.size()));
                break;
            case SinkStep::Last:
                document->WriteReceivedData(step.bytesOrPath.data(),
                                            static_cast<std::uint32_t>(step.bytesOrPath.size()));
                document->CloseReceivedFile();
                break;
            case SinkStep::ChoosePath:
                Choose(step.bytesOrPath);
                break;
        }
    }
    TempFolder folder;
};

TEST_F(ReceiveSinkTest, FilesAsWritten) {
    for (const auto& row : SinkRows()) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        WriteFile(folder.File("old"), "old contents, longer than the new");
        Choose(row.initialPath);
        for (const auto& step : row.steps) Apply(step);
        EXPECT_EQ(terminal.Text(), row.text);
        for (const auto& [name, contents] : row.files) {
            EXPECT_EQ(Contents(folder.File(name)), contents) << name;
        }
        document->CloseReceivedFile();
        std::filesystem::remove(folder.File("a"));
        std::filesystem::remove(folder.File("b"));
    }
}

TEST_F(ReceiveSinkTest, AFileHeldByAnotherOpenIsNotOpenedNorEmptied) {
    const std::string path = folder.File("held");
    WriteFile(path, "kept");
    FileObject other;
    ASSERT_TRUE(other.Open(path, kFileModeReadWrite));
    document->SetReceivePath(path);
    EXPECT_EQ(document->WriteReceivedData("x", 1), -1);
    EXPECT_EQ(terminal.Text(), kOpenFailed);
    EXPECT_EQ(Contents(path), "kept");
}

// A file-size limit makes the write fail as a full disk would.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

  private:
    rlimit saved_{};
};

TEST_F(ReceiveSinkTest, AFailedWriteIsReportedOnceAndTheRestOfThatFileIsDropped) {
    const std::string path = folder.File("full");
    document->SetReceivePath(path);
    const std::string chunk(100, 'c');
    {
        FileSizeLimit limit(150);
        EXPECT_EQ(document->WriteReceivedData(chunk.data(), 100), 0);
        EXPECT_EQ(document->WriteReceivedData(chunk.data(), 100), -1);
        EXPECT_EQ(document->WriteReceivedData(chunk.data(), 100), -1);
        document->CloseReceivedFile();  // the file's last frame
    }
    EXPECT_EQ(terminal.Text(), COmbrixtp2Doc::kMsgFileWriteFailed);
    EXPECT_FALSE(IsHeldOpen(path));
    EXPECT_EQ(Contents(path).substr(0, 100), chunk);  // what was written stays

    EXPECT_EQ(document->WriteReceivedData("next", 4), 0);  // the next file is received again
    document->CloseReceivedFile();
    EXPECT_EQ(Contents(path), "next");
}

}  // namespace
