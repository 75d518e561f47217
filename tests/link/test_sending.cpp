// Sending lines and files: the frames handed to the link, byte for byte, and every failure.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "link/document_on_link_double.h"
#include "link/frames.h"
#include "link/terminal_messages.h"
#include "support/temp_files.h"

namespace {

using link_double::Bytes;
using link_double::Fn;

// A file's contents that show any chunk out of place: byte i is i modulo 251.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    // Because 4092 is 16 × 251 + 76, a file's second chunk starts with byte value 76 rather than
    // 0, so a chunk that is repeated, dropped or swapped changes the frames being compared.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

// This frame closes each file in FilesAsFrames and FileFrames; a transfer that stops early must
// not hand it to the link.
const Bytes kEndFrame = {0x00, 0x04, 0x80, 0x01};

// One SendLine case: the frames the link should receive and the terminal text. An empty text means
// the line is accepted and SendLine returns 0; otherwise it returns -1.
struct LineRow {
    const char* name;
    std::string line;
    std::vector<Bytes> frames;
    std::string text;
};

TEST_F(DocumentOnLinkDoubleTest, LinesAsFrames) {
    // The rows show that a text frame is four bytes, plus the line, plus a closing NUL. 0
    // characters make 5 bytes, 3 make 8, and FRAME_MAX_TEXT, 4091, makes 4096, so one more
    // character is refused.
    const std::string longest(FRAME_MAX_TEXT, 'L');
    const std::vector<LineRow> rows = {
        {"an empty line is five bytes", "", {{0x00, 0x05, 0x00, 0x00, 0x00}}, ""},
        {"abc", "abc", {{0x00, 0x08, 0x00, 0x00, 'a', 'b', 'c', 0x00}}, ""},
        {"4091 characters fill the 4096 bytes", longest, {Frame(0, longest + '\0')}, ""},
        {"4092 characters are refused", longest + "L", {}, msg::kLineTooLong},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a cleared link double and a new terminal capture, so frames and
        // text from an earlier row cannot show up in this one.
        link_double::Reset();
        terminal.Watch(document.get());
        // A refused line must hand nothing to the link, which the last row's empty frame list
        // checks.
        EXPECT_EQ(document->SendLine(row.line), row.text.empty() ? 0 : -1);
        EXPECT_EQ(link_double::SentFrames(), row.frames);
        EXPECT_EQ(terminal.Text(), row.text);
    }
}

struct FileRow {
    const char* name;
    std::size_t size;
    std::vector<std::pair<std::size_t, std::size_t>> chunks;  // offset and size of each data frame
};

TEST_F(DocumentOnLinkDoubleTest, FilesAsFrames) {
    TempFolder folder;
    const std::vector<FileRow> rows = {
        {"an empty file is one end frame", 0, {}},
        {"4092 bytes: one full frame, then the end", 4092, {{0, 4092}}},
        {"4093 bytes: 4092 and 1, then the end", 4093, {{0, 4092}, {4092, 1}}},
        {"three frames", 10000, {{0, 4092}, {4092, 4092}, {8184, 1816}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        link_double::Reset();
        const std::string contents = Pattern(row.size);
        // The same path is rewritten for each row. The link is not opened in this test, and the
        // double still records what is handed to it.
        const std::string path = folder.File("send.bin");
        WriteFile(path, contents);
        document->SetSendPath(path);
        // OnTransferNow finishes the whole file before returning, since the frames are compared
        // straight after it.
        document->OnTransferNow();

        std::vector<Bytes> expected;
        // Exactly 4092 bytes gives one data frame and no empty one; 10000 gives 4092, 4092 and
        // 1816, the last at offset 8184.
        for (const auto& [offset, size] : row.chunks) {
            expected.push_back(Frame(FRAME_FILE_DATA, contents.substr(offset, size)));
        }
        expected.push_back(kEndFrame);
        EXPECT_EQ(link_double::SentFrames(), expected);
        EXPECT_EQ(terminal.Text(), "");
        // The send file must be closed again once the transfer is over.
        EXPECT_FALSE(IsHeldOpen(path));
    }
}

// One failure case: the results queued for cxSend, which transfer to make, how many frames reach
// the link (the failing one included), the terminal text, and whether the link is still marked
// open.
struct FailureRow {
    const char* name;
    std::vector<int> sendResults;  // what cxSend returns, call by call
    bool file;                     // a file of three frames, or else the line "abc"
    std::size_t framesSent;
    std::string text;
    bool linkOpenAfter;
};

TEST_F(DocumentOnLinkDoubleTest, SendFailures) {
    TempFolder folder;
    const std::string sentOnly100 = "\r\nUSB Sent only 100 bytes of data\r\n";
    const std::string lost = msg::kDisconnected;
    // A count other than the full frame size, smaller or larger, is reported with that count and
    // leaves the link open. A negative result of -1, -2 or -3 is reported as a lost link and
    // clears the open flag.
    const std::vector<FailureRow> rows = {
        {"a short count for a line", {3}, false, 1, "\r\nUSB Sent only 3 bytes of data\r\n", true},
        {"a count above the line's frame",
         {5000},
         false,
         1,
         "\r\nUSB Sent only 5000 bytes of data\r\n",
         true},
        {"-1 for a line", {-1}, false, 1, lost, false},
        {"-2 for a line", {-2}, false, 1, lost, false},
        {"-3 for a line", {-3}, false, 1, lost, false},
        {"a short count for the second chunk", {4096, 100}, true, 2, sentOnly100, true},
        {"a count above the chunk's frame",
         {4097},
         true,
         1,
         "\r\nUSB Sent only 4097 bytes of data\r\n",
         true},
        {"-1 for the first chunk", {-1}, true, 1, lost, false},
        {"-2 for the second chunk", {4096, -2}, true, 2, lost, false},
        {"-3 for the end frame", {4096, 4096, 1820, -3}, true, 4, lost, false},
    };
    const std::string path = folder.File("send.bin");
    WriteFile(path, Pattern(10000));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        link_double::Reset();
        terminal.Watch(document.get());
        document->OnUsbOpen();  // the link is open, so a failure has a flag to clear
        // Waits until the receiver has started reading, so opening has finished before any send
        // results are queued.
        ASSERT_TRUE(DrainUntil([] { return link_double::CallCount(Fn::Rcv) > 0; }));
        // Watching again drops any text printed while the link opened, so only the failure's text
        // is compared.
        terminal.Watch(document.get());
        // Frames are counted from here, leaving out any that reached the double while the link
        // opened.
        const std::size_t sentBefore = link_double::SentFrames().size();
        // Results are used one per cxSend call, in order. 4096 is a whole 4092-byte chunk plus its
        // four bytes, and the end row's 1820 is the last chunk's 1816 plus four.
        for (int result : row.sendResults) link_double::QueueResult(Fn::Send, result);

        if (row.file) {
            document->SetSendPath(path);
            document->OnTransferNow();
        } else {
            EXPECT_EQ(document->SendLine("abc"), -1);
        }
        // A wrong count stops the transfer at once: with {4096, 100} only two of the file's four
        // frames go out, and there is no end frame.
        EXPECT_EQ(link_double::SentFrames().size() - sentBefore, row.framesSent);
        EXPECT_EQ(terminal.Text(), row.text);
        EXPECT_EQ(document->IsLinkOpen(), row.linkOpenAfter);
        // A lost link clears the open flag without the document calling the link's close.
        EXPECT_EQ(link_double::CallCount(Fn::Close), 0u);
        EXPECT_FALSE(IsHeldOpen(path));
        // Closing and waiting for the receiver to end puts each row back on a closed link before
        // the next row opens it.
        document->OnUsbClose();
        ASSERT_TRUE(DrainUntilReceiverEnded());
    }
}

TEST_F(DocumentOnLinkDoubleTest, ATransferWhileTheLinkCannotOpenStillHandsOverItsFirstFrame) {
    TempFolder folder;
    const std::string path = folder.File("send.bin");
    WriteFile(path, "abc");
    link_double::SetDefaultResult(Fn::Init, 0);
    link_double::SetDefaultResult(Fn::Send, -1);
    document->SetSendPath(path);
    document->OpenAndTransfer();
    // Apart from Rcv, the calls must be exactly one Init and then one Send. The first chunk is
    // still handed over, and the transfer stops at its failure.
    EXPECT_EQ(CallsButRcv(), (std::vector<Fn>{Fn::Init, Fn::Send}));
    EXPECT_EQ(link_double::SentFrames(), (std::vector<Bytes>{Frame(FRAME_FILE_DATA, "abc")}));
    EXPECT_EQ(terminal.Text(), msg::kDisconnected);
}

TEST_F(DocumentOnLinkDoubleTest, FilesThatCannotBeOpenedAreReportedAndNothingIsSent) {
    TempFolder folder;
    const std::string held = folder.File("held.bin");
    WriteFile(held, "abc");
    FileObject otherProgram;
    ASSERT_TRUE(otherProgram.Open(held, kFileModeRead));
    // A folder is no file to send, and a device would never end the transfer.
    for (const std::string& path : {std::string(), folder.File("missing.bin"), held,
                                    folder.File(""), std::string("/dev/zero")}) {
        // The empty path, a missing file, a file another FileObject holds open, the folder path
        // and a device must each end with kTransferFailed.
        SCOPED_TRACE(path);
        terminal.Watch(document.get());
        document->SetSendPath(path);
        document->OnTransferNow();
        EXPECT_EQ(terminal.Text(), msg::kTransferFailed);
    }
    // No Reset runs in the loop, so this one check covers all five paths.
    EXPECT_TRUE(link_double::SentFrames().empty());
}

// A document whose send file fails to read after its first chunk.
class FailingReadDocument : public COmbrixtp2Doc {
  public:
    using COmbrixtp2Doc::COmbrixtp2Doc;

  protected:
    // Counts each read. The first goes to the real file and every later one returns -1, so with a
    // 5000-byte file the first 4092-byte chunk goes out and the second read fails.
    std::ptrdiff_t ReadSendFile(void* buffer, std::size_t count) override {
        return ++reads_ == 1 ? COmbrixtp2Doc::ReadSendFile(buffer, count) : -1;
    }

  private:
    int reads_ = 0;
};

class FailingReadTest : public DocumentOnLinkDoubleTest {
  protected:
    // The fixture builds its document through this hook, so each FailingReadTest runs against a
    // FailingReadDocument made from the same handoff.
    std::unique_ptr<COmbrixtp2Doc> MakeDocument() override {
        return std::make_unique<FailingReadDocument>(*handoff);
    }
};

TEST_F(FailingReadTest, AReadErrorMidFileIsReportedWithoutAnEndFrame) {
    TempFolder folder;
    const std::string path = folder.File("send.bin");
    WriteFile(path, Pattern(5000));
    document->SetSendPath(path);
    document->OnTransferNow();
    // Only the first chunk reaches the link: no second data frame and no end frame.
    EXPECT_EQ(link_double::SentFrames(),
              (std::vector<Bytes>{Frame(FRAME_FILE_DATA, Pattern(5000).substr(0, 4092))}));
    EXPECT_EQ(terminal.Text(), msg::kTransferFailed);
    // The file is closed even though the transfer failed.
    EXPECT_FALSE(IsHeldOpen(path));
}

// Sending needs only read access: a file the user may read but not write is sent in full. As
// root every file is writable, so the transfer then runs in a child that has given root up.
TEST_F(DocumentOnLinkDoubleTest, AReadOnlyFileIsSentInFull) {
    TempFolder folder;
    const std::string path = folder.File("read-only.bin");
    WriteFile(path, Pattern(5000));
    ::chmod(path.c_str(), 0444);
    ::chmod(std::filesystem::path(path).parent_path().c_str(), 0755);
    // The file is made read-only for everyone, and its folder readable and searchable, so an
    // unprivileged user can still open it for reading.
    document->SetSendPath(path);

    const auto sendAsUnprivileged = [this] {
        // As root, drop to another user id first; if that fails, the check fails rather than
        // running as root.
        if (::geteuid() == 0 && ::setuid(65534) != 0)
            return false;
        // Opening for writing must fail. Otherwise the file is writable and the transfer proves
        // nothing about read-only access.
        FileObject writable;
        if (writable.Open(document->GetSendPath(), kFileModeReadWrite))
            return false;
        document->OnTransferNow();
        // 5000 bytes make three frames: 4092 bytes, then 908, then the end frame.
        return link_double::SentFrames().size() == 3 && terminal.Text().empty();
    };
    // Without root, the check runs in this process. As root, a child runs it, so the test process
    // keeps its own user id.
    if (::geteuid() != 0) {
        EXPECT_TRUE(sendAsUnprivileged());
        return;
    }
    // The child ends with _exit, so the parent's exit handlers do not run in it; its exit status
    // carries the result to waitpid below.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(sendAsUnprivileged() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

// ---- Queued sending: the sender thread ----

namespace {

// The frames of a file of `contents`, as FilesAsFrames shows them.
std::vector<Bytes> FileFrames(const std::string& contents) {
    // An empty file yields the end frame alone, and a size that is an exact multiple of
    // FRAME_MAX_PAYLOAD yields no empty data frame.
    std::vector<Bytes> frames;
    for (std::size_t at = 0; at < contents.size(); at += FRAME_MAX_PAYLOAD) {
        frames.push_back(Frame(FRAME_FILE_DATA, contents.substr(at, FRAME_MAX_PAYLOAD)));
    }
    frames.push_back(kEndFrame);
    return frames;
}

}  // namespace

TEST_F(DocumentOnLinkDoubleTest, QueuedFilesAndLinesGoInTheirOrderFromTheSenderThread) {
    TempFolder folder;
    const std::vector<std::string> contents = {Pattern(10000), Pattern(1), Pattern(4092)};
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        paths.push_back(folder.File("file" + std::to_string(i)));
        WriteFile(paths.back(), contents[i]);
    }
    document->OnUsbOpen();
    // Reset comes after opening, so only the frames of the queued work are recorded.
    link_double::Reset();
    terminal.Watch(document.get());
    std::vector<std::string> echoes;

    for (const std::string& path : paths) {
        // Each callback pushes its path when it runs, so echoes must equal paths: one entry per
        // file, in queue order.
        document->QueueTransfer(path, [&echoes, path] { echoes.push_back(path); });
    }
    // The line is queued after the files and must go after all of their frames, not between them.
    document->QueueLine("typed during the transfer");
    // The queuing calls return at once and the sender thread does the work, so the test waits
    // until that thread is idle.
    ASSERT_TRUE(DrainUntil([this] { return document->IsSenderIdle(); }));

    std::vector<Bytes> expected;
    for (const std::string& file : contents) {
        const std::vector<Bytes> frames = FileFrames(file);
        expected.insert(expected.end(), frames.begin(), frames.end());
    }
    expected.push_back(Frame(FRAME_TEXT, std::string("typed during the transfer") + '\0'));
    EXPECT_EQ(link_double::SentFrames(), expected);
    EXPECT_EQ(echoes, paths);
    // Every cxSend call ran on a thread other than the test's, so none of the sending happened
    // inside the queuing calls.
    for (const std::thread::id thread : link_double::SendThreads()) {
        EXPECT_NE(thread, std::this_thread::get_id());
    }
    EXPECT_EQ(terminal.Text(), "");
}

TEST_F(DocumentOnLinkDoubleTest, CancelStopsAfterTheFrameInFlightAndKeepsTheLines) {
    TempFolder folder;
    const std::string first = folder.File("first.bin");
    const std::string second = folder.File("second.bin");
    WriteFile(first, Pattern(4092 * 50));
    WriteFile(second, Pattern(10));
    document->OnUsbOpen();
    link_double::Reset();
    terminal.Watch(document.get());
    std::atomic<bool> cancelled{false};
    // The hook runs on each send. The exchange lets CancelTransfer be called only once, even if
    // the hook sees two frames again.
    link_double::SetSendHook([this, &cancelled] {
        // The cancel arrives while the second data frame is in flight.
        if (link_double::SentFrames().size() == 2 && !cancelled.exchange(true)) {
            document->CancelTransfer();
        }
    });

    document->QueueTransfer(first, {});
    document->QueueTransfer(second, {});
    document->QueueLine("still sent");
    ASSERT_TRUE(DrainUntil([this] { return document->IsSenderIdle(); }));

    // Pattern is indexed from zero, so the first two chunks of the 50-chunk file equal
    // Pattern(4092 * 2).
    const std::string data = Pattern(4092 * 2);
    // The frame in flight finishes. The rest of the first file, its end frame and the queued
    // second file are dropped, but the queued line is still sent.
    EXPECT_EQ(link_double::SentFrames(),
              (std::vector<Bytes>{Frame(FRAME_FILE_DATA, data.substr(0, 4092)),
                                  Frame(FRAME_FILE_DATA, data.substr(4092)),
                                  Frame(FRAME_TEXT, std::string("still sent") + '\0')}));
    EXPECT_EQ(terminal.Text(), "\r\nUSB File Transfer Cancelled\r\n");
    EXPECT_FALSE(IsHeldOpen(first));
    EXPECT_FALSE(document->IsTransferring());
}

TEST_F(DocumentOnLinkDoubleTest, TheLinkLostMidFileIsReportedAsEverAndTheNextFileStillTries) {
    TempFolder folder;
    const std::string first = folder.File("first.bin");
    const std::string second = folder.File("second.bin");
    WriteFile(first, Pattern(10000));
    WriteFile(second, Pattern(10));
    document->OnUsbOpen();
    ASSERT_TRUE(DrainUntil([] { return link_double::CallCount(Fn::Rcv) > 0; }));
    link_double::Reset();
    terminal.Watch(document.get());
    // The first frame goes out whole and the second fails. From then on Init and every Send keep
    // failing, so the link cannot come back.
    link_double::QueueResult(Fn::Send, 4096);
    link_double::QueueResult(Fn::Send, -1);
    link_double::SetDefaultResult(Fn::Init, 0);  // the device stays away
    link_double::SetDefaultResult(Fn::Send, -1);

    document->QueueTransfer(first, {});
    document->QueueTransfer(second, {});
    ASSERT_TRUE(DrainUntil([this] { return document->IsSenderIdle(); }));

    // Two frames of the first file, the failed one included, then the second file's first.
    EXPECT_EQ(link_double::SentFrames().size(), 3u);
    // Each file reports the lost link on its own, so the message appears twice.
    EXPECT_EQ(terminal.Text(), "\r\nUSB Disconnected\r\n\r\nUSB Disconnected\r\n");
    EXPECT_FALSE(document->IsLinkOpen());
}

TEST_F(DocumentOnLinkDoubleTest, ClosingDuringATransferReturnsWithinASecondWithoutAnEndFrame) {
    TempFolder folder;
    const std::string path = folder.File("big.bin");
    // 2000 chunks with a 2 ms hook per send take at least four seconds, so a close that waited for
    // the transfer to finish would break the one-second bound.
    WriteFile(path, Pattern(4092 * 2000));
    document->OnUsbOpen();
    link_double::SetSendHook([] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
    document->QueueTransfer(path, {});
    // Waits until the transfer is well under way before closing.
    ASSERT_TRUE(DrainUntil([] { return link_double::SentFrames().size() > 3; }));

    const auto start = std::chrono::steady_clock::now();
    // Destroying the document must stop the sender part-way: it returns quickly, leaves frames
    // unsent and sends no end frame.
    document.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_LT(link_double::SentFrames().size(), 2000u);
    EXPECT_NE(link_double::SentFrames().back(), kEndFrame);
}
